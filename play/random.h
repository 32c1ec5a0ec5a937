// The game's random numbers: the very sequence of the C library's rand() on this system (its
// additive generator of 31 words, seeded as srand() seeds it), in a record of its own that can be
// copied. A match draws from its own copy, so a game is its start and its inputs alone; the rest
// of the program draws from one stream that stands where rand() would stand.
#pragma once

#include <array>
#include <cstdint>

class draws {
public:
  // As after srand(seed); without one, as every program starts (seed 1).
  draws() : draws(1) {}
  explicit draws(std::uint32_t seed);
  // The next number, 0 to 2^31 - 1, as rand() gives it.
  int next();
  bool operator==(const draws &) const = default;

  // Its state as words, for a file: the 31 words, then the two places it adds.
  using words_of = std::array<std::uint32_t, 33>;
  words_of saved() const;
  // The state back from such words; false, and nothing changed, for places that no seed gives
  // (they stand 3 apart, each below 31).
  bool restore(const words_of &w);

private:
  static constexpr int words = 31, gap = 3;
  std::int32_t state[words];
  std::int32_t front = gap, rear = 0;
};

// The program's stream, outside a match: the title's and the end's tints, and where each match
// starts from.
draws &program_draws();
