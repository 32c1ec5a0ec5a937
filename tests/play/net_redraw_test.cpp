// A game over the network drawn on the screen: wrong guesses are drawn, then put back and drawn
// again. The screen must end exactly as the game's record alone draws it at one machine.
#include "platform/services/sound.h"
#include "platform/window/picture.h"
#include "platform/window/take_back.h"
#include "play/net_game.h"
#include "tests/play/network.h"
#include "tests/play/world.h"

#include <allegro.h>

#include <cstdio>
#include <memory>

namespace {

// One game over the pretend network at speed 5, from its start to its end: near, side
// seed % 2, draws on the screen; the other machine only plays its rules.
void play_drawn(state &s, unsigned seed, const conditions &c, drawn_rollback &near)
{
  auto other = std::make_unique<match>();
  events ev;
  start_match(*other, 2, 5, draws(1), ev);
  rollback far(*other, 1 - int(seed % 2));
  near.begin(draws(1));
  far.begin(draws(1));
  keep_under(true);
  two_sides net(seed, c, {&near, &s, int(seed % 2)}, {&far, other.get(), 1 - int(seed % 2)}, 40,
                1);
  net.play();
  keep_under(false);
  ASSERT_TRUE(near.over() && far.over()) << "seed " << seed;
}

TEST_F(play_test, AGameOverTheNetworkEndsOnTheScreenItsRecordDraws)
{
  const conditions c{"80 ms with 20 ms jitter, 5 % lost", 80, 20, 0.05, 1};
  long corrections = 0;
  BITMAP *shown = create_bitmap(screen->w, screen->h);
  for (unsigned seed = 1; seed <= 12; seed++) {
    start(2, 5);
    drawn_rollback near(s, int(seed % 2));
    play_drawn(s, seed, c, near);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(near.mismatch(), -1);
    corrections += near.corrections;
    blit(screen, shown, 0, 0, 0, 0, screen->w, screen->h);

    // The record alone, at one machine.
    const replay record = near.record();
    start(2, 5);
    for (const input &in : record.ticks)
      play_tick(s, in);
    long differ = 0;
    for (int y = 0; y < screen->h; y++)
      for (int x = 0; x < screen->w; x++)
        differ += getpixel(screen, x, y) != getpixel(shown, x, y);
    EXPECT_EQ(differ, 0) << "seed " << seed << ": " << record.ticks.size() << " ticks, "
                         << near.corrections << " corrections";
    release_game(s);
  }
  destroy_bitmap(shown);
  EXPECT_GT(corrections, 100) << "too few wrong guesses were drawn and put back to tell";
}

// Every eat of the game as it was settled is heard once, on time or late by its correction; a
// sound that a correction took back was heard once and is counted; one that would come more than
// a quarter of a second late is left out and counted. Nothing else is heard, and nothing twice.
TEST_F(play_test, EachEatIsHeardOnceWhateverTheCorrections)
{
  const struct {
    conditions c;
    bool some_too_late;
  } table[] = {
      {{"80 ms with 20 ms jitter, 5 % lost", 80, 20, 0.05, 1}, false},
      {{"400 ms each way", 400, 0, 0.0, 1}, true},
  };
  for (const auto &row : table) {
    SCOPED_TRACE(row.c.name);
    long taken_back = 0, too_late = 0, eats = 0;
    for (unsigned seed = 1; seed <= 24; seed++) {
      start(2, 5);
      drawn_rollback near(s, int(seed % 2));
      sounds_heard.clear();
      play_drawn(s, seed, row.c, near);
      ASSERT_FALSE(HasFatalFailure());
      const long over_net = long(sounds_heard.size());
      release_game(s);

      // The eats of the game as it was settled: its record played at one machine.
      const replay record = near.record();
      start(2, 5);
      sounds_heard.clear();
      for (const input &in : record.ticks)
        play_tick(s, in);
      const long alone = long(sounds_heard.size());
      release_game(s);

      // An eat is the same eat, however the correction moved the worm that made it, when the
      // same worm takes the same item at the same tick: its sound may be panned otherwise.
      EXPECT_EQ(over_net, alone - near.sounds_too_late() + near.sounds_taken_back())
          << "seed " << seed << ": " << alone << " eats in the game, " << near.sounds_too_late()
          << " too late, " << near.sounds_taken_back() << " taken back";
      taken_back += near.sounds_taken_back();
      too_late += near.sounds_too_late();
      eats += alone;
    }
    EXPECT_GT(eats, 20) << "too few eats to tell";
    EXPECT_GT(taken_back, 0) << "no sound was taken back: the corrections were too few to tell";
    EXPECT_EQ(too_late > 0, row.some_too_late) << too_late << " sounds too late";
    std::printf("%s: %ld eats, %ld sounds taken back, %ld too late\n", row.c.name, eats,
                taken_back, too_late);
  }
}

} // namespace
