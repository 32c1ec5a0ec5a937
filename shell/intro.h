// The title: the background is tinted and plated, the title picture zooms out of its centre,
// then slides away sideways to make room for the menu's background.
#pragma once

#include "platform/services/sound.h"
#include "platform/window/area.h"
#include "platform/window/picture.h"

#include <vector>

// The source windows of the zoom, one per tick: 4:3, centred, growing by 8 x 6 each step.
std::vector<area> zoom_windows(int w, int h);
// The left edges of the sideways scroll through the double-width work picture, one per tick.
std::vector<int> scroll_steps(int w);

// Fills the left half of the work picture with tiles and the logo over them, the right half with
// the background. A missing tile leaves the left half black, a missing logo shows the tiles alone.
void title_picture(BITMAP *work, BITMAP *tile, BITMAP *logo, BITMAP *background);

// What the title needs from the timer and the music player, so that a test can stand in for both.
struct title_clock {
  void (*every)(int ms);            // starts ticking every ms milliseconds
  void (*tick)();                   // waits for the next tick
  void (*halt)();                   // stops ticking
  void (*tune)(MIDI *m, bool loop); // starts a tune, replacing whatever plays
};
extern const title_clock real_clock;

// The whole title sequence paced by the given clock; intro() runs it on the real one.
void title(const title_clock &clock);
