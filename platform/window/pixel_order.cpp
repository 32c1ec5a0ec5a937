#include "platform/window/pixel_order.h"

#include <allegro.h>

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
