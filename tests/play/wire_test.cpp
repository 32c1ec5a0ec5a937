// The messages between two games: each kind written and read back the same, and a table of
// datagrams that are not one well-formed message, each refused.
#include "play/wire.h"

#include <gtest/gtest.h>

namespace {

// Every message built here belongs to game 3. Leaving mark at 0 gives keys that carry no checksum,
// which the cutting loop below relies on to make its bare copy.
message keys_at(std::uint32_t ack, std::uint32_t first, std::vector<std::uint8_t> keys,
                std::uint32_t mark = 0, std::uint64_t sum = 0)
{
  message m;
  m.kind = said::keys;
  m.game = 3;
  m.ack = ack;
  m.first = first;
  m.keys = std::move(keys);
  m.mark = mark;
  m.sum = sum;
  return m;
}

// Compares the fields that a kind does not use as well, so a decoder that left something behind in
// one of them would fail here too.
bool same(const message &a, const message &b)
{
  return a.kind == b.kind && a.protocol == b.protocol && a.version == b.version &&
         a.reason == b.reason && a.game == b.game && a.speed == b.speed &&
         a.numbers == b.numbers && a.when == b.when && a.ack == b.ack && a.first == b.first && a.keys == b.keys &&
         a.mark == b.mark && a.sum == b.sum && a.end == b.end;
}

TEST(Wire, EveryKindOfMessageReadsBackAsItWasWritten)
{
  std::vector<message> table;
  message m;
  m.kind = said::hello;
  m.version = "1.3.0";
  table.push_back(m);
  // The reset matters: a field left over from the last kind, such as hello's version, need not
  // travel with the next one and would then read back as different.
  m = {};
  m.kind = said::refuse;
  m.reason = refusal::full;
  m.version = "1.3.0-rc1";
  table.push_back(m);
  m = {};
  m.kind = said::ready;
  m.speed = 5;
  table.push_back(m);
  m = {};
  m.kind = said::start;
  m.game = 255;
  m.speed = 1;
  m.numbers = draws(12345).saved();
  // Second 60, a leap second, must be accepted; the table of refused datagrams holds the other
  // side of that limit with second 61.
  m.when = {2027, 1, 4, 23, 59, 60};
  table.push_back(m);
  table.push_back(keys_at(0, 0, {}));
  // 127 is the last tick that fits in one byte of seven bits, and 128 the first that takes two.
  table.push_back(keys_at(127, 128, {15, 0, 9}));                             // odd count
  // First is 2^32 - 64, so the 64th key falls on tick 0xffffffff, the last one there is. One more
  // key would run past the range.
  table.push_back(keys_at(16384, 0xffffffc0u, std::vector<std::uint8_t>(64, 6), // most keys
                          0xffffffffu, 0x0123456789abcdefull));
  m = {};
  m.kind = said::done;
  m.end = 300000;
  table.push_back(m);
  m = {};
  m.kind = said::bye;
  table.push_back(m);

  for (const message &w : table) {
    const std::vector<std::uint8_t> b = encode_message(w);
    message r;
    // An assertion that stops the test, since a message that was not read leaves nothing worth
    // comparing or cutting.
    ASSERT_TRUE(decode_message(b.data(), b.size(), r)) << "kind " << int(w.kind);
    EXPECT_TRUE(same(w, r)) << "kind " << int(w.kind);
    // Cut short anywhere, it is no message; only keys cut right before their checksum are still
    // keys, without one.
    message bare = w;
    bare.mark = 0;
    // Without a checksum, bare is w itself, so this equals b.size() and the loop skips no length.
    // For the row of 64 keys it is 43 of 56 bytes: the mark takes 5 and the sum 8.
    const std::size_t without = encode_message(bare).size();
    for (std::size_t n = 0; n < b.size(); n++) {
      if (n == without)
        continue;
      EXPECT_FALSE(decode_message(b.data(), n, r)) << "kind " << int(w.kind) << " cut at " << n;
    }
  }
  // A tick's keys with its checksum stay small: a header of a few bytes, two keys a byte.
  EXPECT_LE(encode_message(keys_at(1000, 990, std::vector<std::uint8_t>(10, 2), 960, 1)).size(),
            30u);
}

// A start of speed 3 with the moment's bytes given.
std::vector<std::uint8_t> start_at(const std::vector<std::uint8_t> &when, std::uint8_t speed = 3)
{
  // The kind byte, game 1 and the speed, each one byte; 33 zeroed numbers of four bytes follow,
  // and then the moment. With a whole moment of 7 bytes that makes 142.
  std::vector<std::uint8_t> b{0x54, 1, speed};
  b.resize(b.size() + 33 * 4, 0);
  b.insert(b.end(), when.begin(), when.end());
  return b;
}
// The year goes low byte first: 0x07eb is 2027. The other five parts take a byte each.
const std::vector<std::uint8_t> a_moment = {0xeb, 0x07, 1, 4, 12, 0, 0}; // 2027-01-04 12:00:00

TEST(Wire, DatagramsThatAreNoMessageAreRefused)
{
  // The start that the rows below spoil, each in one way, is a message.
  message good;
  const std::vector<std::uint8_t> start = start_at(a_moment);
  // If this failed, the spoilt starts below could be refused for a fault they all share, and would
  // prove nothing about their own.
  ASSERT_TRUE(decode_message(start.data(), start.size(), good));
  EXPECT_EQ(good.when, (moment{2027, 1, 4, 12, 0, 0}));

  // Ticks are written seven bits a byte, lowest first, with the high bit set while more follow. So
  // 0x81 0x00 is tick 1 with a byte too many, and four 0xff bytes reach 2^32 - 1 when 0x0f ends
  // them but pass it with 0x1f.
  const struct {
    const char *what;
    std::vector<std::uint8_t> bytes;
  } table[] = {
      {"empty", {}},
      {"unknown kind", {0x58}},
      {"kind 0", {0x50}},
      {"not ours at all", {'G', 'E', 'T', ' ', '/'}},
      {"bye with more behind it", {0x57, 0}},
      {"hello without a version", {0x51, 1, 0, 0}},
      {"hello, a version with a space", {0x51, 1, 0, 3, '1', ' ', '3'}},
      {"hello, a version of 33 bytes", [] {
         // The length byte says 33 and 33 characters do follow, so the row is refused for the
         // length and not for missing bytes.
         std::vector<std::uint8_t> b{0x51, 1, 0, 33};
         b.resize(b.size() + 33, '1');
         return b;
       }()},
      {"refuse, an unknown reason", {0x52, 3, 1, '1'}},
      {"ready, speed 6", {0x53, 6}},
      {"start, speed 0", start_at(a_moment, 0)},
      {"start without its moment (as the first protocol wrote it)", start_at({})},
      {"start, month 13", start_at({0xeb, 0x07, 13, 4, 12, 0, 0})},
      {"start, day 0", start_at({0xeb, 0x07, 1, 0, 12, 0, 0})},
      {"start, hour 24", start_at({0xeb, 0x07, 1, 4, 24, 0, 0})},
      {"start, second 61", start_at({0xeb, 0x07, 1, 4, 12, 0, 61})},
      {"start in the year 1969", start_at({0xb1, 0x07, 1, 4, 12, 0, 0})},
      {"keys, 65 of them", [] {
         // 65 keys at two a byte need 33 bytes, and all are there with the spare half zero. Only
         // the count is wrong, one above the 64 accepted in the test above.
         std::vector<std::uint8_t> b{0x55, 1, 0, 0, 65};
         b.resize(b.size() + 33, 0);
         return b;
       }()},
      {"keys, an odd count's spare half set", {0x55, 1, 0, 0, 1, 0x10}},
      {"keys, a tick written with a needless zero byte", {0x55, 1, 0x81, 0x00, 0, 0}},
      {"keys, a tick of six bytes", {0x55, 1, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 0, 0}},
      {"keys, a tick past 2^32", {0x55, 1, 0xff, 0xff, 0xff, 0xff, 0x1f, 0, 0}},
      {"keys, the last tick past 2^32", {0x55, 1, 0, 0xff, 0xff, 0xff, 0xff, 0x0f, 2, 0}},
      {"keys, a checksum of tick 0", {0x55, 1, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"keys, a checksum cut short", {0x55, 1, 0, 0, 0, 64, 1, 2, 3}},
      {"done without its tick", {0x56, 1}},
  };
  // The empty row may hand over a null pointer with size 0, so the decoder has to look at the size
  // before it reads a byte.
  for (const auto &c : table) {
    message m;
    EXPECT_FALSE(decode_message(c.bytes.data(), c.bytes.size(), m)) << c.what;
  }
}

} // namespace
