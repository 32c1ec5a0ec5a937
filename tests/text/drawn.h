// Reading back what a screen drew: a glyph strip whose every cell has a colour of its own, and a
// background whose every pixel is known, so a test can tell which glyph went where.
#pragma once

#include "platform/shared.h"
#include "tests/support/harness.h"
#include "text/text.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Background pixel at (x, y): red x, green y (both mod 256), blue 7.
inline int board_rgb(int x, int y) { return (x & 255) << 16 | (y & 255) << 8 | 7; }

// Puts the known background in board's place (fresh_world loads the game's own again).
inline void use_known_board()
{
  if (board)
    destroy_bitmap(board);
  board = create_bitmap(640, 480);
  drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0); // the game's translucent mode would blend these
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++)
      putpixel(board, x, y, makecol(x & 255, y & 255, 7));
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
}

// Glyph cell g is filled with red g, green 100, blue 200.
struct coded_font {
  BITMAP *saved = fnt;
  coded_font()
  {
    fnt = create_bitmap(30 * 256, 30);
    clear_to_color(fnt, makecol(255, 0, 255));
    drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
    for (int g = 0; g < 256; g++)
      rectfill(fnt, 30 * g, 0, 30 * g + 28, 29, makecol(g, 100, 200));
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  }
  ~coded_font()
  {
    destroy_bitmap(fnt);
    fnt = saved;
  }
  coded_font(const coded_font &) = delete;
  coded_font &operator=(const coded_font &) = delete;
};

// The glyph whose cell covers (x, y) of bmp, or -1 when no glyph does.
inline int glyph_on(BITMAP *bmp, int x, int y)
{
  int c = rgb_at(bmp, x, y);
  if ((c & 0xffff) != (100 << 8 | 200))
    return -1;
  return c >> 16;
}

// The glyphs of n characters written from x with bottom edge y, read off column 10 of each cell
// (the columns the next character leaves alone); -1 where no glyph is.
inline std::vector<int> glyphs_at(BITMAP *bmp, int x, int y, int n)
{
  std::vector<int> g;
  for (int i = 0; i < n; i++)
    g.push_back(glyph_on(bmp, x + 20 * i + 10, y - 15));
  return g;
}

// The glyphs writer() should draw for a text.
inline std::vector<int> glyphs_of(const std::string &text)
{
  std::vector<int> g;
  for (unsigned char c : text)
    g.push_back(glyph(c));
  return g;
}

// Whether the band of rows y0..y1 of bmp is the known background, pixel for pixel.
inline bool band_is_board(BITMAP *bmp, int y0, int y1, int x0 = 0, int x1 = 639)
{
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++)
      if (rgb_at(bmp, x, y) != board_rgb(x, y))
        return false;
  return true;
}

// Checks every case of a table on a fresh world with the known background and the coded font,
// each case named in failures by its `what`.
template <class Cases, class Check> void check_each_drawn(const Cases &cases, const Check &check)
{
  fresh_world();
  coded_font strip;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_world();
    use_known_board();
    check(c);
  }
}
