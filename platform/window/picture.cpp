/*
 * Thin wrappers that draw through the library. A drawing call works out the rectangle it will
 * touch, hands it to keep_before_drawing, draws, then reports the same rectangle to drew_on, which
 * marks it for the next present() if the picture shares the canvas's pixels. The order matters:
 * once the library has drawn, the old pixels can no longer be kept. Rectangles go out unclipped,
 * since drew_on cuts them to the picture's clip and shifts a part's coordinates to the canvas's.
 */
#include "platform/window/picture.h"

#include "platform/window/present.h"
#include "platform/window/take_back.h"

#include <allegro.h>

#include <algorithm>
#include <utility>

int width(const BITMAP *b) { return b->w; }
int height(const BITMAP *b) { return b->h; }

BITMAP *new_picture(int w, int h) { return create_bitmap(w, h); }
BITMAP *part_of(BITMAP *b, int x, int y, int w, int h) { return create_sub_bitmap(b, x, y, w, h); }
BITMAP *load_picture(const char *name) { return load_pcx(name, nullptr); }

void drop(BITMAP *b)
{
  if (b)
    destroy_bitmap(b);
}

int colour(int r, int g, int b) { return makecol(r, g, b); }
int mask_colour(const BITMAP *b) { return bitmap_mask_color(const_cast<BITMAP *>(b)); }

// Every drawing call below tells the presenter what it drew (drew_on), so that a screen that
// draws on the screen, or on a part of it, never has a change of its own left unshown; and
// first keeps what it covers, when drawing is being kept.

void copy(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h)
{
  keep_before_drawing(to, {dx, dy, w, h});
  blit(from, to, sx, sy, dx, dy, w, h);
  // Where from ends short of w x h, this marks more than blit drew, which costs only a needless
  // redraw.
  drew_on(to, {dx, dy, w, h});
}

void copy_masked(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h)
{
  keep_before_drawing(to, {dx, dy, w, h});
  masked_blit(from, to, sx, sy, dx, dy, w, h);
  drew_on(to, {dx, dy, w, h});
}

void stretch(BITMAP *from, BITMAP *to, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
             int dh)
{
  keep_before_drawing(to, {dx, dy, dw, dh});
  stretch_blit(from, to, sx, sy, sw, sh, dx, dy, dw, dh);
  drew_on(to, {dx, dy, dw, dh});
}

void stretch_masked(BITMAP *to, BITMAP *sprite, int x, int y, int w, int h)
{
  keep_before_drawing(to, {x, y, w, h});
  stretch_sprite(to, sprite, x, y, w, h);
  drew_on(to, {x, y, w, h});
}

void fill(BITMAP *b, int x1, int y1, int x2, int y2, int c)
{
  // The corners may come in either order and both are included, hence the + 1 below: x1 = 10 and
  // x2 = 4 give lx = 4 and a width of 7.
  const int lx = std::min(x1, x2), ly = std::min(y1, y2);
  keep_before_drawing(b, {lx, ly, std::max(x1, x2) - lx + 1, std::max(y1, y2) - ly + 1});
  rectfill(b, x1, y1, x2, y2, c);
  if (x2 < x1)
    std::swap(x1, x2);
  if (y2 < y1)
    std::swap(y1, y2);
  drew_on(b, {x1, y1, x2 - x1 + 1, y2 - y1 + 1});
}

void wipe(BITMAP *b)
{
  keep_before_drawing(b, {0, 0, b->w, b->h});
  clear_bitmap(b);
  drew_on(b, {0, 0, b->w, b->h});
}

void wipe_to(BITMAP *b, int c)
{
  keep_before_drawing(b, {0, 0, b->w, b->h});
  clear_to_color(b, c);
  drew_on(b, {0, 0, b->w, b->h});
}

void hold_screen() { acquire_screen(); }
void let_screen_go() { release_screen(); }

void print(BITMAP *b, const char *text, int x, int y, int c)
{
  keep_before_drawing(b, {x, y, text_length(font, text), text_height(font)});
  // Background 0, not -1, paints the ground behind the letters too, so new text covers old.
  textout_ex(b, font, text, x, y, c, 0);
  drew_on(b, {x, y, text_length(font, text), text_height(font)});
}
int print_width(const char *text) { return text_length(font, text); }
int print_height() { return text_height(font); }
