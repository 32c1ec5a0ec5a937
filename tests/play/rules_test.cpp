// The rules of a game, driven tick by tick through the real worm step.
#include "tests/play/world.h"

#include "platform/services/sound.h"
#include "platform/shared.h"
#include "tests/support/harness.h"

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

// Checks turning, wobble, gates, walls, contact, eating, growth and the opening position against
// literal expected numbers. The game tests share the fixture's state s: start fills it, items_away
// then clears the randomly placed items out of the worms' way, and only after that are worms,
// trail points, items or the random stream set by hand, because start sets them all itself. Then
// tick, run or worm_step moves the game and the fields of s are read back. Tests that play several
// cases release each game before the next start. Where a move depends on a direction, the expected
// step comes from step_of instead of velocity, the function under test.
bool same(point a, point b) { return a.x == b.x && a.y == b.y; }

// One step in each of the 32 directions, as the game moves: 8 pixels long, truncated.
const point step_of[32] = {
    {8, 0},  {7, -1},  {7, -3},  {6, -4},  {5, -5},  {4, -6},  {3, -7},  {1, -7},
    {0, -8}, {-1, -7}, {-3, -7}, {-4, -6}, {-5, -5}, {-6, -4}, {-7, -3}, {-7, -1},
    {-8, 0}, {-7, 1},  {-7, 3},  {-6, 4},  {-5, 5},  {-4, 6},  {-3, 7},  {-1, 7},
    {0, 8},  {1, 7},   {3, 7},   {4, 6},   {5, 5},   {6, 4},   {7, 3},   {7, 1},
};

// Direction d points d * 11.25 degrees counterclockwise from east, with y growing downwards.
// Direction 4 tells truncation from rounding: 8 * cos(45 degrees) is about 5.66, which must give 5
// and not 6. Other tests here build their expected positions on the same table.
TEST(Velocity, EveryDirectionIsTruncatedNeverRounded)
{
  for (int d = 0; d < 32; d++)
    EXPECT_TRUE(same(velocity(d), step_of[d])) << "direction " << d << " gives (" << velocity(d).x
                                               << ", " << velocity(d).y << ")";
}

// Keys named without a player, so that one table of cases serves both; the loop below turns each
// into the player's own key.
enum role { L, R, F };

// Left adds to the direction and right subtracts, by one notch, or by two with the fast key,
// modulo 32: hard right from 0 gives 0 - 2 = 30. Both turns together cancel, and the fast key
// alone turns nothing. Hard turns start from odd and even directions, so a wrap that only handles
// landing on 0 or 31 does not pass.
TEST_F(play_test, TurnKeysOfEitherPlayer)
{
  struct {
    const char *name;
    int from;
    std::vector<role> keys;
    int to;
  } cases[] = {
      {"right, past 0", 0, {R}, 31},
      {"hard right, past 0", 0, {R, F}, 30},
      {"hard right from 1, onto 31", 1, {R, F}, 31},
      {"left, past 31", 31, {L}, 0},
      {"hard left, past 31", 31, {L, F}, 1},
      {"hard left from 30, onto 0", 30, {L, F}, 0},
      {"left and right at once", 5, {L, R}, 5},
      {"left and right at once, fast", 5, {L, R, F}, 5},
      {"fast alone", 5, {F}, 5},
      {"left", 5, {L}, 6},
      {"right", 5, {R}, 4},
      {"hard left", 16, {L, F}, 18},
  };
  for (int i = 0; i < 2; i++)
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      start(2);
      items_away();
      put(0, 150, 200, 20);
      put(1, 450, 200, 20);
      // Replaces one of the two placements above. The tested worm starts in mid-field while the
      // other keeps direction 20, which the last check relies on, and stands 150 pixels away, too
      // far to touch in one step.
      put(i, 300, 200, c.from);
      // The end of a hold is exclusive: from 0 to 1 covers the first tick alone, so the single
      // tick run below makes exactly one turn.
      for (role r : c.keys)
        hold(r == L ? s.keys.left[i] : r == R ? s.keys.right[i] : s.keys.fast[i], 0, 1);
      run(1);
      point v = step_of[c.to];
      EXPECT_EQ(s.dir[i], c.to) << "player " << i + 1 << " from " << c.from;
      EXPECT_EQ(s.worm[i].x, 300 + v.x) << "player " << i + 1 << " from " << c.from;
      EXPECT_EQ(s.worm[i].y, 200 + v.y) << "player " << i + 1 << " from " << c.from;
      EXPECT_EQ(s.dir[1 - i], 20) << "the other worm turned with player " << i + 1 << "'s keys";
      release_game(s);
    }
}

