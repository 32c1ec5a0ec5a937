// The title's background as the play screen's board draws it: the tint from the first two
// random draws, blended over the field, and the score plates in the top corners.
#include "platform/shared.h"
#include "play/board.h"
#include "play/random.h"
#include "tests/play/plates.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(TitleTint, FirstRandIsBlueSecondIsRed)
{
  fresh_world();
  // From seed 1 the first two draws, each % 128, are 103 and 70.
  program_draws() = draws(1);
  shade s = pick_tint();
  EXPECT_EQ(s.blue, 103);
  EXPECT_EQ(s.red, 70);
  // pick_tint has used up the first two draws, so the generator starts again from the same seed
  // for tint_colour to meet the same 103 and 70.
  program_draws() = draws(1);
  int c = tint_colour();
  EXPECT_EQ(getr(c), 70);
  EXPECT_EQ(getg(c), 0);
  EXPECT_EQ(getb(c), 103);
}

TEST(TitleTint, DarkOnAnySeed)
{
  fresh_world();
  // A remainder of 128 lies in 0 to 127 whatever the seed; the last seed is above the largest
  // signed 32-bit number.
  for (unsigned seed : {1u, 2u, 7u, 1234u, 99999u, 4000000000u}) {
    program_draws() = draws(seed);
    int c = tint_colour();
    EXPECT_LT(getr(c), 128) << "seed " << seed;
    EXPECT_EQ(getg(c), 0) << "seed " << seed;
    EXPECT_LT(getb(c), 128) << "seed " << seed;
  }
}

// The points fix both the extent and the order. The tint covers x 23 to 617 and y 23 to 457, ends
// included. The plates go on after it, since (100, 34) lies in the tint yet shows the plate, and
// they go on masked, since their holes show the blend. Each is 101 wide, so the right one starts
// at 640 - 101 = 539.
TEST(TitleBoard, TintBlendsOverTheFieldAndPlatesSitInTheCorners)
{
  fresh_world();
  plain_board();
  BITMAP *plates = make_plates();
  const int tint = rgb(100, 0, 60);
  prepare_board(board, plates, colour(tint));
  // The tint's half is 50, 0, 30 and the field's adds 100, 50, 25.
  const int blended = rgb(150, 50, 55); // half of the tint over half of the field
  struct {
    int x, y, want;
    // Blended colours may be off by a little through rounding; points that are not blended must
    // match exactly.
    int tolerance;
    const char *what;
  } cases[] = {
      {23, 35, blended, 2, "left edge of the tint"},
      {617, 457, blended, 2, "bottom right corner of the tint, included"},
      {320, 240, blended, 2, "middle of the field"},
      {23, 457, blended, 2, "bottom left corner"},
      {22, 240, field, 0, "left of the tint"},
      {618, 240, field, 0, "right of the tint"},
      {320, 458, field, 0, "below the tint"},
      {320, 22, field, 0, "above the tint, between the plates"},
      {0, 0, left_plate, 0, "left plate's corner"},
      {100, 34, left_plate, 0, "left plate's far corner, over the tint"},
      {101, 10, field, 0, "just right of the left plate"},
      {50, 27, blended, 2, "tint through the left plate's hole"},
      {539, 0, right_plate, 0, "right plate starts at W - 101"},
      {639, 34, right_plate, 0, "right plate flush with the right edge"},
      {538, 10, field, 0, "just left of the right plate"},
      {590, 27, blended, 2, "tint through the right plate's hole"},
      {320, 35, blended, 2, "below the plates' row"},
  };
  // std::hex comes after the coordinates in the message, so they print in decimal and only the
  // colours in hexadecimal.
  for (auto &c : cases)
    EXPECT_TRUE(near(rgb_at(board, c.x, c.y), c.want, c.tolerance))
        << c.what << " at (" << c.x << ", " << c.y << "): " << std::hex << rgb_at(board, c.x, c.y)
        << " instead of " << c.want;
  destroy_bitmap(plates);
}

// A null plates bitmap is allowed: the corners keep the bare field, and the tint is blended as
// before.
TEST(TitleBoard, WithoutPlatesOnlyTheTint)
{
  fresh_world();
  plain_board();
  prepare_board(board, nullptr, colour(rgb(100, 0, 60)));
  EXPECT_EQ(rgb_at(board, 0, 0), field);
  EXPECT_EQ(rgb_at(board, 639, 0), field);
  // Inside both the tint and the left plate's place, so it shows the blend only if nothing was
  // drawn over it.
  EXPECT_TRUE(near(rgb_at(board, 50, 30), rgb(150, 50, 55), 2));
}

} // namespace
