// The tick and the worm step: steering, wobble, moving the trail ring; the start and the end.
#include "play/rules.h"

#include <cmath>
#include <cstdlib>

namespace {

// A 32nd of a full turn, a hair over pi/16; the steps depend on exactly this value.
constexpr double notch = 0.196349540849375;

void aim(match &m, int i)
{
  point v = velocity(m.dir[i]);
  m.worm[i].dx = v.x;
  m.worm[i].dy = v.y;
}

void steer(match &m, int i, const steering &keys)
{
  int &d = m.dir[i];
  if (keys.right) {
    if (keys.fast)
      d -= 1;
    d -= 1;
    if (d < 0)
      d += 32;
  }
  aim(m, i);
  if (keys.left) {
    if (keys.fast)
      d += 1;
    d += 1;
    if (d > 31)
      d -= 32;
  }
  aim(m, i);
  if (m.worm[i].wobble) {
    d = d - 1 + m.rng.next() % 3;
    m.worm[i].wobble -= 1;
    if (d < 0)
      d = 31;
    if (d > 31)
      d = 0;
    aim(m, i);
  }
}

// Seven items by index: three apples, two skulls, two spirals.
void fill_items(match &m)
{
  for (int k = 0; k < item_count; k++) {
    entity &it = m.item[k];
    it = {};
    if (k < 3)
      it.dx = apple, it.len = 5, it.score = m.speed + 5, it.sprite = 122;
    else if (k < 5)
      it.dx = skull, it.len = 5, it.score = m.speed - 10, it.sprite = 156;
    else
      it.dx = spiral, it.len = 0, it.score = 0, it.sprite = 68, it.wobble = 100;
  }
}

} // namespace

point velocity(int d)
{
  // Truncated toward zero, never rounded: direction 1 is (7, -1), not (8, -2).
  return {static_cast<std::int32_t>(8 * std::cos(d * notch)),
          static_cast<std::int32_t>(-8 * std::sin(d * notch))};
}

void start_match(match &m, int players, int speed, const draws &from, events &out)
{
  m = match{};
  m.rng = from;
  // The key tables, plates and verdict know two players; anything else plays as the nearest.
  m.players = players < 1 ? 1 : players > 2 ? 2 : players;
  m.speed = speed;
  for (int i = 0; i < m.players; i++) {
    for (point &p : m.trail[i])
      p = {offfield, offfield};
    m.dir[i] = 16 * i + 8;
    m.maxlen[i] = 10;
    m.worm[i] = {297, 430 - 426 * i, 0, 16 * i - 8, 1, 0, 102 + 10 * i, 0};
  }
  fill_items(m);
  for (entity &it : m.item)
    place(it, m.rng);
  for (int k = 0; k < item_count; k++)
    out.push_back({happened::lies, 0, std::int8_t(k), 0, {m.item[k].x, m.item[k].y},
                   m.item[k].sprite});
}

void tick(match &m, const input &in, events &out)
{
  if (in.escape)
    end_game(m, 1, out);
  for (int i = 0; i < m.players; i++)
    step(m, i, in.worm[i], out);
}

void step(match &m, int i, const steering &keys, events &out)
{
  entity &w = m.worm[i];
  point *ring = m.trail[i];
  const auto who = std::int8_t(i);
  steer(m, i, keys);

  // The point about to be overwritten leaves, then the tail shows again where that cut into it.
  out.push_back({happened::left, who, 0, 0, ring[m.slot[i]]});
  int next = m.slot[i] + 1 == w.len ? 0 : m.slot[i] + 1;
  out.push_back({happened::mended, who, 0, 0, ring[next], w.sprite});

  w.x += w.dx;
  w.y += w.dy;
  ring[m.slot[i]] = {w.x, w.y};
  out.push_back({happened::moved, who, 0, 0, ring[m.slot[i]], w.sprite});

  bool ate = collide(m, i, out);

  if (w.len < m.maxlen[i])
    w.len += 1;
  m.slot[i] += 1;
  if (m.slot[i] == w.len)
    m.slot[i] = 0;

  if (ate)
    out.push_back({happened::scored, who, 0, 0, {}, w.score});
  out.push_back({happened::stepped, who, 0, 0, {}, w.len});
}

void end_game(match &m, int player, events &out)
{
  m.ended = player;
  out.push_back({happened::ended, 0, 0, 0, {}, player});
}

void end_penalty(match &m)
{
  if (m.players == 2 && (m.ended == 1 || m.ended == 2))
    m.worm[m.ended - 1].score -= 50;
}

int winner(const match &m)
{
  int one = m.worm[0].score, two = m.worm[1].score;
  return one > two ? 1 : two > one ? 2 : 0;
}
