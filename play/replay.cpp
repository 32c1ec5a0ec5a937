/*
 * Turns a recorded game into bytes and back, and hashes a match so that a playback can be held
 * against its recording. The recorder takes the opening match and then each tick's keys with the
 * match they led to. encode lays that record out and seals it, and decode undoes this step by step
 * in the same order. play_back feeds the recorded keys to a fresh match and lets agrees compare
 * the checksums on the way.
 */
#include "play/replay.h"

#include <cstring>

namespace {

constexpr char magic[8] = {'W', 'O', 'R', 'M', 'G', 'A', 'M', 'E'};
constexpr std::uint16_t format = 1;
constexpr std::uint64_t fnv_start = 14695981039346656037ull, fnv_prime = 1099511628211ull;

struct fnv {
  std::uint64_t h = fnv_start;
  void add(const void *p, std::size_t n)
  {
    const auto *b = static_cast<const std::uint8_t *>(p);
    for (std::size_t i = 0; i < n; i++)
      h = (h ^ b[i]) * fnv_prime;
  }
  // Split by shifts, low byte first, so the hash does not depend on the machine's byte order: 1
  // goes in as 1, 0, 0, 0.
  void add32(std::int32_t v)
  {
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint8_t b[4] = {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16),
                               std::uint8_t(u >> 24)};
    add(b, 4);
  }
};

// Worm i's three bits start at bit 1 + 3 * i, so Escape with the second worm's fast turn gives 1 +
// 64 = 65. The highest bit used is 6, which lets decode refuse a byte with bit 7 set.
std::uint8_t pack(const input &in)
{
  std::uint8_t b = in.escape ? 1 : 0;
  for (int i = 0; i < 2; i++) {
    const steering &s = in.worm[i];
    b |= std::uint8_t((s.left ? 1 : 0) << (1 + 3 * i));
    b |= std::uint8_t((s.right ? 1 : 0) << (2 + 3 * i));
    b |= std::uint8_t((s.fast ? 1 : 0) << (3 + 3 * i));
  }
  return b;
}

input unpack(std::uint8_t b)
{
  input in;
  in.escape = b & 1;
  for (int i = 0; i < 2; i++)
    in.worm[i] = {bool(b >> (1 + 3 * i) & 1), bool(b >> (2 + 3 * i) & 1),
                  bool(b >> (3 + 3 * i) & 1)};
  return in;
}

struct writer {
  std::vector<std::uint8_t> out;
  void put(std::uint64_t v, int bytes)
  {
    for (int i = 0; i < bytes; i++)
      out.push_back(std::uint8_t(v >> (8 * i)));
  }
};

struct reader {
  const std::vector<std::uint8_t> &in;
  std::size_t at = 0;
  // Relies on at never passing the end, since the unsigned subtraction would wrap. A failed take
  // leaves both v and at as they were.
  bool take(std::uint64_t &v, int bytes)
  {
    if (in.size() - at < std::size_t(bytes))
      return false;
    v = 0;
    for (int i = 0; i < bytes; i++)
      v |= std::uint64_t(in[at + i]) << (8 * i);
    at += bytes;
    return true;
  }
};

} // namespace

std::uint64_t seal_of(const std::uint8_t *bytes, std::size_t n)
{
  fnv f;
  f.add(bytes, n);
  return f.h;
}

// Hashes field by field in a fixed order. That order is part of the file format: moving, adding or
// dropping a field makes the marks of existing recordings disagree. The generator's state is
// included, so one draw too many shows even if no worm or item has moved differently yet.
std::uint64_t checksum(const match &m)
{
  fnv f;
  f.add32(m.players);
  f.add32(m.speed);
  for (int i = 0; i < 2; i++) {
    const entity &w = m.worm[i];
    for (std::int32_t v : {w.x, w.y, w.dx, w.dy, w.len, w.score, w.sprite, w.wobble})
      f.add32(v);
    f.add32(m.dir[i]);
    f.add32(m.slot[i]);
    f.add32(m.maxlen[i]);
    for (const point &p : m.trail[i]) {
      f.add32(p.x);
      f.add32(p.y);
    }
  }
  for (const entity &it : m.item)
    for (std::int32_t v : {it.x, it.y, it.dx, it.dy, it.len, it.score, it.sprite, it.wobble})
      f.add32(v);
  f.add32(m.ended);
  for (std::uint32_t w : m.rng.saved())
    f.add32(static_cast<std::int32_t>(w));
  return f.h;
}

void recorder::begin(const match &m, const draws &from)
{
  game = replay{};
  game.players = m.players;
  game.speed = m.speed;
  game.start = from;
  // Holds the opening match's checksum, so a game of no ticks still has an end to compare.
  game.end = checksum(m);
}