// The first two ticks press the second player's hard left and hard right and must leave the worm
// going straight up, 430 - 2 * 8 = 414. The third presses the first player's own hard left, from 8
// to 10, to show that keys do reach this game.
TEST_F(play_test, OnePlayerIgnoresTheSecondPlayersKeys)
{
  start(1);
  items_away();
  tick({KEY_A, KEY_LCONTROL});
  tick({KEY_D, KEY_LCONTROL});
  EXPECT_EQ(s.dir[0], 8);
  EXPECT_EQ(s.worm[0].x, 297);
  EXPECT_EQ(s.worm[0].y, 430 - 16);
  tick({KEY_LEFT, KEY_SPACE});
  EXPECT_EQ(s.dir[0], 10);
}

// A worm kept in the middle of the field, so that only its direction changes from tick to tick.
void hold_still(state &s)
{
  // Direction and wobble are what carries over between ticks; the wobble has to be read before the
  // whole entity is replaced below.
  int d = s.dir[0], w = s.worm[0].wobble;
  point v = velocity(d);
  s.worm[0] = {297, 217, v.x, v.y, 1, 0, 102, w};
  // Coming back to the same spot each tick, the worm would run into its own earlier points, so its
  // trail is emptied and writing starts again at point 0.
  s.slot[0] = 0;
  for (point &p : s.trail[0])
    p = {offfield, offfield};
}

