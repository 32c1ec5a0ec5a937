// The game's own frames on the X display: images of the window's picture that the game fills and
// sends itself (through shared memory where the server offers it), so that the picture can take
// any size its window takes. The library's own screen has one size for good.
#pragma once

#include "platform/window/present.h"

#include <chrono>

// The frames, where the display can show them as they are made: a true-colour visual of 24-bit
// colour kept in 32-bit pixels, as X servers give today. False otherwise (an 8-bit or 16-bit
// screen), and the library's screen is the presenter's target.
bool frames_possible();
// The X screen's depth, and whether its pixels hold their colours (true colour) rather than an
// index into a colour map, as an 8-bit screen's do: the library would show the game there in a
// few hundred colours, all wrong. Depth 0 without an X display.
struct display_colours {
  int depth = 0;
  bool true_colour = false;
};
display_colours colours_of_display();
frame_sink x_frames();
// Once the frames have stood still for a quarter of a second, the whole frame is shown once more
// as it stands (a compositing manager under load may have put only part of the last one on the
// screen): the time until then (negative: nothing is due), and the showing, on the thread that
// draws, which every wait does as it wakes.
std::chrono::nanoseconds until_shown_again();
void show_again_when_due();
// Gives back the image and its shared memory; safe to call twice.
void drop_frames();
