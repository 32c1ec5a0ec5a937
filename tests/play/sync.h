// The sync test of the rollback, at one machine: a game's keys played straight through once, and
// again by a rollback that hears the other worm's keys some ticks late, so that every tick is
// first played on a wrong guess and played again when its keys come. Whatever a rollback fails to
// put back shows as a tick whose match (or drawing) differs from the straight run's.
//
// The keys come from two steering players that seek the items and now and then a gate, and the
// other worm's keys never stand as they stood the tick before: the rollback guesses that they do.
#pragma once

#include "play/replay.h"
#include "play/rollback.h"
#include "play/rules.h"
#include "play/wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

// How late the other worm's keys come, in ticks, and which worm the rollback's side plays.
struct late_by {
  const char *name;
  int ticks;
  int me;
};
inline constexpr late_by late_rows[] = {
    {"a tick late, at the host", 1, 0},
    {"two ticks late, at the joiner", 2, 1},
    {"seven ticks late, at the host", 7, 0},
    {"eight ticks late, at the joiner", 8, 1},
    {"as late as a side may play ahead", lead_limit, 0},
};

// Keys of the same effect as want, spelled otherwise than before where want is spelled as
// before: straight on has four spellings (no turn, fast alone, both turns, both turns fast), and
// a turn held goes one notch and two in turns.
inline std::uint8_t unlike(std::uint8_t want, std::uint8_t before)
{
  if (want != before)
    return want;
  const std::uint8_t both = left_bit | right_bit;
  const std::uint8_t turn = want & both;
  if (turn == 0 || turn == both) {
    const std::uint8_t straight[] = {0, fast_bit, both, both | fast_bit};
    return straight[(std::find(straight, straight + 4, want) - straight + 1) % 4];
  }
  return want ^ fast_bit;
}

// One worm's player: it heads for an item, or for the gate of the wall ahead, a new goal once it
// has the old; it goes straight on for its first ticks, out of its gate, and through a gate,
// and turns for the middle when a wall is near.
struct seeker {
  std::mt19937 rnd;
  int goal = -1; // an item, or item_count: the gate
  long since = 0;  // the tick it was chosen
  std::int32_t item_x = 0, gate_y = 0, last_y = 0;

  std::uint8_t at(long t, const match &m, int i)
  {
    const entity &w = m.worm[i];
    const point v = velocity(m.dir[i]);
    const bool passed = t > 0 && std::abs(w.y - last_y) > 100;
    last_y = w.y;
    if (goal < 0) {
      goal = i == 0 ? item_count : int(rnd() % item_count);
    } else if (t - since > 150 || (goal == item_count ? passed : m.item[goal].x != item_x)) {
      goal = goal < item_count && rnd() % 3 == 0 ? item_count : int(rnd() % item_count);
      since = t;
    }
    if (goal == item_count && gate_y == 0)
      gate_y = v.y < 0 || (v.y == 0 && w.y < 217) ? -40 : 480;
    if (goal < item_count)
      gate_y = 0, item_x = m.item[goal].x;
    const bool at_gate = goal == item_count && std::abs(w.x - 297) < 15;
    if (t < 12 || (at_gate && (w.y < 60 || w.y > 370)))
      return 0;

    long tx = goal == item_count ? 297 : m.item[goal].x;
    long ty = goal == item_count ? gate_y : m.item[goal].y;
    const long ax = w.x + 6 * v.x, ay = w.y + 6 * v.y;
    if ((ax < 30 || ax > 564 || ay < 30 || ay > 404) && !at_gate)
      tx = 297, ty = 217;
    const long wx = tx - w.x, wy = ty - w.y;
    const long across = long(v.x) * wy - long(v.y) * wx, along = long(v.x) * wx + long(v.y) * wy;
    if (along > 0 && std::labs(across) * 5 <= along)
      return 0;
    const std::uint8_t turn = across < 0 ? left_bit : right_bit;
    return std::uint8_t(turn | (along < 0 || std::labs(across) > along ? fast_bit : 0));
  }
};

// A two-player game at speed 5 played straight through, to its end: each worm's keys a tick
// (as a side sends them), the match's checksum after each tick, its record, and what it got up
// to.
struct steered_game {
  draws from;
  std::vector<std::uint8_t> keys[2];
  std::vector<std::uint64_t> sums;
  replay record;
  long meals = 0, spirals = 0, gates = 0, wobbling = 0;
  int ended = 0;

  long ticks() const { return long(sums.size()); }
  input at(long t) const
  {
    input in;
    for (int i = 0; i < 2; i++)
      in.worm[i] = steering_of(keys[i][t]);
    return in;
  }
};

