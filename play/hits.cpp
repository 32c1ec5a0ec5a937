// What a worm's new head position means: gates, edges, trails and the items it eats.
#include "play/game.h"
#include "shell/sound.h"
#include "shell/worm.h"

#include <cstdlib>

namespace {

bool in_gate(int x) { return 277 < x && x <= 316; }

bool near(int a, int b, int reach) { return std::abs(a - b) <= reach; }

void gates_and_edges(state &s, int i)
{
  entity &w = s.worm[i];
  if (w.y <= 3 && in_gate(w.x))
    w.y = 430;
  if (w.y > 430 && in_gate(w.x))
    w.y = 4;
  if (w.x < 4 || w.x > 590 || w.y < 4 || w.y > 430)
    s.ended = i + 1;
}

// Every point of every worm counts, the other worm's head included; only our own new head is
// left out. No early exit: the search costs the same whatever it finds.
void trails(state &s, int i)
{
  const entity &w = s.worm[i];
  bool hit = false;
  for (int j = 0; j < s.players; j++) {
    const point *ring = s.trail[j];
    int n = s.worm[j].len;
    for (int k = 0; k < n; k++)
      hit |= near(ring[k].x, w.x, 4) & near(ring[k].y, w.y, 4) & !(j == i && k == s.slot[i]);
  }
  if (hit)
    s.ended = i + 1;
}

void eat(state &s, int i, entity &it)
{
  entity &w = s.worm[i];
  s.scored = true;
  s.maxlen[i] += it.len;
  sort(s.trail[i], s.slot[i], w.len);
  s.slot[i] = w.len - 1;
  if (s.maxlen[i] > longest)
    s.ended = i + 1;
  w.score += it.score;
  w.wobble += it.wobble;
  if (w.wobble < 0)
    w.wobble = 0;
  sound(s.samples[it.dx], volume, w.x * 256 / 594, 1000, false);

  unveil(s, it.x - 16, it.y - 16, 33);
  place(it);

  // The erased square may have cut into this worm; the other one is left as it is.
  for (int k = 0; k < w.len; k++)
    draw_dot(s, i, s.trail[i][k]);
}

} // namespace

void sort(point *points, int newest, int count)
{
  point line[trail_points];
  int n = 0;
  for (int k = newest + 1; k < count; k++)
    line[n++] = points[k];
  for (int k = 0; k <= newest; k++)
    line[n++] = points[k];
  for (int k = 0; k < count; k++)
    points[k] = line[k];
}

void collide(state &s, int i)
{
  gates_and_edges(s, i);
  trails(s, i);

  const entity &w = s.worm[i];
  for (entity &it : s.item)
    if (near(it.x, w.x, 19) && near(it.y, w.y, 19))
      eat(s, i, it);

  draw_items(s);
}
