// Where the library puts red, green and blue in a pixel of 24 or 32 bits: setting the graphics
// mode may change it, and pictures loaded before then keep the order they were loaded with.
#pragma once

struct BITMAP;

struct pixel_order {
  int r, g, b;
};
pixel_order pixel_order_now(int depth);
// Puts the colours of a 24- or 32-bit picture loaded under order from into the order of now:
// the same picture as loading it again, without reading the file.
void reorder_pixels(BITMAP *b, pixel_order from);
