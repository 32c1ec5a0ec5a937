// How the picture goes on the player's screen: the two settings from allegro.cfg, and the
// window and scale they give on a monitor. Plain values only, so every case can be tried
// without a display.
#pragma once

#include "platform/window/area.h"

#include <string>
#include <vector>

constexpr int most_scale = 8;

struct view_settings {
  bool window = false; // screen = window; else full screen
  int scale = 0;       // 1 to most_scale, or 0 for auto
  bool fit = false;    // scale = fit: the largest picture that fits, not a whole scale
};

// Where the picture lands in its window: n x n blocks from (x, y), w x h in all. For a whole
// scale w x h is n times the picture; the fit picture is smaller than that, brought down from n.
struct placement {
  int n = 1;
  int x = 0, y = 0;
  int w = 0, h = 0; // 0: n times the picture
};

// The settings from the values of `screen` and `scale` under [worm] (null where a line is
// missing). A value the game does not know keeps the default and adds one line to complaints.
view_settings read_view(const char *screen, const char *scale,
                        std::vector<std::string> &complaints);

// The screen for this run: once, the value of WORM_SCREEN (full or window, which the launcher
// gives for one run and never writes), over kept, the value of `screen` under [worm]. A once
// that is neither is named in one line in complaints, and kept counts.
const char *screen_for_run(const char *once, const char *kept,
                           std::vector<std::string> &complaints);

// The window and the picture in it.
struct layout {
  area window; // on the X screen
  int n = 1;  // the scale
  int x = 0, y = 0; // the picture's top left corner in the window
  int w = 0, h = 0; // the picture's size
  std::string complaint; // one line when the chosen scale did not fit, else empty
};

// Full screen: a window the size of the monitor at its place, the largest scale whose picture
// fits the monitor. A window: just the picture, the largest scale whose picture fits in 90 %
// of the monitor's width and height, centred on the monitor. At least 1 either way; a chosen
// scale that does not fit gives way to the largest that does.
// The fit picture instead: the largest of the picture's proportions, for a window in 90 % of the
// monitor too, with n the least whole scale at least that big.
layout lay_out(const view_settings &v, const area &monitor, int pic_w, int pic_h);

// The picture in a window of room_w x room_h, as the window's size changes: the largest whole
// scale that fits, the chosen one while it fits (or the fit picture), centred; at least 1x, in
// the top left corner of a window smaller than the picture.
placement place_in(const view_settings &v, int room_w, int room_h, int pic_w, int pic_h);
