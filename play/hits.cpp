// What a worm's new head position means: gates, edges, trails and the items it eats.
#include "play/rules.h"

#include <cstdlib>

namespace {

bool in_gate(int x) { return 277 < x && x <= 316; }

bool near(int a, int b, int reach) { return std::abs(a - b) <= reach; }

void gates_and_edges(match &m, int i, events &out)
{
  entity &w = m.worm[i];
  if (w.y <= 3 && in_gate(w.x))
    w.y = 430;
  if (w.y > 430 && in_gate(w.x))
    w.y = 4;
  if (w.x < 4 || w.x > 590 || w.y < 4 || w.y > 430)
    end_game(m, i + 1, out);
}

// Every point of every worm counts, the other worm's head included; only our own new head is
// left out. No early exit: the search costs the same whatever it finds.
void trails(match &m, int i, events &out)
{
  const entity &w = m.worm[i];
  bool hit = false;
  for (int j = 0; j < m.players; j++) {
    const point *ring = m.trail[j];
    int n = m.worm[j].len;
    for (int k = 0; k < n; k++)
      hit |= near(ring[k].x, w.x, 4) & near(ring[k].y, w.y, 4) & !(j == i && k == m.slot[i]);
  }
  if (hit)
    end_game(m, i + 1, out);
}

void eat(match &m, int i, int k, events &out)
{
  entity &w = m.worm[i];
  entity &it = m.item[k];
  m.maxlen[i] += it.len;
  sort(m.trail[i], m.slot[i], w.len);
  m.slot[i] = w.len - 1;
  if (m.maxlen[i] > longest)
    end_game(m, i + 1, out);
  w.score += it.score;
  w.wobble += it.wobble;
  if (w.wobble < 0)
    w.wobble = 0;
  out.push_back({happened::ate, std::int8_t(i), std::int8_t(k), std::int8_t(it.dx), {it.x, it.y},
                 w.x});
  place(it, m.rng);

  // The erased square may have cut into this worm; the other one is left as it is.
  for (int p = 0; p < w.len; p++)
    out.push_back({happened::retraced, std::int8_t(i), 0, 0, m.trail[i][p], w.sprite});
}

} // namespace

void place(entity &it, draws &r)
{
  it.x = 20 + r.next() % 554;
  it.y = 20 + r.next() % 394;
}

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

bool collide(match &m, int i, events &out)
{
  gates_and_edges(m, i, out);
  trails(m, i, out);

  const entity &w = m.worm[i];
  bool ate = false;
  for (int k = 0; k < item_count; k++)
    if (near(m.item[k].x, w.x, 19) && near(m.item[k].y, w.y, 19)) {
      eat(m, i, k, out);
      ate = true;
    }

  // Whatever was drawn, the items lie on top of it.
  for (int k = 0; k < item_count; k++)
    out.push_back({happened::lies, 0, std::int8_t(k), 0, {m.item[k].x, m.item[k].y},
                   m.item[k].sprite});
  return ate;
}
