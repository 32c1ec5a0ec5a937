// Recorded games: played from random keys, written, read back and played again.
#include "play/replay.h"
#include "tests/play/resealed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

// A whole game from random keys, as it was recorded; the match as it ended in m.
replay random_game(unsigned seed, match &m)
{
  std::mt19937 keys(seed);
  const draws from(seed * 7919u);
  events ev;
  start_match(m, 1 + int(seed % 2), 1 + int(seed % 5), from, ev);
  recorder rec;
  rec.begin(m, from);
  for (int t = 0; t < 2000 && !m.ended; t++) {
    input in;
    // Up from the gate to the middle, then mostly circling to the left, which keeps a worm off
    // the walls for long, now and then straightening out or turning fast.
    for (steering &s : in.worm) {
      const unsigned k = keys() % 12;
      s = t < 25 ? steering{} : steering{k > 1, k == 0, k == 11};
    }
    in.escape = seed % 9 == 0 && t == 300;
    ev.clear();
    tick(m, in, ev);
    rec.add(in, m);
  }
  return rec.game;
}

TEST(Replay, ACorpusOfGamesPlaysBackBitForBit)
{
  long ticks = 0;
  for (unsigned seed = 1; seed <= 40; seed++) {
    auto played = std::make_unique<match>(), again = std::make_unique<match>();
    const replay r = random_game(seed, *played);
    const std::vector<std::uint8_t> bytes = encode(r);
    replay read;
    std::string why;
    ASSERT_TRUE(decode(bytes, read, why)) << "seed " << seed << ": " << why;
    EXPECT_EQ(encode(read), bytes) << "seed " << seed << ": read and written again, it changed";
    EXPECT_EQ(play_back(read, *again), -1) << "seed " << seed;
    EXPECT_EQ(checksum(*again), checksum(*played)) << "seed " << seed;
    ticks += long(r.ticks.size());
  }
  EXPECT_GT(ticks, 40L * mark_every) << "the games were too short to have checksums on the way";
}

TEST(Replay, AChangedKeyIsFoundAtTheNextChecksum)
{
  auto m = std::make_unique<match>();
  replay r;
  for (unsigned seed = 1; seed <= 40 && r.ticks.size() <= std::size_t(3 * mark_every); seed++)
    r = random_game(seed, *m);
  ASSERT_GT(r.ticks.size(), std::size_t(3 * mark_every)) << "no game lasted long enough";
  // Worm 1 turns where it went straight on: the match differs from that tick on.
  const std::size_t at = mark_every + 10;
  r.ticks[at].worm[0] = {!r.ticks[at].worm[0].left, false, true};
  const long found = play_back(r, *m);
  EXPECT_GE(found, long(at));
  EXPECT_LT(found, long(2 * mark_every));
}

TEST(Replay, AnythingButAWholeReplayIsRefusedWithItsReason)
{
  auto m = std::make_unique<match>();
  const replay r = random_game(2, *m);
  const std::vector<std::uint8_t> good = encode(r);
  auto with = [&](std::size_t at, std::uint8_t v) {
    std::vector<std::uint8_t> b = good;
    b[at] = v;
    return resealed(b);
  };
  const std::size_t ticks_at = 8 + 2 + 2 + 33 * 4 + 4; // the first tick's byte
  struct {
    const char *what;
    std::vector<std::uint8_t> bytes;
    const char *says;
  } cases[] = {
      {"nothing", {}, "not a recorded game"},
      {"another file", std::vector<std::uint8_t>(100, 'x'), "not a recorded game"},
      {"a byte changed", [&] { auto b = good; b[ticks_at] ^= 0x10; return b; }(), "damaged"},
      {"the end cut off", std::vector<std::uint8_t>(good.begin(), good.end() - 20), "damaged"},
      {"format 2", with(8, 2), "another format (2, this game reads 1)"},
      {"three players", with(10, 3), "players or speed"},
      {"speed 0", with(11, 0), "players or speed"},
      {"its places not 3 apart", with(12 + 31 * 4, 7), "not a state"},
      {"a key of bit 7", with(ticks_at, 0x80), "tick 0 holds a key"},
      {"more ticks than it holds", with(ticks_at - 2, 0x7f), "cut short in its ticks"},
  };
  for (const auto &c : cases) {
    replay got;
    std::string why;
    EXPECT_FALSE(decode(c.bytes, got, why)) << c.what;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": said " << why;
  }
  // Cut short anywhere: refused, never read past its end.
  for (std::size_t n = 0; n < good.size(); n += 7) {
    replay got;
    std::string why;
    EXPECT_FALSE(decode(resealed(std::vector<std::uint8_t>(good.begin(), good.begin() + n)),
                        got, why))
        << "cut to " << n << " bytes";
  }
}

} // namespace
