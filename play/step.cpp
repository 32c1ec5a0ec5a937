// The tick and the worm step: steering, wobble, moving and drawing the trail ring.
#include "play/game.h"
#include "shell/waits.h"
#include "shell/worm.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

// A 32nd of a full turn, a hair over pi/16; the steps depend on exactly this value.
constexpr double notch = 0.196349540849375;

void aim(state &s, int i)
{
  point v = velocity(s.dir[i]);
  s.worm[i].dx = v.x;
  s.worm[i].dy = v.y;
}

bool held(int k) { return key[k] != 0; }

// Holds the game while P is down, until Enter is seen (or the window closes); a short sleep
// keeps the core free.
void pause_game()
{
  while (!held(KEY_ENTER) && !closing())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void steer(state &s, int i)
{
  int &d = s.dir[i];
  if (held(s.right_key[i])) {
    if (held(s.fast_key[i]))
      d -= 1;
    d -= 1;
    if (d < 0)
      d += 32;
  }
  aim(s, i);
  if (held(s.left_key[i])) {
    if (held(s.fast_key[i]))
      d += 1;
    d += 1;
    if (d > 31)
      d -= 32;
  }
  aim(s, i);
  if (s.worm[i].wobble) {
    d = d - 1 + std::rand() % 3;
    s.worm[i].wobble -= 1;
    if (d < 0)
      d = 31;
    if (d > 31)
      d = 0;
    aim(s, i);
  }
}

} // namespace

point velocity(int d)
{
  // Truncated toward zero, never rounded: direction 1 is (7, -1), not (8, -2).
  return {static_cast<std::int32_t>(8 * std::cos(d * notch)),
          static_cast<std::int32_t>(-8 * std::sin(d * notch))};
}

void game_tick(state &s)
{
  if (held(KEY_ESC))
    s.ended = 1;
  if (held(KEY_P))
    pause_game();
  for (int i = 0; i < s.players; i++)
    worm_step(s, i);
}

void worm_step(state &s, int i)
{
  entity &w = s.worm[i];
  point *ring = s.trail[i];
  steer(s, i);

  // Give the background back under the point about to be overwritten, then mend the tail.
  point old = ring[s.slot[i]];
  unveil(s, old.x - 4, old.y - 4, 9);
  int next = s.slot[i] + 1 == w.len ? 0 : s.slot[i] + 1;
  draw_dot(s, i, ring[next]);

  w.x += w.dx;
  w.y += w.dy;
  ring[s.slot[i]] = {w.x, w.y};
  draw_dot(s, i, ring[s.slot[i]]);

  collide(s, i);

  if (w.len < s.maxlen[i])
    w.len += 1;
  s.slot[i] += 1;
  if (s.slot[i] == w.len)
    s.slot[i] = 0;

  if (s.scored) {
    s.scored = false;
    draw_plate(s, i);
  }
  counter += 1;
  draw_rate(s, i);
}
