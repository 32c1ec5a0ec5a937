// The presenter: the game draws its picture on a canvas, and the presenter puts it on the real
// screen, every game pixel as an n x n block at a place of the real screen, black around it.
//
// Once presenting starts, `screen` is the canvas: every screen of the game draws there as it
// always has, pixel for pixel, and reads back from there. After a frame is drawn, the screen
// that drew it calls present_all() (its whole picture) or present(), which puts out what was
// drawn since the last present: every drawing call of platform/window/picture.h on the screen (or on a
// part of it) marks the rectangle it drew. Each present ends with the push, which sends the frame
// to the display at once. Without a presenter, all of these do nothing.
//
// The real screen is either a picture of the library's (its own window's screen, which cannot
// change its size) or a frame sink: frames of the game's own, shown in a window that may change
// its size at any time, so that the picture moves or changes its scale (present_in).
#pragma once

#include "platform/window/area.h"
#include "platform/window/frame.h"
#include "platform/window/view.h"

#include <vector>

struct BITMAP;

// Starts presenting a w x h canvas onto target, which must hold the whole placed picture. The
// target is cleared to black first. push, if given, runs after every present. Returns false,
// and leaves `screen` as it was, when the canvas cannot be made.
bool start_presenting(BITMAP *target, int w, int h, placement where, void (*push)() = nullptr);

// Where frames go when the window is the game's to fill.
struct frame_sink {
  // Room for a frame of w x h pixels: fills f; false when there is not the memory.
  bool (*make)(int w, int h, frame &f);
  // Shows rectangles of the frame (in the frame's pixels) with its top left corner at (x, y) of
  // the window, and sends them to the display at once.
  void (*show)(const frame &f, const area *rects, int count, int x, int y);
  // Makes the window black all around a w x h picture at (x, y).
  void (*clear_around)(int x, int y, int w, int h);
  // Returns once the display has taken what was last shown, before the frame is written again
  // (null: at once, when show takes the pixels itself).
  void (*settle)() = nullptr;
};

// Starts presenting a w x h canvas in frames to sink, placed as where says (a fit placement
// when where's size is not n times the canvas). False, with `screen` as it was, when the canvas
// or the first frame cannot be made.
bool start_presenting(const frame_sink &sink, int w, int h, placement where);

// Puts the picture at a new place or scale in a frame sink's window, black around it, and shows
// all of it there. The old frame stays in use when a new one cannot be made; false then.
bool present_in(placement where);

// Puts `screen` back as it was before (the real screen, in the game) and frees the canvas;
// safe to call twice.
void stop_presenting();
bool presenting();
// The placement and the real screen in use (for tests); the real screen is null for a sink.
placement presented_at();
BITMAP *presented_on();

// Marks a rectangle of the canvas as changed since the last present.
void changed(int x, int y, int w, int h);
// What the drawing calls of platform/window/picture.h mark: the rectangle a (in b's own pixels) drawn
// on b, where b is the canvas or a part of it, clipped to b. Nothing for any other picture.
void drew_on(BITMAP *b, area a);
// The rectangles marked since the last present, merged as present() will put them (for the
// benchmarks).
std::vector<area> marked_rects();
// Puts the marked rectangles on the real screen, then pushes.
void present();
// Puts the whole canvas on the real screen, then pushes.
void present_all();
