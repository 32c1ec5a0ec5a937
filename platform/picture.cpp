#include "platform/picture.h"

#include "platform/present.h"

#include <allegro.h>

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
// draws on the screen, or on a part of it, never has a change of its own left unshown.

void copy(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h)
{
  blit(from, to, sx, sy, dx, dy, w, h);
  drew_on(to, {dx, dy, w, h});
}

void copy_masked(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h)
{
  masked_blit(from, to, sx, sy, dx, dy, w, h);
  drew_on(to, {dx, dy, w, h});
}

void stretch(BITMAP *from, BITMAP *to, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
             int dh)
{
  stretch_blit(from, to, sx, sy, sw, sh, dx, dy, dw, dh);
  drew_on(to, {dx, dy, dw, dh});
}

void stretch_masked(BITMAP *to, BITMAP *sprite, int x, int y, int w, int h)
{
  stretch_sprite(to, sprite, x, y, w, h);
  drew_on(to, {x, y, w, h});
}

void fill(BITMAP *b, int x1, int y1, int x2, int y2, int c)
{
  rectfill(b, x1, y1, x2, y2, c);
  if (x2 < x1)
    std::swap(x1, x2);
  if (y2 < y1)
    std::swap(y1, y2);
  drew_on(b, {x1, y1, x2 - x1 + 1, y2 - y1 + 1});
}

void wipe(BITMAP *b)
{
  clear_bitmap(b);
  drew_on(b, {0, 0, b->w, b->h});
}

void wipe_to(BITMAP *b, int c)
{
  clear_to_color(b, c);
  drew_on(b, {0, 0, b->w, b->h});
}

void hold_screen() { acquire_screen(); }
void let_screen_go() { release_screen(); }

void print(BITMAP *b, const char *text, int x, int y, int c)
{
  textout_ex(b, font, text, x, y, c, 0);
  drew_on(b, {x, y, text_length(font, text), text_height(font)});
}
int print_width(const char *text) { return text_length(font, text); }
int print_height() { return text_height(font); }

pixel_order pixel_order_now(int depth)
{
  if (depth == 32)
    return {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32};
  return {_rgb_r_shift_24, _rgb_g_shift_24, _rgb_b_shift_24};
}

void reorder_pixels(BITMAP *b, pixel_order from)
{
  const int depth = bitmap_color_depth(b);
  if (depth != 24 && depth != 32)
    return;
  const pixel_order to = pixel_order_now(depth);
  if (from.r == to.r && from.g == to.g && from.b == to.b)
    return;
  // Each colour is a whole byte of the pixel (little-endian): move the bytes.
  const int bytes = depth / 8;
  int at[4] = {0, 1, 2, 3}; // the byte of a pixel now that comes from byte at[k] of before
  at[to.r / 8] = from.r / 8;
  at[to.g / 8] = from.g / 8;
  at[to.b / 8] = from.b / 8;
  for (int y = 0; y < b->h; y++) {
    unsigned char *p = b->line[y];
    for (int x = 0; x < b->w; x++, p += bytes) {
      unsigned char was[4] = {p[0], p[1], p[2], bytes == 4 ? p[3] : static_cast<unsigned char>(0)};
      for (int k = 0; k < bytes; k++)
        p[k] = was[at[k]];
    }
  }
}
