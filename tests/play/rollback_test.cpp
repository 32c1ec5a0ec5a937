// Two sides of a network game, each with its own clock, joined by a pretend network that delays,
// jitters, reorders and loses datagrams, every message going through its bytes: both must
// settle the very same game, and it must be the game that its record plays back offline.
#include "play/rollback.h"
#include "tests/play/network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>

namespace {

// A side whose match goes wrong after a tick: a fault the checksums must find. Its scores go
// wrong, or (ends) its game ends there as the other side's does not.
struct faulty : rollback {
  long wrong_after;
  bool ends;
  faulty(match &m, int me, long after, bool end) : rollback(m, me), wrong_after(after), ends(end)
  {
  }
  void play(const input &in, bool again) override
  {
    rollback::play(in, again);
    if (played() < wrong_after)
      return;
    if (ends)
      live.ended = 2;
    else
      live.worm[0].score += 1;
  }
};

struct game_result {
  std::unique_ptr<match> m[2];
  std::unique_ptr<rollback> side[2];
  long ms = 0;
};

// Plays one game of speed 5 (a tick every 15 ms on each side) between the host (side 0) and the
// joiner, who starts when the host's start message would reach it.
game_result play_game(unsigned seed, const conditions &c, long wrong_after = -1,
                      long escape_at = -1, bool wrong_end = false)
{
  game_result g;
  const draws from(seed * 7919u);
  for (int i = 0; i < 2; i++) {
    g.m[i] = std::make_unique<match>();
    events ev;
    start_match(*g.m[i], 2, 5, from, ev);
    if (i == 1 && wrong_after >= 0)
      g.side[i] = std::make_unique<faulty>(*g.m[i], i, wrong_after, wrong_end);
    else
      g.side[i] = std::make_unique<rollback>(*g.m[i], i);
    g.side[i]->begin(from);
  }
  two_sides net(seed, c, {g.side[0].get(), g.m[0].get(), 0}, {g.side[1].get(), g.m[1].get(), 1},
                c.delay_ms, 7);
  net.players[seed % 2].escape_at = escape_at;
  g.ms = net.play();
  return g;
}

TEST(Rollback, BothSidesSettleTheGameThatItsRecordPlaysOffline)
{
  const conditions table[] = {
      {"no delay, no loss", 0, 0, 0.0, 10},
      {"30 ms with 10 ms jitter, 3 % lost", 30, 10, 0.03, 100},
      {"80 ms with 20 ms jitter, 5 % lost", 80, 20, 0.05, 100},
      {"150 ms with 60 ms jitter, 20 % lost", 150, 60, 0.20, 10},
  };
  for (const conditions &c : table) {
    long again = 0, most = 0, corrections = 0, ticks = 0, bytes = 0, ms = 0, mismatches = 0;
    for (int n = 0; n < c.games; n++) {
      const unsigned seed = unsigned(1000 + n);
      game_result g = play_game(seed, c);
      const rollback &a = *g.side[0], &b = *g.side[1];
      ASSERT_TRUE(a.over() && b.over()) << c.name << ", game " << n << ": not over after "
                                        << g.ms << " ms";
      mismatches += (a.mismatch() >= 0) + (b.mismatch() >= 0);
      EXPECT_EQ(a.end(), b.end()) << c.name << ", game " << n;
      const std::vector<std::uint8_t> ra = encode(a.record()), rb = encode(b.record());
      EXPECT_EQ(ra, rb) << c.name << ", game " << n << ": the two records differ";
      auto offline = std::make_unique<match>();
      EXPECT_EQ(play_back(a.record(), *offline), -1) << c.name << ", game " << n;
      EXPECT_EQ(checksum(*offline), checksum(*g.m[0])) << c.name << ", game " << n;
      EXPECT_EQ(checksum(*g.m[1]), checksum(*g.m[0])) << c.name << ", game " << n;
      again += a.again_total + b.again_total;
      corrections += a.corrections + b.corrections;
      most = std::max({most, a.again_most, b.again_most});
      ticks += a.end();
      bytes += long(ra.size());
      ms += g.ms;
    }
    EXPECT_EQ(mismatches, 0) << c.name;
    if (c.delay_ms > 0) {
      EXPECT_GT(corrections, 0) << c.name << ": no guess was ever wrong, nothing was tested";
    }
    std::printf("%s: %d games, %ld ticks, %ld corrections, %.1f ticks played again each, "
                "at most %ld\n",
                c.name, c.games, ticks, corrections,
                corrections ? double(again) / double(corrections) : 0.0, most);
  }
}

TEST(Rollback, EscapeOnOneSideEndsTheGameOnBothAtTheSameTick)
{
  const conditions c{"80 ms", 80, 20, 0.05, 1};
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    game_result g = play_game(seed, c, -1, 60);
    ASSERT_TRUE(g.side[0]->over() && g.side[1]->over()) << "seed " << seed;
    EXPECT_EQ(g.side[0]->end(), 61) << "seed " << seed;
    EXPECT_EQ(g.side[1]->end(), 61) << "seed " << seed;
    EXPECT_EQ(g.m[0]->ended, g.m[1]->ended);
  }
}

TEST(Rollback, AMatchThatGoesWrongIsFoundByTheChecksums)
{
  const conditions c{"30 ms", 30, 10, 0.03, 1};
  for (long wrong : {5L, 70L, 200L}) {
    game_result g = play_game(11, c, wrong);
    const long seen = std::max(g.side[0]->mismatch(), g.side[1]->mismatch());
    ASSERT_GE(seen, 0) << "a fault after tick " << wrong << " went unseen";
    // Found at the first checksum after the fault.
    EXPECT_EQ(seen, (wrong / mark_every + 1) * mark_every) << "fault after tick " << wrong;
    EXPECT_FALSE(g.side[0]->may_step() && g.side[1]->may_step());
  }
  // One side's game ends where the other's goes on: found by the next checksum of either.
  for (long wrong : {40L, 100L}) {
    game_result g = play_game(11, c, wrong, -1, true);
    const long seen = std::max(g.side[0]->mismatch(), g.side[1]->mismatch());
    ASSERT_GE(seen, 0) << "an end after tick " << wrong << " on one side only went unseen";
    EXPECT_LE(seen, (wrong / mark_every + 1) * mark_every) << "end after tick " << wrong;
  }
}

TEST(Rollback, ASideWaitsWhenTheOtherFallsTooFarBehind)
{
  auto m = std::make_unique<match>();
  events ev;
  start_match(*m, 2, 5, draws(3), ev);
  rollback r(*m, 0);
  r.begin(draws(3));
  long steps = 0;
  player p{std::mt19937(5)};
  while (r.may_step() && steps < 1000) {
    r.step(p.at(steps, *m, 0));
    r.catch_up();
    steps++;
  }
  EXPECT_EQ(steps, lead_limit) << "played on without the other side's keys";
  EXPECT_EQ(r.settled(), 0);
  // The other side's keys come in: it settles them and plays on.
  for (std::uint32_t t = 0; t < 10; t++)
    r.heard(t, 0);
  r.catch_up();
  EXPECT_EQ(r.settled(), 10);
  EXPECT_TRUE(r.may_step());
}

} // namespace
