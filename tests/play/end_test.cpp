// The end of a game: Escape and the pause, the end picture, the penalty and verdict, and a game
// whose data files are missing.
#include "tests/play/world.h"

#include "platform/services/sound.h"
#include "platform/shared.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

struct end_case {
  const char *name;
  int score1, score2, ended;
  int final1, final2;
  std::string verdict;
  int x;
  std::string plate1, plate2; // the final scores as the plates show them
};

TEST_F(play_test, EndPictureTintsTheLastFrameUnderThePlates)
{
  start(1);
  items_away();
  run(5);
  s.worm[0].score = 7; // one glyph, clear of the plate's window at x 40..49
  s.ended = 1;
  BITMAP *last = create_bitmap(640, 480);
  blit(screen, last, 0, 0, 0, 0, 640, 480);
  s.rng = draws(5); // the next two draws give the tint: blue 27, then red 93
  EXPECT_EQ(finish_game(s), 7);

  // Inside the field the tint (93, 0, 27) lies at half strength over the last frame: over the
  // test background there, and over the worm's body at (320, 423). Outside it the frame stays.
  struct {
    int x, y;
    int tinted; // the colour there, or -1 for the last frame's own
  } spots[] = {
      {300, 240, 0x44782f}, {120, 23, 0x6a0b2d}, {617, 457, 0x636432}, {23, 457, 0x3a642e},
      {617, 100, 0x633231}, {320, 423, 0x386e21}, {618, 457, -1},      {617, 458, -1},
      {22, 300, -1},        {300, 22, -1},        {300, 470, -1},
  };
  for (const auto &p : spots) {
    int under = rgb_at(last, p.x, p.y), got = rgb_at(board, p.x, p.y);
    if (p.tinted >= 0)
      EXPECT_TRUE(close_rgb(got, p.tinted))
          << std::hex << "at (" << std::dec << p.x << ", " << p.y << ") " << std::hex << got
          << " instead of " << p.tinted;
    else
      EXPECT_EQ(got, under) << "outside the tint at (" << p.x << ", " << p.y << ")";
  }
  EXPECT_EQ(rgb_at(board, 80, 20), plate1_rgb);
  EXPECT_EQ(rgb_at(board, 539 + 80, 20), plate2_rgb);
  EXPECT_EQ(rgb_at(board, 45, 10), rgb_at(last, 45, 10)) << "the plate's mask colour was drawn";
  EXPECT_EQ(rgb_at(board, 539 + 45, 10), rgb_at(last, 539 + 45, 10));
  EXPECT_EQ(glyphs_at(board, 5, 30, 1), glyphs_of("7"));

  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++)
      ASSERT_EQ(rgb_at(screen, x, y), rgb_at(last, x, y)) << "a one-player end redrew the screen";
  destroy_bitmap(last);
}

