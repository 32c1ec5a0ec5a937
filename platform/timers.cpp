#include "platform/timers.h"

#include "platform/shared.h"
#include "platform/waits.h"

#include <allegro.h>

namespace {

std::atomic<bool> probed{false};

// A throwaway timer's callback: the library's timer thread has just woken up.
void probe()
{
  probed = true;
  tick_bell.ring();
}

} // namespace

void blocker()
{
  block.fetch_add(1);
  tick_bell.ring();
}

void fpscount()
{
  fps = counter.load();
  counter = 0;
}

void tick_every(void (*proc)(), int ms) { install_int(proc, ms); }
void stop_ticks(void (*proc)()) { remove_int(proc); }

void wake_timers() { install_int(probe, 1); }

void start_ticks(void (*proc)(), int ms)
{
  // The library's timer thread counts a new timer's first period from its own last wake-up,
  // which may lie a whole idle sleep before the install: the first call would come early. So a
  // throwaway timer first catches the thread just awake, and proc goes in right after that,
  // counted from then. The throwaway comes out only after proc is in: the thread may be choosing
  // its next sleep just then, and with neither timer there it would sleep its idle ~27 ms and
  // start a short period late (then catch up with a double step).
  probed = false;
  install_int(probe, 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  for (;;) {
    const std::uint32_t seen = tick_bell.rung.load();
    const auto left = until - std::chrono::steady_clock::now();
    if (probed || closing() || left <= left.zero())
      break;
    tick_bell.sleep(seen, left);
  }
  install_int(proc, ms);
  remove_int(probe);
}
