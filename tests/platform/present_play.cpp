// A played game for the presenter's test: the game's record stays out of the screens' headers.
#include "platform/window/present.h"
#include "play/game.h"
#include "tests/support/harness.h"

#include <memory>

namespace {

// Whether worm i would leave the field, less a margin, within a few steps going straight on.
bool wall_ahead(const state &s, int i)
{
  const entity &w = s.worm[i];
  const int x = w.x + 14 * w.dx, y = w.y + 14 * w.dy;
  return x < 30 || y < 30 || x > field_w - 30 || y > field_h - 30;
}

} // namespace

// A two-player game at speed 5 in which each worm turns away from the walls (player 1 to the
// left, player 2 to the right, now and then faster), first through an apple and a skull, until
// it ends or has run for long enough.
void two_players()
{
  auto s = std::make_unique<state>();
  setup_game(*s, 2, 5, false);
  // An apple and a skull straight ahead of player 1: a meal redraws the whole worm.
  s->item[0].x = 297, s->item[0].y = 380;
  s->item[3].x = 297, s->item[3].y = 250;
  draw_items(*s, s->item);
  present();
  for (int t = 0; t < 600 && !s->ended; t++) {
    release_all();
    key[KEY_LEFT] = wall_ahead(*s, 0) || t == 3;
    key[KEY_D] = wall_ahead(*s, 1) || t < 6;
    key[KEY_SPACE] = t % 50 < 10;
    game_tick(*s);
    present();
  }
  release_all();
  if (!s->ended)
    key[KEY_ESC] = 1, game_tick(*s), present();
  release_all();
  finish_game(*s);
}