inline steered_game steer_game(const draws &from, unsigned seed)
{
  steered_game g;
  g.from = from;
  auto m = std::make_unique<match>();
  events ev;
  start_match(*m, 2, 5, from, ev);
  recorder rec;
  rec.begin(*m, from);
  seeker players[2] = {{std::mt19937(seed * 2 + 1)}, {std::mt19937(seed * 2 + 2)}};
  for (long t = 0; t < 5000 && !m->ended; t++) {
    for (int i = 0; i < 2; i++)
      g.keys[i].push_back(unlike(players[i].at(t, *m, i), t ? g.keys[i].back() : 0));
    const std::int32_t was[2] = {m->worm[0].y, m->worm[1].y};
    ev.clear();
    tick(*m, g.at(t), ev);
    rec.add(g.at(t), *m);
    g.sums.push_back(checksum(*m));
    for (const event &e : ev)
      if (e.what == happened::ate)
        g.meals++, g.spirals += e.kind == spiral;
    for (int i = 0; i < 2; i++)
      g.gates += std::abs(m->worm[i].y - was[i]) > 100, g.wobbling += m->worm[i].wobble > 0;
  }
  g.record = rec.game;
  g.ended = m->ended;
  return g;
}

// That the game got up to what the rollback must put back: meals, wobbling, gates, and an end
// that is no Escape (no key of the game holds it).
inline void expect_whole_game(const steered_game &g)
{
  ASSERT_NE(g.ended, 0) << "the game did not end in " << g.ticks() << " ticks";
  EXPECT_GT(g.meals, 0);
  EXPECT_GT(g.spirals, 0);
  EXPECT_GT(g.wobbling, 0);
  EXPECT_GT(g.gates, 0);
  std::printf("%ld ticks, %ld meals (%ld spirals), %ld wobbling steps, %ld gate passes, "
              "ended by player %d\n",
              g.ticks(), g.meals, g.spirals, g.wobbling, g.gates, g.ended);
}

// A rollback that hands every tick t to check when it keeps the match before t and every key of
// the ticks before t has been heard: then the match, and all that the rollback keeps with it,
// must stand as the straight run left them after tick t - 1.
template <class rolling> struct watched : rolling {
  long heard_ticks = 0; // the other worm's ticks heard
  std::function<void(long)> check;
  std::vector<bool> checked;

  using rolling::rolling;
  void keep(long t) override
  {
    if (t > 0 && t <= heard_ticks) {
      check(t);
      if (std::size_t(t) >= checked.size())
        checked.resize(t + 1);
      checked[t] = true;
    }
    rolling::keep(t);
  }
  // The first tick in 1..last that was never checked, or 0.
  long unchecked(long last) const
  {
    for (long t = 1; t <= last; t++)
      if (std::size_t(t) >= checked.size() || !checked[t])
        return t;
    return 0;
  }
};

// The ticks after which something differed from the straight run: how many, and the first.
struct differences {
  long count = 0, first = -1;
  void after(long t, bool differs)
  {
    if (differs && !count++)
      first = t;
  }
};

inline std::ostream &operator<<(std::ostream &o, const differences &d)
{
  return o << d.count << " ticks, the first " << d.first;
}

// Plays g on r, which plays worm row.me: its own keys at once, the other worm's heard row.ticks
// ticks late (once r has played that many past them, or at once while r may not play on because
// a guess ended the game), until the game is over.
template <class rolling>
void play_late(watched<rolling> &r, const steered_game &g, const late_by &row)
{
  const long n = g.ticks();
  long &heard = r.heard_ticks;
  for (long turn = 0; !r.over() && turn < (row.ticks + 2) * n + 100; turn++) {
    if (heard < n && (heard + row.ticks <= r.played() || !r.may_step())) {
      r.heard(std::uint32_t(heard), g.keys[1 - row.me][heard]);
      heard++;
    }
    r.catch_up();
    if (r.may_step())
      r.step(r.played() < n ? g.keys[row.me][r.played()] : 0);
  }
}

// That r, after play_late, settled g's very game, every tick of it checked and every tick played
// again, as deep as row says.
template <class rolling>
void expect_settled(const watched<rolling> &r, const steered_game &g, const late_by &row)
{
  ASSERT_TRUE(r.over()) << row.name << ": not over after " << r.played() << " ticks";
  EXPECT_EQ(r.end(), g.ticks()) << row.name;
  EXPECT_EQ(encode(r.record()), encode(g.record)) << row.name << ": the records differ";
  EXPECT_EQ(r.unchecked(g.ticks() - 1), 0) << row.name << ": a tick that was never checked";
  EXPECT_EQ(r.corrections, g.ticks()) << row.name << ": a tick not played on a wrong guess";
  EXPECT_EQ(r.again_most, row.ticks) << row.name;
  std::printf("%s: %ld ticks played again\n", row.name, r.again_total);
}
