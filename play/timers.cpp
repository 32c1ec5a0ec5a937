#include "play/play.h"
#include "shell/worm.h"

// Both callbacks run on the library's timer thread and touch only atomics.
void blocker()
{
  block.fetch_add(1);
  block.notify_all();
}

void fpscount()
{
  fps = counter.load();
  counter = 0;
}

void wait_tick()
{
  // Sleep on the flag instead of spinning; blocker's notify wakes us the moment it rises.
  std::uint8_t seen;
  while ((seen = block.load()) == 0)
    block.wait(seen);
  block = 0;
}
