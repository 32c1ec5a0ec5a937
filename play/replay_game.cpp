// A recorded game played back, tick by tick, on the keys it was played with.
#include "play/replay_game.h"

#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/present.h"
#include "play/game.h"
#include "play/replay.h"

#include <memory>

long replaygame(const replay &r)
{
  auto s = std::make_unique<state>();
  program_draws() = r.start;
  setup_game(*s, r.players, r.speed, true);
  long differs = -1;
  for (std::size_t t = 0; t < r.ticks.size() && !s->ended; t++) {
    wait_tick();
    if (closing() || read_keys(s->keys).escape) {
      release_game(*s);
      return differs;
    }
    play_tick(*s, r.ticks[t]);
    present();
    if (differs < 0 && !agrees(r, t + 1, *s))
      differs = long(t);
  }
  finish_game(*s);
  return differs;
}
