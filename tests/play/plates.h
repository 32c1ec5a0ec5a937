// Pictures of the tests' own for the background and the score plates, which the title and the
// play screen share: colours as 0xRRGGBB, drawn solid.
#pragma once

#include "platform/shared.h"
#include "tests/support/harness.h"

#include <cstdlib>
#include <functional>

inline int rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }
inline int colour(int packed) { return makecol(packed >> 16, (packed >> 8) & 0xff, packed & 0xff); }

// Whether two 0xRRGGBB colours agree within tolerance on every channel.
inline bool near(int a, int b, int tolerance)
{
  for (int shift : {16, 8, 0})
    if (std::abs(((a >> shift) & 0xff) - ((b >> shift) & 0xff)) > tolerance)
      return false;
  return true;
}

inline const int magenta = rgb(255, 0, 255);

// Fixtures are drawn in solid mode; the game's translucent mode is put back afterwards.
inline void solid(const std::function<void()> &draw)
{
  drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
  draw();
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
}

// The two score plates side by side, each with a hole of mask colour.
inline const int left_plate = rgb(10, 10, 240);
inline const int right_plate = rgb(240, 240, 10);
inline BITMAP *make_plates()
{
  BITMAP *p = create_bitmap(202, 35);
  solid([&] {
    rectfill(p, 0, 0, 100, 34, colour(left_plate));
    rectfill(p, 101, 0, 201, 34, colour(right_plate));
    rectfill(p, 40, 25, 60, 30, colour(magenta));
    rectfill(p, 141, 25, 161, 30, colour(magenta));
  });
  return p;
}

// A plain background of the test's own: one colour everywhere, so the tint's blend is easy to
// predict.
inline const int field = rgb(200, 100, 50);
inline void plain_board()
{
  if (board)
    destroy_bitmap(board);
  board = create_bitmap(640, 480);
  solid([] { clear_to_color(board, colour(field)); });
}
