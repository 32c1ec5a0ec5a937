// The fit picture: the largest one of the canvas's proportions that fits a room, drawn sharp. The
// canvas is first enlarged by whole n x n blocks (n the least whole scale at least as big as the
// fit), then brought down to the fit size with linear filtering: every pixel of the game stays a
// solid block, and only the seams between blocks, which cannot fall on whole pixels, are blended.
#pragma once

#include "platform/window/area.h"
#include "platform/window/frame.h"

#include <vector>

struct BITMAP;

// The size of the fit picture for a canvas of cw x ch in a room of room_w x room_h: as large as
// fits, in the canvas's proportions, at least 1 x 1. The side that limits takes the room's whole
// length; the other is the nearest whole number to the canvas's proportion of it (a half goes
// up), which never passes the room: 1366 x 768 gives 1024 x 768, 1001 x 1000 gives 1001 x 751
// (750.75). A room or canvas of no size counts as 1 pixel each way.
struct fit_size {
  int w = 0, h = 0;
  bool operator==(const fit_size &) const = default;
};
fit_size fit_in(int cw, int ch, int room_w, int room_h);

// What drawing a fit picture needs, worked out once for each size: for every column and row of
// the output, the two canvas pixels it blends and their weights. Output column x samples the
// picture enlarged n times at u = (x + 0.5) * n * cw / w - 0.5, between its pixels floor(u) and
// the next (the last one at the edge), each taken from the canvas pixel of its block. A column
// that reads one canvas pixel only (both in one block, or a weight that rounds to nothing) has
// a == b and weight 0. Rows likewise. With w = n * cw and h = n * ch, every column and row reads
// one pixel: the whole-scale picture, block for block.
struct fit_plan {
  int cw = 0, ch = 0; // the canvas
  int w = 0, h = 0;   // the output
  int n = 1;          // the whole scale it is brought down from
  struct tap {
    int a, b;   // canvas column (or row) of the two pixels blended; a <= b <= a + 1
    int weight; // of b, out of 256; a has 256 - weight
    bool operator==(const tap &) const = default;
  };
  std::vector<tap> cols, rows;
};
// An empty plan (w = h = 0, no taps) for a canvas or an output of no size.
fit_plan plan_fit(int cw, int ch, int w, int h);

// The rectangle of the output whose pixels read any canvas pixel of r (clipped to the canvas);
// w = h = 0 when none does.
area fit_reach(const fit_plan &p, const area &r);

// Draws the output rectangle out (in output pixels, clipped to the output) from the canvas into
// f, whose size is the plan's output. The canvas is a memory bitmap of the plan's canvas size,
// 24 or 32 bits a pixel in the library's pixel order of the time. Each output pixel is exact:
// the weighted sum of its canvas pixels, rounded once, so one inside a block is the canvas's
// colour itself. It runs on every changed rectangle of every frame: no division and no call to
// the library a pixel, and a row that reads what the row above read is copied from it. False,
// drawing nothing, when the canvas or the frame is not of that kind.
bool fit_draw(const fit_plan &p, const BITMAP *canvas, const area &out, frame &f);
