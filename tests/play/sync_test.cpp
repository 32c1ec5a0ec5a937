// The sync test of the rules' rollback: every tick of a steered game played first on a wrong
// guess of the other worm's keys and again, 1 to lead_limit ticks deep, when they come; after
// every tick the match must be the straight run's, and the game settled must be its record.
#include "tests/play/sync.h"

#include <gtest/gtest.h>

namespace {

TEST(RollbackSync, EveryTickPlayedAgainLeavesTheMatchOfTheStraightRun)
{
  const steered_game g = steer_game(draws(1), 14);
  expect_whole_game(g);
  for (const late_by &row : late_rows) {
    auto m = std::make_unique<match>();
    events ev;
    start_match(*m, 2, 5, g.from, ev);
    differences match_differs;
    watched<rollback> r(*m, row.me);
    r.check = [&](long t) { match_differs.after(t - 1, checksum(*m) != g.sums[t - 1]); };
    r.begin(g.from);
    play_late(r, g, row);
    r.check(g.ticks()); // and after the last tick

    expect_settled(r, g, row);
    EXPECT_EQ(match_differs.count, 0)
        << row.name << ": the match differs from the straight run's after " << match_differs;
  }
}

} // namespace
