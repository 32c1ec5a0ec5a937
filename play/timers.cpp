// The timer callbacks of play and the title. They run on the library's timer thread and touch
// only atomics and the bell.
#include "play/play.h"

#include "platform/shared.h"
#include "platform/waits.h"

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
