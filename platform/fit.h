// The fit picture: the largest one of the canvas's proportions that fits a room, drawn sharp. The
// canvas is first enlarged by whole n x n blocks (n the least whole scale at least as big as the
// fit), then brought down to the fit size with linear filtering: every pixel of the game stays a
// solid block, and only the seams between blocks, which cannot fall on whole pixels, are blended.
#pragma once

#include "platform/area.h"
#include "platform/frame.h"

#include <vector>

struct BITMAP;

// The size of the fit picture for a canvas of cw x ch in a room of room_w x room_h: as large as
// fits, in the canvas's proportions, at least 1 x 1.
struct fit_size {
  int w = 0, h = 0;
};
fit_size fit_in(int cw, int ch, int room_w, int room_h);

// What drawing a fit picture needs, worked out once for each size: for every column and row of
// the output, the two canvas pixels it blends and their weights.
struct fit_plan {
  int cw = 0, ch = 0; // the canvas
  int w = 0, h = 0;   // the output
  int n = 1;          // the whole scale it is brought down from
  struct tap {
    int a, b;     // canvas column (or row) of the two pixels blended
    int weight;   // of b, out of 256; a has 256 - weight
  };
  std::vector<tap> cols, rows;
};
fit_plan plan_fit(int cw, int ch, int w, int h);

// The rectangle of the output that a change of the canvas rectangle r reaches, clipped to it.
area fit_reach(const fit_plan &p, const area &r);

// Draws the output rectangle out (in output pixels) from the canvas (24 or 32 bits, in the
// library's pixel order of the time) into f, whose size is the plan's output.
void fit_draw(const fit_plan &p, const BITMAP *canvas, const area &out, frame &f);
