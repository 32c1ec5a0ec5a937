// A game over the network drawn on the screen: wrong guesses are drawn, then put back and drawn
// again. The screen must end exactly as the game's record alone draws it at one machine.
#include "platform/picture.h"
#include "platform/take_back.h"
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
    rollback *sides[2] = {&near, &far};
    match *matches[2] = {&s, other.get()};
    near.begin(draws(1));
    far.begin(draws(1));
    pipe_to pipes[2];
    player players[2] = {{std::mt19937(seed * 2 + 1)}, {std::mt19937(seed * 2 + 2)}};
    for (int i = 0; i < 2; i++) {
      pipes[i].rnd.seed(seed * 31 + unsigned(i));
      pipes[i].c = &c;
    }
    keep_under(true);
    for (long now = 0; now < 200000 && !(near.over() && far.over()); now++) {
      for (int i = 0; i < 2; i++) {
        if ((now - 40 * i) % 15 != 0 || now < 40 * i)
          continue;
        rollback &r = *sides[i];
        for (const message &m : pipes[i].arrived(now))
          r.take(m);
        r.catch_up();
        if (r.may_step())
          r.step(players[i].at(r.played(), *matches[i], i == 0 ? int(seed % 2) : 1 - int(seed % 2)));
        pipes[1 - i].send(now, r.keys_message(1));
      }
    }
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
