#include "platform/picture.h"

#include <allegro.h>

int width(const BITMAP *b) { return b->w; }
int height(const BITMAP *b) { return b->h; }
int depth(const BITMAP *b) { return bitmap_color_depth(const_cast<BITMAP *>(b)); }
int depth_now() { return get_color_depth(); }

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

void copy(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h)
{
  blit(from, to, sx, sy, dx, dy, w, h);
}

void copy_masked(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h)
{
  masked_blit(from, to, sx, sy, dx, dy, w, h);
}

void stretch(BITMAP *from, BITMAP *to, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
             int dh)
{
  stretch_blit(from, to, sx, sy, sw, sh, dx, dy, dw, dh);
}

void stretch_masked(BITMAP *to, BITMAP *sprite, int x, int y, int w, int h)
{
  stretch_sprite(to, sprite, x, y, w, h);
}

void fill(BITMAP *b, int x1, int y1, int x2, int y2, int c) { rectfill(b, x1, y1, x2, y2, c); }
void wipe(BITMAP *b) { clear_bitmap(b); }
void wipe_to(BITMAP *b, int c) { clear_to_color(b, c); }

void hold_screen() { acquire_screen(); }
void let_screen_go() { release_screen(); }

void print(BITMAP *b, const char *text, int x, int y, int c) { textout_ex(b, font, text, x, y, c, 0); }
int print_width(const char *text) { return text_length(font, text); }
int print_height() { return text_height(font); }
