// The sync test of the drawn rollback: every tick of a steered game drawn first on a wrong guess
// of the other worm's keys, then put back and drawn again, 1 to lead_limit ticks deep, when they
// come. After every tick the match, the drawer's memory and the screen's pixels must be the
// straight run's.
#include "platform/window/take_back.h"
#include "play/net_game.h"
#include "tests/play/sync.h"
#include "tests/play/world.h"

#include <allegro.h>

#include <cstring>
#include <vector>

namespace {

// FNV-1a over the screen's pixels, eight bytes at a time.
std::uint64_t screen_sum()
{
  std::uint64_t h = 14695981039346656037ull;
  const std::size_t row = std::size_t(screen->w) * std::size_t(bitmap_color_depth(screen) / 8);
  for (int y = 0; y < screen->h; y++)
    for (std::size_t x = 0; x + 8 <= row; x += 8) {
      std::uint64_t w;
      std::memcpy(&w, screen->line[y] + x, 8);
      h = (h ^ w) * 1099511628211ull;
    }
  return h;
}

TEST_F(play_test, EveryTickDrawnAgainLeavesTheScreenOfTheStraightRun)
{
  const steered_game g = steer_game(draws(1), 14);
  expect_whole_game(g);
  // The straight run, which start() begins from the game's numbers.
  start(2, 5);
  std::vector<screen_memory> memory;
  std::vector<std::uint64_t> pixels;
  for (long t = 0; t < g.ticks(); t++) {
    play_tick(s, g.at(t));
    memory.push_back(s.known);
    pixels.push_back(screen_sum());
  }
  release_game(s);

  for (const late_by &row : late_rows) {
    start(2, 5);
    differences match_differs, memory_differs, pixels_differ;
    watched<drawn_rollback> r(s, row.me);
    r.check = [&](long t) {
      match_differs.after(t - 1, checksum(s) != g.sums[t - 1]);
      memory_differs.after(t - 1, !(s.known == memory[t - 1]));
      pixels_differ.after(t - 1, screen_sum() != pixels[t - 1]);
    };
    r.begin(g.from);
    keep_under(true);
    play_late(r, g, row);
    r.check(g.ticks()); // and after the last tick
    keep_under(false);

    expect_settled(r, g, row);
    for (const auto &[what, d] : {std::pair{"the match", match_differs},
                                  {"the drawer's memory", memory_differs},
                                  {"the screen", pixels_differ}})
      EXPECT_EQ(d.count, 0) << row.name << ": " << what << " differs from the straight run's "
                            << "after " << d;
    release_game(s);
  }
}

} // namespace
