/*
 * Turns a message record into the bytes of one datagram and back. Both directions switch on the
 * kind and go through the fields in the same order, so a change to one switch needs its twin in
 * the other. Writing checks nothing and relies on the caller for ranges; reading checks every
 * length and most values through a cursor that stops at the first failure. Reading also refuses a
 * second spelling of the same numbers or keys.
 */
#include "play/wire.h"

namespace {

constexpr std::uint8_t kind_base = 0x50;
constexpr std::size_t longest_version = 32;

struct out {
  std::vector<std::uint8_t> b;
  void put(std::uint64_t v, int bytes)
  {
    for (int i = 0; i < bytes; i++)
      b.push_back(std::uint8_t(v >> (8 * i)));
  }
  // Low seven bits go first: 300 becomes 0xac 0x02, and 0 still takes one byte.
  void tick(std::uint32_t v)
  {
    while (v >= 0x80) {
      b.push_back(std::uint8_t(v | 0x80));
      v >>= 7;
    }
    b.push_back(std::uint8_t(v));
  }
  void text(const std::string &s)
  {
    put(s.size(), 1);
    b.insert(b.end(), s.begin(), s.end());
  }
};

struct in {
  const std::uint8_t *b;
  std::size_t n, at = 0;
  bool left() const { return at < n; }
  bool take(std::uint64_t &v, int bytes)
  {
    // at never passes n, so this difference cannot wrap; a failed take leaves at and v as they
    // were.
    if (n - at < std::size_t(bytes))
      return false;
    v = 0;
    for (int i = 0; i < bytes; i++)
      v |= std::uint64_t(b[at + i]) << (8 * i);
    at += bytes;
    return true;
  }
  template <class T> bool take_as(T &v, int bytes)
  {
    std::uint64_t u;
    if (!take(u, bytes))
      return false;
    v = T(u);
    return true;
  }
  // The one way of writing each number: no more than 5 bytes, none of them a needless last 0.
  bool tick(std::uint32_t &v)
  {
    std::uint64_t u = 0;
    for (int i = 0; i < 5; i++) {
      if (at >= n)
        return false;
      const std::uint8_t c = b[at++];
      // Five groups of seven make 35 bits, so the sum is built in 64 bits and the range test below
      // sees what a 32-bit one would lose.
      u |= std::uint64_t(c & 0x7f) << (7 * i);
      if (!(c & 0x80)) {
        // Without this, 0x80 0x00 would read as 0, just like a lone 0x00.
        if (i > 0 && c == 0)
          return false;
        if (u > 0xffffffffu)
          return false;
        v = std::uint32_t(u);
        return true;
      }
    }
    return false;
  }
  bool text(std::string &s)
  {
    std::uint64_t len;
    // The length is tested against what is left before a byte of the text is touched.
    if (!take(len, 1) || len == 0 || len > longest_version || n - at < len)
      return false;
    s.assign(reinterpret_cast<const char *>(b + at), len);
    at += len;
    for (char c : s)
      if (c < 0x21 || c > 0x7e)
        return false;
    return true;
  }
};

bool good_speed(int s) { return s >= 1 && s <= 5; }

bool good_moment(const moment &w)
{
  return w.year >= 1970 && w.year <= 9999 && w.month >= 1 && w.month <= 12 && w.day >= 1 &&
         w.day <= 31 && w.hour <= 23 && w.minute <= 59 && w.second <= 60;
}

} // namespace

