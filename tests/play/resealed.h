// A recorded game's bytes changed on purpose, with the seal at their end made right again, so
// that what reads them gets past the seal to the change: for the tests and the fuzzer.
#pragma once

#include "play/replay.h"

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> b)
{
  if (b.size() < 8)
    return b;
  b.resize(b.size() - 8);
  const std::uint64_t h = seal_of(b.data(), b.size());
  for (int i = 0; i < 8; i++)
    b.push_back(std::uint8_t(h >> (8 * i)));
  return b;
}
