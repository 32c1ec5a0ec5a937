// What a step draws on the memory screen: the trail, the items, the score plates, the rate line.
#include "tests/play/world.h"

#include "platform/services/timers.h"
#include "platform/shared.h"
#include "tests/support/harness.h"

#include <string>

namespace {

constexpr int fx = 23, fy = 23; // field offset on the screen

int at(int x, int y) { return rgb_at(screen, x + fx, y + fy); } // a field point on the screen

void draw_sprite(const state &s, int sx, point p)
{
  masked_blit(s.sprites, s.field, sx, 0, p.x - 4, p.y - 4, 9, 9);
}

// rectfill blends in the game's drawing mode; tests paint solid.
void paint(BITMAP *b, int x1, int y1, int x2, int y2, int rgb)
{
  drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
  rectfill(b, x1, y1, x2, y2, makecol(rgb >> 16, (rgb >> 8) & 255, rgb & 255));
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
}

TEST_F(play_test, SetupShowsBackgroundAndItemsButNoWorm)
{
  clear_bitmap(screen);
  start(2);
  // The seven items at their places from seed 1, none over another, and the worms' starting
  // points, where only the background shows: field points and what lies on top there.
  struct {
    int x, y, rgb;
    const char *what;
  } cases[] = {
      {43, 326, good_rgb, "item 0"},
      {313, 155, good_rgb, "item 1"},
      {453, 37, good_rgb, "item 2"},
      {78, 166, bad_rgb, "item 3"},
      {493, 205, bad_rgb, "item 4"},
      {452, 281, wobble_rgb, "item 5"},
      {522, 123, wobble_rgb, "item 6"},
      {297, 430, board_rgb(320, 453), "player 1 is drawn before the first tick"},
      {297, 4, board_rgb(320, 27), "player 2 is drawn before the first tick"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(at(c.x, c.y), c.rgb) << c.what << " at (" << c.x << ", " << c.y << ")";
  EXPECT_EQ(rgb_at(screen, 5, 5), board_rgb(5, 5));
  EXPECT_EQ(rgb_at(screen, 635, 475), board_rgb(635, 475));
}

TEST_F(play_test, FirstStepDrawsTheHeadAndNothingElseOnTheField)
{
  start(1);
  items_away();
  blit(board, screen, 0, 0, 0, 0, 640, 480);
  tick();
  for (int y = 0; y < 434; y++)
    for (int x = 0; x < 594; x++) {
      bool head = x >= 293 && x <= 301 && y >= 418 && y <= 426;
      bool items = x >= 544 && x <= 576 && y >= 24 && y <= 56;
      int want = head && !(x == 293 && y == 418) ? worm1_rgb : board_rgb(x + fx, y + fy);
      if (!items) {
        ASSERT_EQ(at(x, y), want) << "field point (" << x << ", " << y << ")";
      }
    }
  EXPECT_EQ(at(560, 40), wobble_rgb) << "the items are drawn over the field";
}

TEST_F(play_test, StepErasesTheOldestPointAndMendsTheTail)
{
  start(1);
  items_away();
  // A full ring heading east, points 100, 108 .. 172 on row 200, the oldest in the last slot,
  // so that the tail to mend is point 0.
  put(0, 172, 200, 0);
  s.worm[0].len = 10;
  for (int k = 0; k < 10; k++)
    s.trail[0][(k + 9) % 10] = {100 + 8 * k, 200};
  s.slot[0] = 9;
  for (int k = 0; k < 10; k++)
    draw_sprite(s, 102, s.trail[0][k]);
  tick();

  struct {
    int x, y, rgb;
    const char *what;
  } cases[] = {
      {96, 196, board_rgb(96 + fx, 196 + fy), "erased corner"},
      {100, 200, board_rgb(100 + fx, 200 + fy), "erased centre"},
      {103, 204, board_rgb(103 + fx, 204 + fy), "erased edge"},
      {104, 200, worm1_rgb, "tail repair over the erased square"},
      {104, 196, board_rgb(104 + fx, 196 + fy), "the tail's masked corner"},
      {180, 200, worm1_rgb, "new head"},
      {184, 204, worm1_rgb, "new head's far corner"},
      {185, 200, board_rgb(185 + fx, 200 + fy), "beside the head"},
      {140, 200, worm1_rgb, "body"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(at(c.x, c.y), c.rgb) << c.what << " at (" << c.x << ", " << c.y << ")";
  EXPECT_TRUE(s.trail[0][9].x == 180 && s.trail[0][9].y == 200);
  EXPECT_EQ(s.slot[0], 0);
}

TEST_F(play_test, PickupErasesTheItemAndRedrawsOnlyTheEatersTrail)
{
  start(2);
  items_away();
  put(0, 124, 200, 0);
  s.worm[0].len = 5, s.slot[0] = 4;
  for (int k = 0; k < 4; k++)
    s.trail[0][k] = {100 + 8 * k, 200};
  put(1, 400, 300, 0);
  s.trail[1][0] = {140, 222}; // player 2's point inside the item's square
  s.item[0].x = 130, s.item[0].y = 210;
  s.item[1].x = 118, s.item[1].y = 214; // eaten too; its square cuts into the oldest point
  for (int k = 0; k < 4; k++)
    draw_sprite(s, 102, s.trail[0][k]);
  draw_sprite(s, 112, s.trail[1][0]);
  masked_blit(s.sprites, s.field, 122, 0, 130 - 16, 210 - 16, 33, 33);
  masked_blit(s.sprites, s.field, 122, 0, 118 - 16, 214 - 16, 33, 33);

  worm_step(s, 0);
  ASSERT_EQ(s.worm[0].score, 16);
  struct {
    int x, y, rgb;
    const char *what;
  } cases[] = {
      {140, 222, board_rgb(140 + fx, 222 + fy), "player 2's point under the item"},
      {145, 225, board_rgb(145 + fx, 225 + fy), "the item's old square"},
      {116, 203, worm1_rgb, "player 1's trail redrawn"},
      {103, 201, worm1_rgb, "player 1's oldest point redrawn"},
      {132, 200, worm1_rgb, "player 1's head"},
  };
  for (const auto &c : cases) {
    for (int m = 0; m < 2; m++)
      ASSERT_FALSE(std::abs(s.item[m].x - c.x) <= 16 && std::abs(s.item[m].y - c.y) <= 16)
          << "item " << m << "'s new place covers " << c.what;
    EXPECT_EQ(at(c.x, c.y), c.rgb) << c.what << " at (" << c.x << ", " << c.y << ")";
  }
  for (int m = 0; m < 2; m++)
    EXPECT_EQ(at(s.item[m].x, s.item[m].y), good_rgb) << "item " << m << " at its new place";
}

TEST_F(play_test, ItemsLieOverTheHead)
{
  start(1);
  items_away();
  put(0, 200, 200, 0); // the head's square will be 204..212
  s.item[6].x = 228, s.item[6].y = 200; // 20 away: not eaten, but its square starts at 212
  tick();
  EXPECT_EQ(s.worm[0].wobble, 0);
  EXPECT_EQ(at(211, 200), worm1_rgb);
  EXPECT_EQ(at(212, 200), wobble_rgb) << "the head was drawn over the item";
}

TEST_F(play_test, ScorePlateIsRedrawnWhenTheScoreChanges)
{
  // Player 1's plate is the 75 x 30 at x 0, player 2's the one at x 565; the score is written
  // 5 pixels in, and a score of four characters or more reaches past the plate.
  struct {
    int players, i, before, m;
    std::string shown;
    int plate, beside, other; // left edge of the plate, a column just past the copy, and a
                              // column of the other plate
  } cases[] = {
      {1, 0, 0, 3, "-7", 0, 75, 585},  {1, 0, 1226, 0, "1234", 0, 95, 585},
      {2, 1, 0, 0, "8", 565, 564, 20}, {2, 1, -3, 4, "-10", 565, 564, 20},
      {2, 0, 0, 0, "8", 0, 75, 585},
  };
  const int marker = 0x305070;
  for (const auto &c : cases) {
    start(c.players);
    items_away();
    put(0, 100, 200, 0);
    if (c.players == 2)
      put(1, 400, 300, 0);
    paint(screen, 0, 0, 639, 34, marker);
    tick();
    EXPECT_EQ(rgb_at(screen, 20, 10), marker) << "a plate was drawn before any score";
    EXPECT_EQ(rgb_at(screen, 600, 10), marker) << "a plate was drawn before any score";

    int hx = s.worm[c.i].x + 8, hy = s.worm[c.i].y;
    s.worm[c.i].score = c.before;
    s.item[c.m].x = hx, s.item[c.m].y = hy;
    tick();
    const int x0 = c.plate;
    std::string what = "player " + std::to_string(c.i + 1) + " showing " + c.shown;
    EXPECT_EQ(glyphs_at(screen, x0 + 5, 30, int(c.shown.size())), glyphs_of(c.shown)) << what;
    EXPECT_EQ(rgb_at(screen, x0 + 2, 2), board_rgb(x0 + 2, 2)) << what;
    EXPECT_EQ(rgb_at(screen, x0 + 2, 29), board_rgb(x0 + 2, 29)) << what;
    EXPECT_EQ(rgb_at(screen, x0 + 2, 30), marker) << what << ": the copy went below the plate";
    EXPECT_EQ(rgb_at(screen, c.beside, 10), marker) << what << ": the copy went past the plate";
    EXPECT_EQ(rgb_at(screen, c.other, 10), marker) << what << ": the other plate was drawn";
    release_game(s);
  }
}

TEST_F(play_test, RateLineShowsFpsAndTheLastWormsLength)
{
  struct {
    int players, fps, len2;
    std::string text;
  } cases[] = {
      {1, 28, 0, "28 fps, 2 length"}, {2, 57, 6, "57 fps, 7 length"}, {1, 0, 0, "0 fps, 2 length"},
  };
  const int red = 0xff0000;
  for (const auto &c : cases) {
    start(c.players);
    items_away();
    if (c.players == 2)
      s.worm[1].len = c.len2, s.slot[1] = c.len2 - 1;
    paint(screen, 0, 465, 639, 479, 0x00ff00);
    fps = c.fps;
    int before = counter;
    tick();
    EXPECT_EQ(counter - before, c.players) << "one count per worm step";

    // The same text drawn on a bitmap of its own, in red on the opaque black of the default.
    int w = text_length(font, c.text.c_str()), h = text_height(font);
    BITMAP *want = create_bitmap(w, h);
    clear_to_color(want, makecol(0, 0, 255));
    textout_ex(want, font, c.text.c_str(), 0, 0, makecol(255, 0, 0), 0);
    int reds = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int got = rgb_at(screen, x, 470 + y);
        ASSERT_EQ(got, rgb_at(want, x, y)) << c.text << " at (" << x << ", " << y << ")";
        ASSERT_TRUE(got == red || got == 0) << c.text << " at (" << x << ", " << y << ")";
        reds += got == red;
      }
    destroy_bitmap(want);
    EXPECT_GT(reds, 0);
    EXPECT_EQ(rgb_at(screen, w + 2, 472), 0x00ff00) << "the line reaches past its text";
    EXPECT_EQ(rgb_at(screen, 3, 469), 0x00ff00) << "the line starts above its row";
    release_game(s);
  }
}

} // namespace