std::vector<std::uint8_t> encode_message(const message &m)
{
  out o;
  o.put(kind_base + std::uint8_t(m.kind), 1);
  switch (m.kind) {
  case said::hello:
    o.put(m.protocol, 2);
    o.text(m.version);
    break;
  case said::refuse:
    o.put(std::uint8_t(m.reason), 1);
    o.text(m.version);
    break;
  case said::ready:
    o.put(m.speed, 1);
    break;
  case said::start:
    o.put(m.game, 1);
    o.put(m.speed, 1);
    for (std::uint32_t w : m.numbers)
      o.put(w, 4);
    o.put(m.when.year, 2);
    for (std::uint8_t part : {m.when.month, m.when.day, m.when.hour, m.when.minute, m.when.second})
      o.put(part, 1);
    break;
  case said::keys: {
    o.put(m.game, 1);
    o.tick(m.ack);
    o.tick(m.first);
    o.put(m.keys.size(), 1);
    // Keys 1, 2, 8 go out as 0x21 0x08.
    for (std::size_t i = 0; i < m.keys.size(); i += 2) {
      const std::uint8_t hi = i + 1 < m.keys.size() ? m.keys[i + 1] : 0;
      o.put(std::uint8_t((m.keys[i] & 15) | (hi & 15) << 4), 1);
    }
    // A mark of 0 writes nothing; the reader knows a checksum by bytes being left over.
    if (m.mark > 0) {
      o.tick(m.mark);
      o.put(m.sum, 8);
    }
    break;
  }
  case said::done:
    o.put(m.game, 1);
    o.tick(m.end);
    break;
  case said::bye:
    break;
  }
  return o.b;
}

bool decode_message(const std::uint8_t *bytes, std::size_t n, message &m)
{
  in i{bytes, n};
  std::uint64_t kind;
  if (!i.take(kind, 1) || kind <= kind_base || kind > kind_base + std::uint8_t(said::bye))
    return false;
  // Clears what an earlier decode left in m, since keys are appended below and each kind fills
  // only its own fields.
  m = message{};
  m.kind = said(kind - kind_base);
  switch (m.kind) {
  case said::hello:
    if (!i.take_as(m.protocol, 2) || !i.text(m.version))
      return false;
    break;
  case said::refuse: {
    std::uint8_t r;
    if (!i.take_as(r, 1) || (r != 1 && r != 2) || !i.text(m.version))
      return false;
    m.reason = refusal(r);
    break;
  }
  case said::ready:
    if (!i.take_as(m.speed, 1) || (m.speed != 0 && !good_speed(m.speed)))
      return false;
    break;
  case said::start:
    if (!i.take_as(m.game, 1) || !i.take_as(m.speed, 1) || !good_speed(m.speed))
      return false;
    for (std::uint32_t &w : m.numbers)
      if (!i.take_as(w, 4))
        return false;
    if (!i.take_as(m.when.year, 2) || !i.take_as(m.when.month, 1) || !i.take_as(m.when.day, 1) ||
        !i.take_as(m.when.hour, 1) || !i.take_as(m.when.minute, 1) ||
        !i.take_as(m.when.second, 1) || !good_moment(m.when))
      return false;
    break;
  case said::keys: {
    std::uint8_t count;
    // Added in 64 bits so that it cannot wrap: first 0xffffffff with one key passes, with two it
    // is refused.
    if (!i.take_as(m.game, 1) || !i.tick(m.ack) || !i.tick(m.first) || !i.take_as(count, 1) ||
        count > most_keys || std::uint64_t(m.first) + count > 0x100000000ull)
      return false;
    for (int k = 0; k < count; k += 2) {
      std::uint8_t two;
      if (!i.take_as(two, 1))
        return false;
      m.keys.push_back(two & 15);
      if (k + 1 < count)
        m.keys.push_back(two >> 4);
      else if (two >> 4)
        return false;
    }
    // Once a byte is left, the whole checksum must follow.
    if (i.left() && (!i.tick(m.mark) || m.mark == 0 || !i.take_as(m.sum, 8)))
      return false;
    break;
  }
  case said::done:
    if (!i.take_as(m.game, 1) || !i.tick(m.end))
      return false;
    break;
  case said::bye:
    break;
  }
  // Bytes beyond the last field make the message malformed, even for bye, which has none.
  return !i.left();
}
