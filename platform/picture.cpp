#include "platform/picture.h"

#include "platform/present.h"

#include <allegro.h>

#include <algorithm>
#include <deque>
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

// ---- Drawing that can be taken back ----

namespace {

struct kept {
  long mark;
  int x, y; // on the screen
  BITMAP *pixels;
};

bool keeping = false;
long mark_now = 0;
std::deque<kept> under;

// Keeps what a drawing on b over a (in b's own pixels, clipped to b) is about to cover.
void keep(BITMAP *b, area a)
{
  if (!keeping || !b || !screen || !is_same_bitmap(b, screen))
    return;
  const area on = meet(a, {b->cl, b->ct, b->cr - b->cl, b->cb - b->ct});
  if (empty(on))
    return;
  const int x = on.x + b->x_ofs - screen->x_ofs, y = on.y + b->y_ofs - screen->y_ofs;
  BITMAP *pixels = create_bitmap(on.w, on.h);
  if (!pixels)
    return;
  blit(screen, pixels, x, y, 0, 0, on.w, on.h);
  under.push_back({mark_now, x, y, pixels});
}

void forget(kept &k) { destroy_bitmap(k.pixels); }

} // namespace

void keep_under(bool on)
{
  keeping = on;
  if (!on) {
    for (kept &k : under)
      forget(k);
    under.clear();
  }
}

void keep_mark(long mark) { mark_now = mark; }

void put_back_to(long mark)
{
  while (!under.empty() && under.back().mark >= mark) {
    kept &k = under.back();
    blit(k.pixels, screen, 0, 0, k.x, k.y, k.pixels->w, k.pixels->h);
    drew_on(screen, {k.x, k.y, k.pixels->w, k.pixels->h});
    forget(k);
    under.pop_back();
  }
}

void forget_before(long mark)
{
  while (!under.empty() && under.front().mark < mark) {
    forget(under.front());
    under.pop_front();
  }
}

// Every drawing call below tells the presenter what it drew (drew_on), so that a screen that
// draws on the screen, or on a part of it, never has a change of its own left unshown; and
// first keeps what it covers, when drawing is being kept.

void copy(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h)
{
  keep(to, {dx, dy, w, h});
  blit(from, to, sx, sy, dx, dy, w, h);
  drew_on(to, {dx, dy, w, h});
}

void copy_masked(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h)
{
  keep(to, {dx, dy, w, h});
  masked_blit(from, to, sx, sy, dx, dy, w, h);
  drew_on(to, {dx, dy, w, h});
}

void stretch(BITMAP *from, BITMAP *to, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
             int dh)
{
  keep(to, {dx, dy, dw, dh});
  stretch_blit(from, to, sx, sy, sw, sh, dx, dy, dw, dh);
  drew_on(to, {dx, dy, dw, dh});
}

void stretch_masked(BITMAP *to, BITMAP *sprite, int x, int y, int w, int h)
{
  keep(to, {x, y, w, h});
  stretch_sprite(to, sprite, x, y, w, h);
  drew_on(to, {x, y, w, h});
}

void fill(BITMAP *b, int x1, int y1, int x2, int y2, int c)
{
  const int lx = std::min(x1, x2), ly = std::min(y1, y2);
  keep(b, {lx, ly, std::max(x1, x2) - lx + 1, std::max(y1, y2) - ly + 1});
  rectfill(b, x1, y1, x2, y2, c);
  if (x2 < x1)
    std::swap(x1, x2);
  if (y2 < y1)
    std::swap(y1, y2);
  drew_on(b, {x1, y1, x2 - x1 + 1, y2 - y1 + 1});
}

void wipe(BITMAP *b)
{
  keep(b, {0, 0, b->w, b->h});
  clear_bitmap(b);
  drew_on(b, {0, 0, b->w, b->h});
}

void wipe_to(BITMAP *b, int c)
{
  keep(b, {0, 0, b->w, b->h});
  clear_to_color(b, c);
  drew_on(b, {0, 0, b->w, b->h});
}

void hold_screen() { acquire_screen(); }
void let_screen_go() { release_screen(); }

void print(BITMAP *b, const char *text, int x, int y, int c)
{
  keep(b, {x, y, text_length(font, text), text_height(font)});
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