TEST_F(play_test, WobbleTakesOneRandomStepATickForItsTicks)
{
  start(1);
  items_away();
  s.dir[0] = 3;
  s.worm[0].wobble = 100;

  // From seed 11, one step of -1, 0 or +1 a tick; after them the stream stands at 1030478023.
  const std::vector<int> want{
       3,  4,  5,  4,  5,  4,  4,  4,  4,  5,  5,  6,  5,  6,  7,  8,  8,  8,  9,  9,
       8,  7,  7,  7,  7,  8,  9,  9, 10, 10, 10, 11, 11, 11, 12, 12, 11, 10,  9,  9,
       9,  9,  9,  9,  9,  8,  8,  7,  6,  5,  6,  6,  6,  5,  6,  7,  6,  7,  7,  8,
       7,  6,  6,  7,  8,  8,  8,  7,  6,  7,  7,  7,  6,  7,  6,  7,  7,  8,  7,  7,
       8,  9, 10, 10,  9, 10, 10, 10, 10, 10,  9,  9, 10, 11, 11, 11, 10,  9, 10,  9,
      10,
  };
  // The loop reads want up to index 100, so a table of another size must stop the test here.
  ASSERT_EQ(want.size(), 101u);
  const int after = 1030478023;

  // Seeded only now, since start draws from the stream to place the items.
  s.rng = draws(11);
  std::vector<int> got{s.dir[0]};
  std::vector<std::pair<int, int>> steps, want_steps;
  // A hundred ticks use up the wobble. The extra one runs with wobble at 0 and is left out of the
  // lists: it is there to show that direction and random stream then stay as they are.
  for (int t = 0; t < 101; t++) {
    hold_still(s);
    tick();
    if (t < 100) {
      got.push_back(s.dir[0]);
      // The move of a wobbling tick already follows the new direction.
      point v = step_of[want[t + 1]];
      // In the first tick the direction goes from 3 to 4, so the head must land at (297 + 5, 217 -
      // 5) = (302, 212); the old direction would give (303, 213).
      want_steps.push_back({297 + v.x, 217 + v.y});
      steps.push_back({s.worm[0].x, s.worm[0].y});
    }
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(steps, want_steps);
  EXPECT_EQ(s.worm[0].wobble, 0);
  EXPECT_EQ(s.dir[0], want.back()) << "the wobble went on past its ticks";
  EXPECT_EQ(s.rng.next(), after) << "a tick without wobble drew a random number";
}

TEST_F(play_test, WobbleWrapsAtBothEnds)
{
  struct {
    int from;
    std::set<int> reach;
  } cases[] = {{0, {31, 0, 1}}, {31, {30, 31, 0}}};
  for (const auto &c : cases) {
    start(1);
    items_away();
    std::set<int> seen;
    // Each tick is a fresh trial of a single wobble step from the same direction. Sixty of them
    // give all three outcomes ample chance to turn up.
    for (int t = 0; t < 60; t++) {
      s.dir[0] = c.from;
      s.worm[0].wobble = 1;
      hold_still(s);
      tick();
      seen.insert(s.dir[0]);
    }
    // Comparing whole sets catches both an outcome that never came and a direction outside 0..31
    // or more than one notch away.
    EXPECT_EQ(seen, c.reach) << "wobbling from " << c.from;
    release_game(s);
  }
}

// The rows pin both sides of each limit. A head may stand at x 4..590 and y 4..430; one pixel
// beyond ends the game. Between x 278 and 316, that is 297 plus or minus 19, a head past the top
// or bottom limit comes out at the opposite side instead, at y 430 or 4. So 11 - 8 = 3 is fatal at
// x 100 but a passage at x 297. A head that hits a wall keeps its place beyond the limit.
TEST_F(play_test, GatesAndEdges)
{
  struct {
    const char *name;
    int x, y, d;
    int ended, y_after;
  } cases[] = {
      {"up through the top gate", 297, 6, 8, 0, 430},
      {"up through the top gate's left end", 278, 6, 8, 0, 430},
      {"up through the top gate's right end", 316, 6, 8, 0, 430},
      {"up just left of the top gate", 277, 6, 8, 1, -2},
      {"up just right of the top gate", 317, 6, 8, 1, -2},
      {"down through the bottom gate", 297, 426, 24, 0, 4},
      {"down through the bottom gate's right end", 316, 426, 24, 0, 4},
      {"down just left of the bottom gate", 277, 426, 24, 1, 434},
      {"down to the bottom edge", 100, 422, 24, 0, 430},
      {"down past the bottom edge", 100, 423, 24, 1, 431},
      {"up to the top edge", 100, 12, 8, 0, 4},
      {"up past the top edge", 100, 11, 8, 1, 3},
      {"east to the right edge", 582, 200, 0, 0, 200},
      {"east past the right edge", 583, 200, 0, 1, 200},
      {"west to the left edge", 12, 200, 16, 0, 200},
      {"west past the left edge", 11, 200, 16, 1, 200},
      {"up into the top gate where the wall would end it", 297, 11, 8, 0, 430},
      {"down into the bottom gate where the wall would end it", 297, 423, 24, 0, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    start(1);
    items_away();
    put(0, c.x, c.y, c.d);
    tick();
    point v = step_of[c.d];
    EXPECT_EQ(s.ended, c.ended) << "from (" << c.x << ", " << c.y << ") direction " << c.d;
    EXPECT_EQ(s.worm[0].x, c.x + v.x);
    EXPECT_EQ(s.worm[0].y, c.y_after) << "from (" << c.x << ", " << c.y << ")";
    // The first step after start writes trail point 0. It holds the place before the jump, such as
    // y -2, while the worm itself already stands at 430.
    EXPECT_TRUE(same(s.trail[0][0], {c.x + v.x, c.y + v.y}))
        << "the trail keeps the point before the gate";
    release_game(s);
  }
}

// Direction and speed survive the passage: 430 after the first tick, then 8 pixels higher in each
// of the next two.
TEST_F(play_test, ThroughTheTopGateAndOn)
{
  start(1);
  items_away();
  put(0, 297, 6, 8);
  tick();
  tick();
  EXPECT_EQ(s.ended, 0);
  EXPECT_EQ(s.worm[0].y, 422);
  tick();
  EXPECT_EQ(s.worm[0].y, 414);
}

TEST_F(play_test, AfterAGateTheChecksUseTheNewPlace)
{
  // Up through the top gate from (297, 6): the trail keeps (297, -2), the head goes on at
  // (297, 430), and that is where it touches and eats.
  struct {
    const char *name;
    point other; // a point of player 2's trail
    point item;
    int ended, score;
  } cases[] = {
      {"a trail at the new place touches", {297, 427}, {560, 40}, 1, 0},
      {"a trail at the old place does not", {297, 1}, {560, 40}, 0, 0},
      {"an item at the new place is eaten", {offfield, offfield}, {297, 411}, 0, 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    start(2);
    items_away();
    put(0, 297, 6, 8);
    put(1, 450, 300, 0);
    s.trail[1][0] = c.other;
    s.item[0].x = c.item.x, s.item[0].y = c.item.y;
    // Steps the first worm alone. The second stays put, so it records no point of its own over the
    // one planted in its trail.
    worm_step(s, 0);
    ASSERT_EQ(s.worm[0].y, 430);
    EXPECT_EQ(s.ended, c.ended) << "player 2's point at (" << c.other.x << ", " << c.other.y << ")";
    EXPECT_EQ(s.worm[0].score, c.score) << "item at (" << c.item.x << ", " << c.item.y << ")";
    release_game(s);
  }
}

// A trail point touches when it is at most 4 pixels from the head on both axes, so the reach is a
// square: (4, 4) hits, (5, 0) does not. Every entry of step_of moves at least 5 pixels along one
// axis, which keeps the point just left behind out of reach of a worm going straight.
TEST_F(play_test, TrailContactReachesFourPixels)
{
  struct {
    int ox, oy;
    bool own;
    bool hit;
  } cases[] = {
      {4, 4, false, true},    {-4, -4, false, true}, {4, -4, false, true}, {0, 0, false, true},
      {5, 0, false, false},   {0, 5, false, false},  {-5, 3, false, false}, {3, -5, false, false},
      {-4, 4, true, true},    {5, 4, true, false},
  };
  for (const auto &c : cases) {
    start(2);
    items_away();
    put(0, 200, 200, 0); // head goes to (208, 200)
    put(1, 450, 300, 0);
    point p{208 + c.ox, 200 + c.oy};
    if (c.own) {
      // The step writes the new head at slot, so slot must be 1 here; at 0 it would overwrite the
      // planted point. The length of 2 makes that point count as part of the trail.
      s.worm[0].len = 2, s.slot[0] = 1; // an older point of its own
      s.trail[0][0] = p;
    } else {
      s.trail[1][0] = p;
    }
    worm_step(s, 0);
    EXPECT_EQ(s.ended, c.hit ? 1 : 0) << (c.own ? "own" : "other") << " point at offset ("
                                      << c.ox << ", " << c.oy << ")";
    release_game(s);
  }
}

// The reach is again a square with its limit included: 19 on both axes eats, while 20 on either
// axis misses however near the other is. The offsets are taken from the head after its move, at
// (208, 200).
TEST_F(play_test, ItemsWithinNineteenPixelsAreEaten)
{
  struct {
    int ox, oy;
    bool eaten;
  } cases[] = {
      {19, 19, true},  {-19, -19, true}, {19, -19, true},  {0, 0, true},
      {20, 0, false},  {0, 20, false},   {-20, 19, false}, {19, -20, false},
  };
  for (const auto &c : cases) {
    start(1);
    items_away();
    put(0, 200, 200, 0);
    s.item[0].x = 208 + c.ox, s.item[0].y = 200 + c.oy;
    tick();
    EXPECT_EQ(s.worm[0].score, c.eaten ? 8 : 0) << "item at offset (" << c.ox << ", " << c.oy << ")";
    release_game(s);
  }
}

// Items 0 to 2 score 5 plus the speed, items 3 and 4 the speed minus 10, and both kinds raise the
// longest length from 10 to 15. Items 5 and 6 score nothing, leave that length alone and give 100
// ticks of wobble. At speed 3 that makes 8, -7 and 0.
TEST_F(play_test, WhatEachItemDoes)
{
  struct {
    int speed, m;
    int score, maxlen, wobble;
    int sample_len;
  } cases[] = {
      {3, 0, 8, 15, 0, good_len},  {3, 3, -7, 15, 0, bad_len},  {3, 5, 0, 10, 100, wobble_len},
      {1, 1, 6, 15, 0, good_len},  {5, 2, 10, 15, 0, good_len}, {1, 4, -9, 15, 0, bad_len},
      {5, 3, -5, 15, 0, bad_len},  {1, 6, 0, 10, 100, wobble_len},
  };
  for (const auto &c : cases) {
    start(1, c.speed);
    items_away();
    put(0, 289, 200, 0);
    s.item[c.m].x = 297, s.item[c.m].y = 205;
    // Copied after the tested item is put in place and before the tick, to show that eating one
    // item moves none of the others.
    entity before[item_count];
    std::copy(std::begin(s.item), std::end(s.item), before);
    sounds_heard.clear();
    const int nx = 226, ny = 308; // the next two draws from seed 42, on the field
    // Set right before the tick, so that the next two draws are the new place of the eaten item. A
    // further draw ahead of them would shift both coordinates.
    s.rng = draws(42);
    tick();

    std::string what = "speed " + std::to_string(c.speed) + " item " + std::to_string(c.m);
    SCOPED_TRACE(what); // for the checks below that do not say it
    EXPECT_EQ(s.worm[0].score, c.score) << what;
    EXPECT_EQ(s.maxlen[0], c.maxlen) << what;
    EXPECT_EQ(s.worm[0].wobble, c.wobble) << what;
    EXPECT_EQ(s.ended, 0) << what;
    EXPECT_EQ(s.item[c.m].x, nx) << what << " is placed anew by the next two random draws";
    EXPECT_EQ(s.item[c.m].y, ny) << what;
    for (int m = 0; m < item_count; m++)
      if (m != c.m) {
        EXPECT_EQ(s.item[m].x, before[m].x) << "item " << m << " moved with " << what;
        EXPECT_EQ(s.item[m].y, before[m].y) << "item " << m << " moved with " << what;
      }
    ASSERT_EQ(sounds_heard.size(), 1u) << what;
    const heard &h = sounds_heard[0];
    ASSERT_NE(h.s, nullptr);
    EXPECT_EQ(h.s->len, static_cast<unsigned long>(c.sample_len)) << what << " played the wrong sound";
    EXPECT_EQ(h.vol, 250);
    EXPECT_EQ(h.pan, 128);
    EXPECT_EQ(h.freq, 1000);
    EXPECT_FALSE(h.loop);
    release_game(s);
  }
}

// Pan runs from 1 at the left limit to 254 at the right, with 128 in the middle, and the volume
// setting is passed on as it is. At volume 0 no sound is started at all, though the item is still
// eaten; the pan of -1 in that row is never compared.
TEST_F(play_test, PickupSoundFollowsTheHead)
{
  struct {
    const char *name;
    int x, vol, pan;
  } cases[] = {
      {"in the middle", 297, 250, 128},
      {"at the left edge", 4, 250, 1},
      {"at the right edge", 590, 250, 254},
      {"a tenth of the volume", 297, 25, 128},
      {"volume 0", 297, 0, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    start(1);
    items_away();
    // Placed one step west, so that the head arrives at the row's x. For x 4 the worm begins at
    // -4, outside the field, which does no harm because only the place after the move is checked.
    put(0, c.x - 8, 200, 0);
    s.item[0].x = c.x, s.item[0].y = 200;
    volume = static_cast<std::uint8_t>(c.vol);
    sounds_heard.clear();
    tick();
    EXPECT_EQ(s.worm[0].score, 8) << "head at " << c.x;
    if (c.vol == 0) {
      EXPECT_TRUE(sounds_heard.empty()) << "a sound at volume 0";
    } else {
      ASSERT_EQ(sounds_heard.size(), 1u) << "head at " << c.x;
      EXPECT_EQ(sounds_heard[0].pan, c.pan) << "head at " << c.x;
      EXPECT_EQ(sounds_heard[0].vol, c.vol);
    }
    release_game(s);
  }
}

// Both items lie under the head in the same tick. Their wobble adds up, 100 + 100, where replacing
// it would leave 100.
TEST_F(play_test, TwoWobbleItemsGiveTwoHundredTicks)
{
  start(1);
  items_away();
  put(0, 200, 200, 0);
  s.item[5].x = s.item[6].x = 208;
  s.item[5].y = s.item[6].y = 200;
  tick();
  EXPECT_EQ(s.worm[0].wobble, 200);
  EXPECT_EQ(s.maxlen[0], 10);
}

// The oldest point follows the newest, modulo the count. With newest 1 in p q r t u the oldest is
// r at index 2, giving r t u p q; with newest 4 the ring is in order already.
TEST(Sort, RingBecomesALineFromTheOldest)
{
  const point p{1, 1}, q{2, 2}, r{3, 3}, t{4, 4}, u{5, 5}, x{77, 77};
  struct {
    int newest;
    std::vector<point> want;
  } cases[] = {
      {1, {r, t, u, p, q}}, {4, {p, q, r, t, u}}, {0, {q, r, t, u, p}}, {2, {t, u, p, q, r}},
  };
  for (const auto &c : cases) {
    // Two points more than the count passed to sort, to show that it stays within its five.
    point ring[7] = {p, q, r, t, u, x, x};
    sort(ring, c.newest, 5);
    for (int k = 0; k < 5; k++)
      EXPECT_TRUE(same(ring[k], c.want[k])) << "newest " << c.newest << ", point " << k;
    EXPECT_TRUE(same(ring[5], x) && same(ring[6], x)) << "points past the count were touched";
  }
}

// Until the trail is full, len runs one ahead of the points written and slot is the next one to
// write. From the tenth step on, len stays at 10 and slot goes round 0..9, each step overwriting
// the oldest point. Growing past 10 in that state would split the trail, hence the sorting on a
// pickup.
TEST_F(play_test, TrailGrowsThenCyclesAndAPickupStraightensIt)
{
  start(1);
  items_away();
  put(0, 100, 200, 0);
  const int want[][2] = {{2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7},
                         {9, 8}, {10, 9}, {10, 0}, {10, 1}, {10, 2}, {10, 3}};
  for (int t = 0; t < 13; t++) {
    tick();
    EXPECT_EQ(s.worm[0].len, want[t][0]) << "after step " << t + 1;
    EXPECT_EQ(s.slot[0], want[t][1]) << "after step " << t + 1;
  }
  // Thirteen steps east of x 100: points 0..2 hold steps 11..13, points 3..9 steps 4..10.
  const int cycled[10] = {188, 196, 204, 132, 140, 148, 156, 164, 172, 180};
  for (int k = 0; k < 10; k++)
    EXPECT_TRUE(same(s.trail[0][k], {cycled[k], 200})) << "point " << k;
  // The head of step 14, at x 212, eats: the ring is laid out oldest first, then it grows past it.
  s.item[0].x = 212, s.item[0].y = 200;
  // Step 14 first writes x 212 over the oldest point, 132, at slot 3. Sorting then starts from
  // 140, and slot moves to 10, the first free point behind the line.
  tick();
  EXPECT_EQ(s.worm[0].len, 11);
  EXPECT_EQ(s.slot[0], 10);
  EXPECT_EQ(s.maxlen[0], 15);
  const int straightened[10] = {140, 148, 156, 164, 172, 180, 188, 196, 204, 212};
  for (int k = 0; k < 10; k++)
    EXPECT_TRUE(same(s.trail[0][k], {straightened[k], 200})) << "point " << k << " after eating";
  tick();
  EXPECT_TRUE(same(s.trail[0][10], {220, 200}));
  EXPECT_EQ(s.worm[0].len, 12);
}

// Each item adds 5 to the longest length, which starts at 10: a hundred give 510 and the game goes
// on, one more gives 515 and ends it. The worm covers 21 * 8 pixels from x 40 and ends at 208, so
// no wall can be the cause.
TEST_F(play_test, TheHundredAndFirstItemEndsTheGame)
{
  start(1);
  items_away();
  put(0, 40, 200, 0);
  // Five growing items under the head in every step: twenty steps make a hundred.
  for (int t = 0; t < 20; t++) {
    // Eaten items are placed anew at random, so all five have to be brought back under the next
    // head before every step.
    for (int m = 0; m < 5; m++)
      s.item[m].x = s.worm[0].x + 8, s.item[m].y = 200;
    tick();
    ASSERT_EQ(s.ended, 0) << "after " << 5 * (t + 1) << " items";
  }
  EXPECT_EQ(s.maxlen[0], 510);
  // Clears the items that the last meal scattered, so that exactly one more is eaten.
  items_away();
  s.item[0].x = s.worm[0].x + 8, s.item[0].y = 200;
  tick();
  EXPECT_EQ(s.maxlen[0], 515);
  EXPECT_EQ(s.ended, 1);
}

// Item places must be the same in all three cases, so start has to seed alike and draw nothing
// that depends on players or speed before placing them. The worms begin in opposite gates, the
// first at the bottom heading up, the second at the top heading down.
TEST_F(play_test, SetupPlacesWormsAndItems)
{
  struct {
    const char *name;
    int players, speed;
    int apple, skull; // the scores of the two kinds at this speed
  } cases[] = {
      {"one player at speed 3", 1, 3, 8, -7},
      {"two players at speed 1", 2, 1, 6, -9},
      {"two players at speed 5", 2, 5, 10, -5},
  };
  // Seven places from the first fourteen draws after seed 1, whatever the players and speed.
  const point places[item_count] = {{43, 326},  {313, 155}, {453, 37}, {78, 166},
                                    {493, 205}, {452, 281}, {522, 123}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    start(c.players, c.speed);

    for (int i = 0; i < c.players; i++) {
      const entity &w = s.worm[i];
      EXPECT_EQ(w.x, 297);
      EXPECT_EQ(w.y, i ? 4 : 430);
      EXPECT_EQ(w.dx, 0);
      EXPECT_EQ(w.dy, i ? 8 : -8);
      EXPECT_EQ(w.len, 1);
      EXPECT_EQ(w.score, 0);
      EXPECT_EQ(w.sprite, i ? 112 : 102);
      EXPECT_EQ(w.wobble, 0);
      EXPECT_EQ(s.dir[i], i ? 24 : 8);
      EXPECT_EQ(s.slot[i], 0);
      EXPECT_EQ(s.maxlen[i], 10);
      for (const point &p : s.trail[i])
        ASSERT_TRUE(same(p, {offfield, offfield}));
    }
    const int kind[] = {0, 0, 0, 1, 1, 2, 2};
    for (int m = 0; m < item_count; m++) {
      // Items use the same entity type as worms with other meanings: dx holds the kind, len the
      // growth it gives and wobble the ticks it gives.
      const entity &it = s.item[m];
      EXPECT_TRUE(same({it.x, it.y}, places[m])) << "item " << m;
      EXPECT_EQ(it.dx, kind[m]);
      EXPECT_EQ(it.len, kind[m] == 2 ? 0 : 5);
      EXPECT_EQ(it.score, kind[m] == 0 ? c.apple : kind[m] == 1 ? c.skull : 0);
      EXPECT_EQ(it.sprite, kind[m] == 0 ? 122 : kind[m] == 1 ? 156 : 68);
      EXPECT_EQ(it.wobble, kind[m] == 2 ? 100 : 0);
    }
    EXPECT_EQ(s.keys.left[0], KEY_LEFT);
    EXPECT_EQ(s.keys.right[0], KEY_RIGHT);
    EXPECT_EQ(s.keys.fast[0], KEY_SPACE);
    EXPECT_EQ(s.keys.left[1], KEY_A);
    EXPECT_EQ(s.keys.right[1], KEY_D);
    EXPECT_EQ(s.keys.fast[1], KEY_LCONTROL);
    EXPECT_EQ(s.ended, 0);
    // These stop the test before the lengths below are read through the pointers.
    ASSERT_NE(s.sounds.by_kind[0], nullptr);
    ASSERT_NE(s.sounds.by_kind[1], nullptr);
    ASSERT_NE(s.sounds.by_kind[2], nullptr);
    EXPECT_EQ(s.sounds.by_kind[0]->len, static_cast<unsigned long>(good_len));
    EXPECT_EQ(s.sounds.by_kind[1]->len, static_cast<unsigned long>(bad_len));
    EXPECT_EQ(s.sounds.by_kind[2]->len, static_cast<unsigned long>(wobble_len));
    release_game(s);
  }
}

// The first step takes player 1 from y 430 to 422 and player 2 from 4 to 12. Offsets of 19 and 20
// from those places show that the check uses the head after the move. Item 3 scores -7 at this
// speed.
TEST_F(play_test, AnItemUnderTheFirstMoveIsEatenAtOnce)
{
  struct {
    int players, i, x, y;
    bool eaten;
  } cases[] = {
      {1, 0, 297 + 19, 422 - 19, true}, {1, 0, 297 - 20, 422, false},
      {2, 1, 297 - 19, 12 + 19, true},  {2, 1, 297, 12 + 20, false},
  };
  for (const auto &c : cases) {
    start(c.players);
    items_away();
    s.item[3].x = c.x, s.item[3].y = c.y;
    tick();
    EXPECT_EQ(s.worm[c.i].score, c.eaten ? -7 : 0) << "player " << c.i + 1 << ", item at ("
                                                   << c.x << ", " << c.y << ")";
    release_game(s);
  }
}

// After 26 ticks the heads stand at 430 - 208 = 222 and 4 + 208 = 212, still 10 apart. In the next
// the first moves to 214, 2 pixels from the second's point at 212, and the second to 220, 2 pixels
// from the first's at 222. Both touch, and ended must read 2.
TEST_F(play_test, TwoWormsHeadOnEndInTheTwentySeventhTick)
{
  start(2);
  items_away();
  ASSERT_EQ(run(26), 26) << "the game ended before its 26th tick";
  ASSERT_EQ(s.ended, 0) << "tick 26";
  run(1);
  EXPECT_EQ(s.ended, 2);
  EXPECT_EQ(s.worm[0].y, 214);
  EXPECT_EQ(s.worm[1].y, 220);
  EXPECT_EQ(s.worm[0].x, 297);
  EXPECT_EQ(s.worm[1].x, 297);
}

// Ten steps up reach y 350. The turns pass through directions 10, 12, 14 and 16, moving by (-3,
// -7), (-5, -5), (-7, -3) and (-8, 0), which makes (274, 335).
TEST_F(play_test, ScriptedGameTurnsAndRunsIntoTheLeftWall)
{
  start(1);
  items_away();
  // Ten ticks up, four hard left turns, then straight on.
  hold(KEY_LEFT, 10, 14);
  hold(KEY_SPACE, 10, 14);
  int ticks = run(14);
  EXPECT_EQ(s.worm[0].x, 274);
  EXPECT_EQ(s.worm[0].y, 335);
  EXPECT_EQ(s.dir[0], 16);
  // run stops when the game ends and returns the ticks it played. From x 274 the 34th step west
  // reaches 2, past the limit of 4, so the total is 14 + 34 = 48.
  ticks += run(100 - 14);
  EXPECT_EQ(ticks, 48);
  EXPECT_EQ(s.ended, 1);
  EXPECT_EQ(s.worm[0].x, 2);
  EXPECT_EQ(s.worm[0].y, 335);
  EXPECT_EQ(s.worm[0].len, 10);
}

} // namespace
