// The game's random numbers against the C library's own, and a match that carries its own.
#include "play/random.h"
#include "play/rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

TEST(Draws, TheSequenceOfTheCLibrarysRandForEverySeed)
{
  // 0 is taken as 1 by both; the top half of the seeds is taken as a signed word.
  for (unsigned seed : {1u, 0u, 2u, 11u, 42u, 12345u, 2147483647u, 2147483648u, 4294967295u}) {
    std::srand(seed);
    draws mine(seed);
    for (int i = 0; i < 100000; i++) {
      const int want = std::rand();
      ASSERT_EQ(mine.next(), want) << "seed " << seed << ", number " << i;
    }
  }
}

bool same_game(const match &a, const match &b)
{
  return a.ended == b.ended && a.rng == b.rng &&
         std::memcmp(a.worm, b.worm, sizeof a.worm) == 0 &&
         std::memcmp(a.dir, b.dir, sizeof a.dir) == 0 &&
         std::memcmp(a.item, b.item, sizeof a.item) == 0 &&
         std::memcmp(a.trail, b.trail, sizeof a.trail) == 0;
}

TEST(Draws, AGameIsItsStartAndItsKeys)
{
  // Two matches from the same numbers, on the same keys, tick for tick: each draws from its own
  // copy, so a rule that drew from anywhere shared would part them at the start (the items'
  // places), at a meal or in a wobble.
  long meals = 0;
  for (unsigned seed = 1; seed <= 20; seed++) {
    std::mt19937 keys(seed);
    const draws from(seed);
    auto a = std::make_unique<match>(), b = std::make_unique<match>();
    events ev;
    start_match(*a, 2, 1 + int(seed % 5), from, ev);
    start_match(*b, 2, 1 + int(seed % 5), from, ev);
    ASSERT_TRUE(same_game(*a, *b)) << "seed " << seed << ", at the start";
    input in;
    for (int t = 0; t < 3000 && !a->ended; t++) {
      // Mostly straight on, so that the worms live long enough to eat.
      for (steering &s : in.worm)
        s = {keys() % 8 == 1, keys() % 8 == 2, false};
      ev.clear();
      tick(*a, in, ev);
      tick(*b, in, ev);
      for (const event &e : ev)
        meals += e.what == happened::ate;
      ASSERT_TRUE(same_game(*a, *b)) << "seed " << seed << ", tick " << t;
    }
  }
  EXPECT_GT(meals, 0) << "no game reached a meal, where an item is placed anew";
}

} // namespace