TEST_F(play_test, TwoPlayerPenaltyAndVerdict)
{
  const end_case cases[] = {
      {"player 1 crashes", 30, 20, 1, -20, 20, "player 2 wins", 190, "-20", "20"},
      {"player 2 crashes into a draw", 10, 60, 2, 10, 10, "stalemate", 230, "10", "10"},
      {"player 2 crashes", 50, 10, 2, 50, -40, "player 1 wins", 190, "50", "-40"},
      {"player 2 crashes, player 1 wins below 0", -5, 0, 2, -5, -50, "player 1 wins", 190, "-5",
       "-50"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    start(2);
    s.worm[0].score = c.score1, s.worm[1].score = c.score2;
    s.ended = c.ended;
    // Two keys left over from play, then the one that dismisses the verdict.
    script_keys({press(KEY_LEFT), press(KEY_A, 'a'), key_gap, press(KEY_ENTER, 13)});
    EXPECT_EQ(finish_game(s), c.final1) << c.verdict;
    EXPECT_EQ(keys_left(), 0u) << "the verdict did not wait for exactly one new key";
    EXPECT_EQ(s.worm[1].score, c.final2) << c.verdict;
    int n = int(c.verdict.size());
    EXPECT_EQ(glyphs_at(screen, c.x, 225, n), glyphs_of(c.verdict));
    EXPECT_NE(glyphs_at(board, c.x, 225, n), glyphs_of(c.verdict)) << "the verdict went on board";
    const std::string &one = c.plate1, &two = c.plate2;
    EXPECT_EQ(glyphs_at(board, 5, 30, int(one.size())), glyphs_of(one));
    EXPECT_EQ(glyphs_at(board, 570, 30, int(two.size())), glyphs_of(two));
    EXPECT_EQ(glyphs_at(screen, 570, 30, int(two.size())), glyphs_of(two));
    release_game(s);
  }
}

TEST_F(play_test, BothCrashingInOneTickCostsPlayerTwo)
{
  start(2);
  items_away();
  put(0, 11, 100, 16);
  put(1, 11, 300, 16);
  tick();
  EXPECT_EQ(s.ended, 2);
  script_keys({key_gap, press(KEY_SPACE, ' ')});
  EXPECT_EQ(finish_game(s), 0);
  EXPECT_EQ(s.worm[1].score, -50);
}

TEST_F(play_test, EscapeEndsAfterTheWholeTick)
{
  // Player 1 starts at (297, 430) heading up, player 2 at (297, 4) heading down; the one who
  // crashes runs west from (11, 200).
  struct {
    const char *name;
    int players;
    int crash; // 0 none, else the player who runs into the left edge in the same tick
    int ended, result;
    point at[2]; // where each worm is after the tick: both stepped
  } cases[] = {
      {"one player", 1, 0, 1, 12, {{297, 422}}},
      {"two players", 2, 0, 1, 12 - 50, {{297, 422}, {297, 12}}},
      {"two players, player 2 crashes too", 2, 2, 2, 12, {{297, 422}, {3, 200}}},
      {"two players, player 1 crashes too", 2, 1, 1, 12 - 50, {{3, 200}, {297, 12}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    start(c.players);
    items_away();
    s.worm[0].score = 12;
    if (c.crash)
      put(c.crash - 1, 11, 200, 16);
    tick({KEY_ESC});
    EXPECT_EQ(s.ended, c.ended) << c.players << " players, crash " << c.crash;
    for (int i = 0; i < c.players; i++) {
      EXPECT_EQ(s.worm[i].x, c.at[i].x) << "player " << i + 1 << " did not step";
      EXPECT_EQ(s.worm[i].y, c.at[i].y) << "player " << i + 1 << " did not step";
    }
    if (c.players == 2)
      script_keys({key_gap, press(KEY_ESC, 27)});
    EXPECT_EQ(finish_game(s), c.result) << c.players << " players, crash " << c.crash;
    EXPECT_EQ(keys_left(), 0u);
    release_game(s);
  }
}

TEST_F(play_test, PauseHoldsTheTickUntilEnter)
{
  start(1);
  items_away();
  tick({KEY_P, KEY_ENTER});
  EXPECT_EQ(s.worm[0].y, 422) << "P with Enter already held stopped the game";

  std::atomic<bool> let_go{false};
  key[KEY_P] = -1;
  std::thread player([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    key[KEY_ESC] = -1; // not looked at while paused
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    let_go = true;
    key[KEY_ENTER] = -1;
  });
  game_tick(s);
  bool waited = let_go;
  player.join();
  EXPECT_TRUE(waited) << "the tick went on before Enter";
  EXPECT_EQ(s.worm[0].y, 414);
  EXPECT_EQ(s.ended, 0) << "Escape counted during the pause";
  release_all();
}

TEST_F(play_test, MissingDataFilesDrawAndPlayNothing)
{
  scratch_room empty("worm-nothing-here");

  if (board)
    destroy_bitmap(board);
  board = create_bitmap(640, 480);
  clear_to_color(board, makecol(0, 0, 90));
  BITMAP *kept = board;
  clear_bitmap(screen);
  start(2);
  EXPECT_EQ(board, kept) << "a failed reload dropped the background";
  EXPECT_EQ(rgb_at(screen, 320, 240), 0x00005a);
  items_away();
  s.item[0].x = 297, s.item[0].y = 422;
  tick();
  EXPECT_EQ(s.worm[0].score, 8);
  EXPECT_TRUE(sounds_heard.empty());
  EXPECT_EQ(rgb_at(screen, 297 + 23, 422 + 23), 0x00005a) << "a worm was drawn without sprites";
  script_keys({key_gap, press(KEY_ENTER, 13)});
  s.ended = 1;
  EXPECT_EQ(finish_game(s), 8 - 50);
  EXPECT_EQ(board, kept);
}

TEST_F(play_test, WithoutItsFieldTheGameDrawsNothingAndPlaysOn)
{
  start(1);
  items_away();
  destroy_bitmap(s.field); // as if the sub-bitmap could not be made
  s.field = nullptr;
  s.item[0].x = 297, s.item[0].y = 422;
  s.worm[0].wobble = 1;
  BITMAP *before = create_bitmap(640, 480);
  blit(screen, before, 0, 0, 0, 0, 640, 480);
  tick();
  EXPECT_EQ(s.worm[0].score, 8);
  EXPECT_EQ(s.worm[0].len, 2);
  for (int y = 30; y < 457; y++) // the field below the score plate, which is drawn as usual
    for (int x = 23; x < 617; x++)
      ASSERT_EQ(rgb_at(screen, x, y), rgb_at(before, x, y)) << "drawn at (" << x << ", " << y << ")";
  destroy_bitmap(before);
  s.ended = 1;
  EXPECT_EQ(finish_game(s), 8);
}

} // namespace
