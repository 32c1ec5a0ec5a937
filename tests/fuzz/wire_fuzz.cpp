// Feeds the reader of the network's messages every datagram libFuzzer can think of: no read
// outside the bytes (the sanitizers watch that), and a message that is read writes back as the
// very same bytes. A keys message is then taken in by both sides of a game, which must stay
// whole whatever ticks and keys it names.
#include "play/rollback.h"
#include "play/wire.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  message m;
  if (!decode_message(data, size, m))
    return 0;
  const std::vector<std::uint8_t> again = encode_message(m);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data))
    std::abort();
  if (m.kind == said::keys) {
    static auto live = std::make_unique<match>();
    events ev;
    start_match(*live, 2, 5, draws(1), ev);
    rollback side(*live, int(size % 2));
    side.begin(draws(1));
    for (int t = 0; t < 3 && side.may_step(); t++)
      side.step(std::uint8_t(t));
    side.take(m);
    side.catch_up();
    if (side.settled() > side.played() || side.played() > 3)
      std::abort();
  }
  return 0;
}
