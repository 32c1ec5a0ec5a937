// What two games say to each other over the network, as plain records and the bytes they go in.
// Every message is one datagram; a datagram that is not exactly one well-formed message of this
// list is refused whole by decode_message, whatever it holds.
//
// The first byte is 0x50 plus the kind; numbers are little-endian, and a tick number is a
// varint (7 bits a byte, low bits first, the top bit set on every byte but the last; at most 5
// bytes, no needless zero bytes at the end).
//   hello    1  u16 protocol, u8 n, n bytes of the game's version (1-32 printable characters)
//   refuse   2  u8 reason (1: another version, 2: the game has its two players), u8 n, version
//   ready    3  u8 speed: 1-5 when the two-player game is chosen, 0 when no longer
//   start    4  u8 game, u8 speed (1-5), 33 x u32 random numbers (draws::saved), the moment
//               the host started it by its own clock: u16 year (1970-9999), u8 month (1-12),
//               day (1-31), hour (0-23), minute (0-59), second (0-60)
//   keys     5  u8 game, tick ack, tick first, u8 count (0-64), the keys of ticks first to
//               first + count - 1, two a byte (low half first, each below 16, an odd count's
//               last high half 0); then, when the byte after them is there, a checksum: tick
//               mark (above 0), u64 sum
//   done     6  u8 game, tick end
//   bye      7  nothing more
#pragma once

#include "play/random.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint16_t wire_protocol = 2;
constexpr int most_keys = 64; // keys in one message: a second at the fastest speed

enum class said : std::uint8_t { hello = 1, refuse, ready, start, keys, done, bye };
enum class refusal : std::uint8_t { version = 1, full = 2 };

// One side's keys of one tick: what its player's own worm does, and Escape.
enum key_bits : std::uint8_t { esc_bit = 1, left_bit = 2, right_bit = 4, fast_bit = 8 };

// A moment by a machine's own clock, to the second: the name both machines give a game.
struct moment {
  std::uint16_t year = 1970;
  std::uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const moment &) const = default;
};

struct message {
  said kind = said::bye;
  std::uint16_t protocol = wire_protocol; // hello
  std::string version;                    // hello, refuse
  refusal reason = refusal::version;      // refuse
  std::uint8_t game = 0;                  // start, keys, done
  std::uint8_t speed = 0;                 // ready, start
  draws::words_of numbers = {};           // start
  moment when;                            // start
  std::uint32_t ack = 0;   // keys: how many of the receiver's ticks the sender has
  std::uint32_t first = 0; // keys: the tick of keys[0]
  std::vector<std::uint8_t> keys;
  std::uint32_t mark = 0;  // keys: the tick after which sum was taken; 0 for none
  std::uint64_t sum = 0;
  std::uint32_t end = 0;   // done: the ticks the game lasted
};

std::vector<std::uint8_t> encode_message(const message &m);
// False for anything but one whole, well-formed message; m is then left undefined.
bool decode_message(const std::uint8_t *bytes, std::size_t n, message &m);
