// The presenter: the game draws its picture on a canvas, and the presenter puts it on the real
// screen, every game pixel as an n x n block at a place of the real screen, black around it.
//
// Once presenting starts, `screen` is the canvas: every screen of the game draws there as it
// always has, pixel for pixel, and reads back from there. After a frame is drawn, the screen
// that drew it calls present_all() (its whole picture) or marks what it changed with changed()
// and calls present(). Each present ends with the push, which sends the frame to the display at
// once. Without a presenter, all of these do nothing.
#pragma once

#include "platform/area.h"
#include "platform/picture.h"

#include <vector>

// Where the picture lands on the real screen: n x n blocks from (x, y).
struct placement {
  int n = 1;
  int x = 0, y = 0;
};

// Starts presenting a w x h canvas onto target, which must hold the whole placed picture. The
// target is cleared to black first. push, if given, runs after every present. Returns false,
// and leaves `screen` as it was, when the canvas cannot be made.
bool start_presenting(BITMAP *target, int w, int h, placement where, void (*push)() = nullptr);
// Puts `screen` back as it was before (the real screen, in the game) and frees the canvas;
// safe to call twice.
void stop_presenting();
bool presenting();
// The placement and the real screen in use (for tests).
placement presented_at();
BITMAP *presented_on();

// Marks a rectangle of the canvas as changed since the last present.
void changed(int x, int y, int w, int h);
// The rectangles marked since the last present, merged as present() will put them (for the
// benchmarks).
std::vector<area> marked_rects();
// Puts the marked rectangles on the real screen, then pushes.
void present();
// Puts the whole canvas on the real screen, then pushes.
void present_all();
