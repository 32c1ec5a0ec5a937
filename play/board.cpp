#include "play/board.h"

#include "play/random.h"

namespace {

constexpr int plate_w = 101; // each score plate of boards.pcx
constexpr int plate_h = 35;

} // namespace

shade pick_tint()
{
  // Two statements on purpose: the first value is blue, the second red.
  int blue = program_draws().next() % 128;
  int red = program_draws().next() % 128;
  return {red, blue};
}

int tint_colour()
{
  shade s = pick_tint();
  return colour(s.red, 0, s.blue);
}

void prepare_board(BITMAP *bmp, BITMAP *plates, int tint)
{
  // Fixed corners: the field of the background picture, blended at half strength by the
  // translucent mode that start-up leaves on.
  fill(bmp, 23, 23, 617, 457, tint);
  if (!plates)
    return;
  copy_masked(plates, bmp, 0, 0, 0, 0, plate_w, plate_h);
  copy_masked(plates, bmp, plate_w, 0, width(bmp) - plate_w, 0, plate_w, plate_h);
}
