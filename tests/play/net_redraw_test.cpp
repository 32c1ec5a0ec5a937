// A game over the network drawn on the screen: wrong guesses are drawn, then put back and drawn
// again. The screen must end exactly as the game's record alone draws it at one machine.
#include "platform/window/picture.h"
#include "platform/window/take_back.h"
#include "play/net_game.h"
#include "tests/play/network.h"
#include "tests/play/world.h"

#include <allegro.h>

#include <memory>

namespace {

TEST_F(play_test, AGameOverTheNetworkEndsOnTheScreenItsRecordDraws)
{
  const conditions c{"80 ms with 20 ms jitter, 5 % lost", 80, 20, 0.05, 1};
  long corrections = 0;
  BITMAP *shown = create_bitmap(screen->w, screen->h);
  for (unsigned seed = 1; seed <= 12; seed++) {
    // Side 0 draws on the screen; side 1, the other machine, only plays its rules.
    start(2, 5);
    auto other = std::make_unique<match>();
    events ev;
    start_match(*other, 2, 5, draws(1), ev);
    drawn_rollback near(s, int(seed % 2));
    rollback far(*other, 1 - int(seed % 2));
    near.begin(draws(1));
    far.begin(draws(1));
    keep_under(true);
    two_sides net(seed, c, {&near, &s, int(seed % 2)}, {&far, other.get(), 1 - int(seed % 2)},
                  40, 1);
    net.play();
    keep_under(false);
    ASSERT_TRUE(near.over() && far.over()) << "seed " << seed;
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

} // namespace