void recorder::add(const input &in, const match &after)
{
  // Pushed before the size is tested, so the 64th call stores the mark of the match after 64
  // ticks.
  game.ticks.push_back(in);
  const std::uint64_t sum = checksum(after);
  if (game.ticks.size() % mark_every == 0)
    game.marks.push_back(sum);
  game.end = sum;
}

std::vector<std::uint8_t> encode(const replay &r)
{
  writer w;
  w.out.assign(magic, magic + sizeof magic);
  w.put(format, 2);
  w.put(std::uint64_t(r.players), 1);
  w.put(std::uint64_t(r.speed), 1);
  for (std::uint32_t v : r.start.saved())
    w.put(v, 4);
  w.put(r.ticks.size(), 4);
  for (const input &in : r.ticks)
    w.out.push_back(pack(in));
  w.put(r.marks.size(), 4);
  for (std::uint64_t m : r.marks)
    w.put(m, 8);
  w.put(r.end, 8);
  w.put(seal_of(w.out.data(), w.out.size()), 8);
  return w.out;
}

bool decode(const std::vector<std::uint8_t> &bytes, replay &r, std::string &why)
{
  reader rd{bytes};
  std::uint64_t v = 0;
  // At least 16 bytes, so taking 8 off the size below cannot wrap and the seal cannot overlap the
  // magic.
  if (bytes.size() < sizeof magic + 8 || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
    why = "not a recorded game (it does not start with WORMGAME)";
    return false;
  }
  rd.at = bytes.size() - 8;
  rd.take(v, 8);
  if (v != seal_of(bytes.data(), bytes.size() - 8)) {
    why = "damaged: its seal does not match what it holds";
    return false;
  }
  // The seal is cut off, so no later read can take its bytes for game data.
  const std::vector<std::uint8_t> body(bytes.begin(), bytes.end() - 8);
  reader in{body, sizeof magic};
  replay got;
  std::uint64_t players = 0, speed = 0, count = 0;
  if (!in.take(v, 2) || v != format) {
    why = "recorded in another format (" + std::to_string(v) + ", this game reads " +
          std::to_string(format) + ")";
    return false;
  }
  if (!in.take(players, 1) || !in.take(speed, 1) || players < 1 || players > 2 || speed < 1 ||
      speed > 5) {
    why = "its players or speed are out of range";
    return false;
  }
  got.players = int(players);
  got.speed = int(speed);
  draws::words_of words{};
  for (std::uint32_t &w : words) {
    if (!in.take(v, 4)) {
      why = "cut short in its random numbers";
      return false;
    }
    w = std::uint32_t(v);
  }
  if (!got.start.restore(words)) {
    why = "its random numbers are not a state the game can be in";
    return false;
  }
  // Each tick is one byte, so a count above the bytes left is refused before reserve asks for
  // memory, and the loop can index body unchecked.
  if (!in.take(count, 4) || body.size() - in.at < count) {
    why = "cut short in its ticks";
    return false;
  }
  got.ticks.reserve(count);
  for (std::uint64_t t = 0; t < count; t++) {
    const std::uint8_t b = body[in.at++];
    if (b & 0x80) {
      why = "tick " + std::to_string(t) + " holds a key this game does not know";
      return false;
    }
    got.ticks.push_back(unpack(b));
  }
  std::uint64_t marks = 0;
  // What is left must fit exactly: 200 ticks need 3 marks, so 3 * 8 + 8 = 32 bytes. The takes
  // below therefore cannot fail.
  if (!in.take(marks, 4) || marks != count / mark_every || (body.size() - in.at) != marks * 8 + 8) {
    why = "its checksums do not fit its ticks";
    return false;
  }
  for (std::uint64_t k = 0; k < marks; k++) {
    in.take(v, 8);
    got.marks.push_back(v);
  }
  in.take(got.end, 8);
  // The caller's replay changes only here, after every check has passed.
  r = std::move(got);
  return true;
}

bool agrees(const replay &r, std::size_t done, const match &m)
{
  // After 128 ticks the mark is marks[1]. A tick that is both marked and last must match both
  // sums, and one that is neither passes without being hashed.
  const bool marked = done > 0 && done % mark_every == 0 && done / mark_every <= r.marks.size();
  const bool last = done == r.ticks.size();
  if (!marked && !last)
    return true;
  const std::uint64_t sum = checksum(m);
  return (!marked || sum == r.marks[done / mark_every - 1]) && (!last || sum == r.end);
}

long play_back(const replay &r, match &m)
{
  events ev;
  start_match(m, r.players, r.speed, r.start, ev);
  // With no tick to name, a start that differs is reported as 0.
  if (r.ticks.empty())
    return agrees(r, 0, m) ? -1 : 0;
  for (std::size_t t = 0; t < r.ticks.size(); t++) {
    ev.clear();
    tick(m, r.ticks[t], ev);
    // A difference shows only at the next checksum: one arising at t = 70 in a long game is
    // returned as 127.
    if (!agrees(r, t + 1, m))
      return long(t);
  }
  return -1;
}
