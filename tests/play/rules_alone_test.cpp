// Whole games of the rules alone: this program is linked with no game library, so nothing here
// can draw, sound or read a key. Each game is played from random keys, and after every tick a
// referee reads the tick's events against what the tick did to the record: that they come in
// the order of a tick, and that each says what the state shows.
#include "play/rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

bool same(point a, point b) { return a.x == b.x && a.y == b.y; }

bool near(point a, point b, int reach)
{
  return std::abs(a.x - b.x) <= reach && std::abs(a.y - b.y) <= reach;
}

std::string where(point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// What the games got up to, so that the test can tell they covered what it means to check.
struct tally {
  long ticks = 0, meals = 0, gates = 0, wobbling = 0, crashes = 0, escapes = 0;
};

// Reads one tick's events against the record before and after it; an empty string when they
// agree, else what went wrong.
std::string referee(const match &before, const match &after, const input &in, const events &ev,
                    tally &saw)
{
  std::size_t p = 0;
  auto next = [&](happened what) { return p < ev.size() && ev[p].what == what; };
  auto fail = [&](const std::string &why) { return "event " + std::to_string(p) + ": " + why; };

  int last_end = before.ended;
  if (in.escape) {
    if (!next(happened::ended) || ev[p].value != 1)
      return fail("Escape did not end the game first");
    last_end = 1;
    p++;
  }

  // The items' places as the events tell them, from the record before the tick on.
  point places[item_count];
  for (int k = 0; k < item_count; k++)
    places[k] = {before.item[k].x, before.item[k].y};

  for (int i = 0; i < after.players; i++) {
    const entity &was = before.worm[i], &now = after.worm[i];
    const point *ring = after.trail[i];
    const auto who = [&](const event &e) { return e.who == i; };

    if (!next(happened::left) || !who(ev[p]) || !same(ev[p].at, before.trail[i][before.slot[i]]))
      return fail("the point leaving is not the one the head overwrites");
    p++;
    int tail = before.slot[i] + 1 == was.len ? 0 : before.slot[i] + 1;
    if (!next(happened::mended) || !who(ev[p]) || !same(ev[p].at, before.trail[i][tail]))
      return fail("the tail mended is not the point after the overwritten one");
    p++;
    if (!next(happened::moved) || !who(ev[p]) || ev[p].value != now.sprite)
      return fail("no move of worm " + std::to_string(i + 1));
    const point moved = ev[p].at;
    p++;
    if (!same(moved, {was.x + now.dx, was.y + now.dy}))
      return fail("the move is not one step of the worm's new direction");
    point head{now.x, now.y};
    bool gate = !same(head, moved);
    if (gate &&
        !(head.x == moved.x && ((moved.y <= 3 && head.y == 430) || (moved.y > 430 && head.y == 4))))
      return fail("the head jumped from " + where(moved) + " to " + where(head));
    saw.gates += gate;

    int score = 0, growth = 0, wobble = 0, n_ate = 0;
    bool eaten[item_count] = {};
    bool ended_here = false;
    while (next(happened::ended) || next(happened::ate)) {
      if (next(happened::ended)) {
        if (ev[p].value != i + 1)
          return fail("worm " + std::to_string(i + 1) + "'s step ended the game for another");
        ended_here = true;
        last_end = ev[p].value;
        p++;
        continue;
      }
      const event &e = ev[p++];
      const entity &it = after.item[e.item];
      if (!who(e) || e.kind != it.dx || !same(e.at, places[e.item]) || eaten[e.item])
        return fail("a meal of an item that was not there");
      if (!near(e.at, head, 19) || e.value != head.x)
        return fail("a meal out of the head's reach at " + where(head));
      eaten[e.item] = true;
      n_ate++, score += it.score, growth += it.len, wobble += it.wobble;
      // The trail shows again, oldest point first, as the record keeps it from now on.
      for (int k = 0; k < was.len; k++, p++)
        if (!next(happened::retraced) || !who(ev[p]) || !same(ev[p].at, ring[k]))
          return fail("point " + std::to_string(k) + " of the trail is not shown again");
    }
    for (int k = 0; k < item_count; k++)
      if (!eaten[k] && near(places[k], head, 19))
        return fail("item " + std::to_string(k) + " at the head " + where(head) + " was not eaten");

    for (int k = 0; k < item_count; k++, p++) {
      if (!next(happened::lies) || ev[p].item != k)
        return fail("the items' places are not all told, in order");
      const entity &it = after.item[k];
      if (!eaten[k] && !same(ev[p].at, places[k]))
        return fail("item " + std::to_string(k) + " moved without a meal");
      if (ev[p].at.x < 20 || ev[p].at.x > 573 || ev[p].at.y < 20 || ev[p].at.y > 413 ||
          ev[p].value != it.sprite)
        return fail("item " + std::to_string(k) + " lies off the field at " + where(ev[p].at));
      places[k] = ev[p].at;
    }

    if (now.score != was.score + score || after.maxlen[i] != before.maxlen[i] + growth)
      return fail("the score or the growth is not that of the meals told");
    if (now.wobble != was.wobble - (was.wobble > 0) + wobble)
      return fail("the wobble is not the old one less a tick plus the meals'");
    saw.wobbling += was.wobble > 0;
    saw.meals += n_ate;
    if (n_ate) {
      if (!next(happened::scored) || !who(ev[p]) || ev[p].value != now.score)
        return fail("a meal without the new score");
      p++;
    }
    int grown = was.len < after.maxlen[i] ? was.len + 1 : was.len;
    if (!next(happened::stepped) || !who(ev[p]) || ev[p].value != now.len || now.len != grown)
      return fail("the step's end does not tell the worm's length");
    p++;
    int h = after.slot[i] == 0 ? now.len - 1 : after.slot[i] - 1;
    if (!same(ring[h], moved))
      return fail("the trail's newest point is not the move");

    // The end on this worm's account, seen from the state alone. The trails are those of the
    // moment of the check: the worms before this one have stepped, the ones after it not yet,
    // and this one's meals only reorder its points.
    bool out = head.x < 4 || head.x > 590 || head.y < 4 || head.y > 430;
    bool touched = false;
    for (int j = 0; j < after.players; j++) {
      const point *trail = j > i ? before.trail[j] : after.trail[j];
      int n = j > i ? before.worm[j].len : j == i ? was.len : after.worm[j].len;
      for (int k = 0; k < n; k++)
        touched |= !(j == i && k == h) && near(trail[k], head, 4);
    }
    if (ended_here != (out || touched || after.maxlen[i] > longest))
      return fail("worm " + std::to_string(i + 1) +
                  (ended_here ? " ended the game at " : " went on at ") + where(head));
    saw.crashes += ended_here;
  }
  if (p != ev.size())
    return fail("more events than a tick makes");
  if (after.ended != last_end)
    return fail("the game's end is not the last one told");
  return "";
}

// One worm alone on the field, placed by hand: its trail's points off the field, the items in
// the top right corner, away from its step.
std::unique_ptr<match> lone_worm(int x, int y, int d)
{
  auto m = std::make_unique<match>();
  m->players = 1;
  point v = velocity(d);
  m->worm[0] = {x, y, v.x, v.y, 1, 0, 102, 0};
  m->dir[0] = d;
  m->maxlen[0] = 10;
  for (point &p : m->trail[0])
    p = {offfield, offfield};
  for (entity &it : m->item)
    it = {560, 40, apple, 0, 5, 8, 122, 0};
  return m;
}

// The referee above reads the tail and the edges by the rules' own sums; these are the numbers.
TEST(RulesAlone, TheTailShownAgainIsThePointAfterTheOneOverwritten)
{
  struct {
    int slot, len;
    point left, mended;
  } cases[] = {
      {0, 1, {100, 300}, {100, 300}}, // a worm of one point: it is its own tail
      {0, 2, {100, 300}, {108, 300}}, {3, 10, {124, 300}, {132, 300}},
      {8, 10, {164, 300}, {172, 300}}, {9, 10, {172, 300}, {100, 300}}, // the last slot: back to 0
      {4, 5, {132, 300}, {100, 300}}, {9, 12, {172, 300}, {180, 300}},
  };
  for (const auto &c : cases) {
    auto m = lone_worm(500, 100, 0);
    m->worm[0].len = c.len;
    m->slot[0] = c.slot;
    for (int k = 0; k < c.len; k++)
      m->trail[0][k] = {100 + 8 * k, 300};
    events ev;
    tick(*m, input{}, ev);
    std::string what = "slot " + std::to_string(c.slot) + " of " + std::to_string(c.len);
    ASSERT_GE(ev.size(), 2u) << what;
    EXPECT_TRUE(ev[0].what == happened::left && same(ev[0].at, c.left))
        << what << ": left " << where(ev[0].at);
    EXPECT_TRUE(ev[1].what == happened::mended && same(ev[1].at, c.mended))
        << what << ": mended " << where(ev[1].at);
  }
}

TEST(RulesAlone, TheFieldEndsAtItsEdgesAndOpensAtItsGates)
{
  struct {
    int x, y, d;    // the worm before its step: east 0, up 8, west 16, down 24
    point head;     // where the step puts its head
    int ended;
  } cases[] = {
      {12, 200, 16, {4, 200}, 0},    {11, 200, 16, {3, 200}, 1},
      {582, 200, 0, {590, 200}, 0},  {583, 200, 0, {591, 200}, 1},
      {100, 12, 8, {100, 4}, 0},     {100, 11, 8, {100, 3}, 1},
      {100, 422, 24, {100, 430}, 0}, {100, 423, 24, {100, 431}, 1},
      // The gates: x from 278 to 316 in the top and bottom walls lead to the other side.
      {278, 11, 8, {278, 430}, 0},   {316, 11, 8, {316, 430}, 0},
      {277, 11, 8, {277, 3}, 1},     {317, 11, 8, {317, 3}, 1},
      {297, 12, 8, {297, 4}, 0},     {297, 423, 24, {297, 4}, 0},
      {278, 426, 24, {278, 4}, 0},   {317, 426, 24, {317, 434}, 1},
  };
  for (const auto &c : cases) {
    auto m = lone_worm(c.x, c.y, c.d);
    events ev;
    tick(*m, input{}, ev);
    std::string what = "from " + where({c.x, c.y}) + " direction " + std::to_string(c.d);
    EXPECT_TRUE(same({m->worm[0].x, m->worm[0].y}, c.head))
        << what << ": the head is at " << where({m->worm[0].x, m->worm[0].y});
    EXPECT_EQ(m->ended, c.ended) << what;
  }
}

// How the keys go: a worm holds a turn (or none) for a while, now and then the fast key with it.
steering random_keys(std::mt19937 &rng, steering was)
{
  if (rng() % 8 != 0)
    return was;
  int turn = int(rng() % 3);
  return {turn == 1, turn == 2, rng() % 3 == 0};
}

TEST(RulesAlone, WholeGamesTellWhatTheyDo)
{
  tally saw[2];
  for (unsigned seed = 1; seed <= 200; seed++) {
    const int players = 1 + int(seed % 2);
    std::mt19937 rng(seed);
    auto m = std::make_unique<match>();
    auto before = std::make_unique<match>();
    events ev;
    start_match(*m, players, 1 + int(seed % 5), draws(seed), ev);
    ASSERT_EQ(ev.size(), std::size_t(item_count)) << "seed " << seed;
    for (int k = 0; k < item_count; k++)
      ASSERT_TRUE(ev[k].what == happened::lies && ev[k].item == k &&
                  same(ev[k].at, {m->item[k].x, m->item[k].y}))
          << "seed " << seed << ": the start does not tell where item " << k << " lies";

    // Some games are ended by Escape, after a few hundred ticks at the most.
    const int escape_at = seed % 7 == 0 ? int(rng() % 120) : -1;
    input in;
    for (int t = 0; t < 3000 && !m->ended; t++) {
      for (int i = 0; i < players; i++)
        in.worm[i] = random_keys(rng, in.worm[i]);
      in.escape = t == escape_at;
      *before = *m;
      ev.clear();
      tick(*m, in, ev);
      tally &mine = saw[players - 1];
      mine.ticks++;
      mine.escapes += in.escape;
      std::string err = referee(*before, *m, in, ev, mine);
      ASSERT_EQ(err, "") << "seed " << seed << ", " << players << " players, tick " << t;
    }
    EXPECT_NE(m->ended, 0) << "seed " << seed << ": the game did not end";
  }
  for (int p = 0; p < 2; p++) {
    // The random games must have reached what the referee is there to read.
    const tally &v = saw[p];
    std::string who = std::to_string(p + 1) + " players";
    EXPECT_GT(v.meals, 0) << who;
    EXPECT_GT(v.gates, 0) << who;
    EXPECT_GT(v.wobbling, 0) << who;
    EXPECT_GT(v.crashes, 0) << who;
    EXPECT_GT(v.escapes, 0) << who;
    std::printf(
        "%s: %ld ticks, %ld meals, %ld gate passes, %ld wobbling steps, %ld crashes, %ld escapes\n",
        who.c_str(), v.ticks, v.meals, v.gates, v.wobbling, v.crashes, v.escapes);
  }
}

} // namespace
