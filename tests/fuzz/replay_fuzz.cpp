// Feeds the recorded-game reader every byte string libFuzzer can think of, as it comes and with
// its seal made right (so that the fuzzer reaches past the seal into every field): no read
// outside the bytes (the sanitizers watch that), and a replay that is read writes back as the
// very same bytes. Short ones are played back too, which must end on any keys and any numbers.
#include "play/replay.h"
#include "tests/play/resealed.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void check(const std::vector<std::uint8_t> &bytes)
{
  replay r;
  std::string why;
  if (!decode(bytes, r, why)) {
    if (why.empty())
      std::abort();
    return;
  }
  if (encode(r) != bytes)
    std::abort();
  if (r.ticks.size() <= 400) {
    auto m = std::make_unique<match>();
    const long at = play_back(r, *m);
    if (at < -1 || at >= long(r.ticks.size() + 1))
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  const std::vector<std::uint8_t> bytes(data, data + size);
  check(bytes);
  check(resealed(bytes));
  return 0;
}
