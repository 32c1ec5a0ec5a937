#include "play/rollback.h"

#include <algorithm>

std::uint8_t side_of(const input &in)
{
  std::uint8_t b = in.escape ? esc_bit : 0;
  for (const steering &s : in.worm) {
    if (s.left)
      b |= left_bit;
    if (s.right)
      b |= right_bit;
    if (s.fast)
      b |= fast_bit;
  }
  return b;
}

steering steering_of(std::uint8_t b)
{
  return {(b & left_bit) != 0, (b & right_bit) != 0, (b & fast_bit) != 0};
}

rollback::rollback(match &m, int side) : live(m), ours(side), saved(new match[kept_ticks]) {}

void rollback::begin(const draws &from) { rec.begin(live, from); }

input rollback::input_of(long t) const
{
  const std::uint8_t a = mine[t];
  const std::uint8_t b = t < long(theirs.size()) ? theirs[t] : guessed[t];
  input in;
  in.escape = ((a | b) & esc_bit) != 0;
  in.worm[ours] = steering_of(a);
  in.worm[1 - ours] = steering_of(b);
  return in;
}

bool rollback::may_step() const
{
  return !live.ended && ended_at < 0 && parted < 0 && done - long(theirs.size()) < lead_limit;
}

void rollback::keep(long t) { saved[t % kept_ticks] = live; }
void rollback::put_back(long t) { live = saved[t % kept_ticks]; }

void rollback::play(const input &in, bool)
{
  events out;
  tick(live, in, out);
}

void rollback::step(std::uint8_t own)
{
  // Keys already sent for this tick stand (a correction took back an end the guess had
  // played): the other side has them.
  if (done == long(mine.size())) {
    mine.push_back(own & 15);
    // The guess: the other side goes on as it was last heard of.
    guessed.push_back(theirs.empty() ? 0 : theirs.back() & ~esc_bit);
  } else if (done >= long(theirs.size())) {
    guessed[done] = theirs.empty() ? 0 : theirs.back() & ~esc_bit;
  }
  keep(done);
  play(input_of(done), false);
  done++;
}

void rollback::heard(std::uint32_t t, std::uint8_t keys)
{
  // Nothing from further ahead than the other side may play.
  if (t != theirs.size() || long(t) >= long(mine.size()) + lead_limit + most_keys)
    return;
  keys &= 15;
  theirs.push_back(keys);
  if (long(t) < done && guessed[t] != keys && (redo < 0 || long(t) < redo))
    redo = t;
}

const match &rollback::after(long t) const
{
  return t + 1 == done ? live : saved[(t + 1) % kept_ticks];
}

void rollback::catch_up()
{
  if (redo >= 0) {
    const long from = redo;
    redo = -1;
    corrections++;
    // The guesses from here on go on from what was heard last.
    for (long t = long(theirs.size()); t < long(guessed.size()); t++)
      guessed[t] = theirs.back() & ~esc_bit;
    put_back(from);
    for (long t = from; t < done; t++) {
      if (t > from)
        keep(t);
      // A tick after the end, as the guess had it, is not there any more.
      if (live.ended) {
        done = t;
        break;
      }
      play(input_of(t), true);
    }
    again_total += done - from;
    again_most = std::max(again_most, done - from);
  }
  const long both = std::min(done, long(theirs.size()));
  while (sure < both && ended_at < 0) {
    const match &m = after(sure);
    rec.add(input_of(sure), m);
    settle(sure);
    if (m.ended)
      ended_at = sure;
    sure++;
    for (auto it = pending.begin(); it != pending.end();)
      if (long(it->first) <= sure) {
        if (!compare(it->first, it->second))
          return;
        it = pending.erase(it);
      } else {
        ++it;
      }
  }
}

bool rollback::compare(std::uint32_t t, std::uint64_t sum)
{
  if (t == 0 || parted >= 0)
    return parted < 0;
  // The other side has settled ticks past this side's end: one of the two ended wrongly.
  if (ended_at >= 0 && long(t) > ended_at + 1) {
    parted = t;
    return false;
  }
  if (long(t) > sure) {
    if (pending.size() < 8 && std::find(pending.begin(), pending.end(), std::pair{t, sum}) ==
                                  pending.end())
      pending.emplace_back(t, sum);
    return true;
  }
  const replay &r = rec.game;
  std::uint64_t own;
  if (long(t) == sure && ended_at == long(t) - 1)
    own = r.end;
  else if (t % mark_every == 0 && t / mark_every <= r.marks.size())
    own = r.marks[t / mark_every - 1];
  else
    own = ~sum; // the other side's end, where this side's game goes on: they differ
  if (own != sum)
    parted = t;
  return parted < 0;
}

std::vector<std::uint8_t> rollback::keys_from(std::uint32_t from) const
{
  std::vector<std::uint8_t> out;
  for (long t = from; t < long(mine.size()) && out.size() < std::size_t(most_keys); t++)
    out.push_back(mine[t]);
  return out;
}

std::uint32_t rollback::last_mark() const
{
  if (ended_at >= 0)
    return std::uint32_t(ended_at + 1);
  return std::uint32_t(rec.game.marks.size() * mark_every);
}

std::uint64_t rollback::last_sum() const
{
  if (ended_at >= 0)
    return rec.game.end;
  return rec.game.marks.empty() ? 0 : rec.game.marks.back();
}

message rollback::keys_message(std::uint8_t game) const
{
  message m;
  m.kind = said::keys;
  m.game = game;
  m.ack = std::uint32_t(theirs.size());
  m.first = std::uint32_t(std::min<long>(they_have, long(mine.size())));
  m.keys = keys_from(m.first);
  m.mark = last_mark();
  m.sum = last_sum();
  return m;
}

bool rollback::take(const message &m)
{
  if (m.kind != said::keys)
    return parted < 0;
  if (m.ack <= mine.size())
    they_have = std::max<long>(they_have, m.ack);
  for (std::size_t i = 0; i < m.keys.size(); i++)
    heard(std::uint32_t(m.first + i), m.keys[i]);
  return compare(m.mark, m.sum);
}
