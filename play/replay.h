// A game on file: its start (players, speed, the match's random numbers) and its input records
// tick by tick, with a checksum of the match every so often, so that a game played back from it
// can show that it is the same game. Plain data and plain functions, like the rules.
//
// The file, every number little-endian:
//   "WORMGAME"            8 bytes
//   format                u16, 1
//   players, speed        u8 each (1-2, 1-5)
//   random numbers        33 x u32 (draws::saved)
//   ticks                 u32, then one byte a tick: bit 0 Escape, bits 1-3 worm 1's left, right
//                         and fast turn, bits 4-6 worm 2's; bit 7 is never set
//   checksums             u32 count, then u64 each: the match after every 64th tick
//   end                   u64: the match's checksum after the last tick
//   seal                  u64: FNV-1a of every byte before it
#pragma once

#include "play/rules.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int mark_every = 64;

struct replay {
  int players = 1;
  int speed = 3;
  draws start;
  std::vector<input> ticks;
  std::vector<std::uint64_t> marks; // the match's checksum after ticks 64, 128, ...
  std::uint64_t end = 0;            // and after the last one
};

// FNV-1a, 64 bits, over everything the rules keep of a game.
std::uint64_t checksum(const match &m);
// The seal a file ends with: FNV-1a, 64 bits, of the n bytes before it.
std::uint64_t seal_of(const std::uint8_t *bytes, std::size_t n);

// Keeps a game as it is played: begin() right after start_match, add() after every tick.
struct recorder {
  replay game;
  void begin(const match &m, const draws &from);
  void add(const input &in, const match &after);
};

std::vector<std::uint8_t> encode(const replay &r);
// The replay in bytes; false with the reason in one line (why) for anything that is not one
// whole replay of this format.
bool decode(const std::vector<std::uint8_t> &bytes, replay &r, std::string &why);

// Whether m, after the first done of r's ticks, agrees with every checksum r holds for that
// moment: a mark after every 64th tick, the end after the last; true where it holds none.
bool agrees(const replay &r, std::size_t done, const match &m);

// Plays r on a fresh match (left in m): the number of the first tick whose checksum differs
// from the file's, or -1 when every one agrees, the end included.
long play_back(const replay &r, match &m);
