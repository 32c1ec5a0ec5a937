#include "platform/services/waits.h"

#include "platform/services/background_thread.h"
#include "platform/services/keys.h"
#include "platform/services/timers.h"

#include <allegro.h>

#include <algorithm>
#include <thread>

namespace {

std::atomic<bool> armed{false};

// How long a key wait sleeps before it looks at the buffer anyway. Every key rings the bell, so
// this only guards against a key that came some other way: one look a second.
constexpr std::chrono::milliseconds key_net{1000};
// After a ring the key lands in the buffer a few microseconds later (the library calls its
// keyboard callback just before it stores the key). A wait that finds the bell rung but no key
// looks again by yielding for half a millisecond, then by short sleeps, in case the input
// thread was held up; after that every key rung so far has landed, or the net will find it.
constexpr std::chrono::microseconds key_landing{500};
constexpr std::chrono::milliseconds key_settle{10};

// The rung count up to which every key has had its time to land.
std::uint32_t settled = 0;

// Runs on the library's input thread for every key that goes into the buffer: rings, passes it
// on; a key that the window takes for itself goes no further.
int key_arrived(int k)
{
  if (window_key(k >> 8))
    return 0;
  key_bell.ring();
  return k;
}

constexpr int places = 3;
void (*wake_work[places])() = {};
std::chrono::nanoseconds (*work_due[places])() = {};

// Looks for a key that has rung but is not in the buffer yet; whether one came.
bool catch_key()
{
  const auto rang = std::chrono::steady_clock::now();
  for (;;) {
    if (keypressed())
      return true;
    const auto waited = std::chrono::steady_clock::now() - rang;
    if (closing() || waited >= key_settle)
      return false;
    if (waited < key_landing)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace

void on_wake(void (*work)(), std::chrono::nanoseconds (*due)(), int place)
{
  if (place < 0 || place >= places)
    return;
  wake_work[place] = work;
  work_due[place] = due;
}

void on_waking()
{
  for (auto *work : wake_work)
    if (work)
      work();
}

std::chrono::nanoseconds sleep_at_most(std::chrono::nanoseconds limit)
{
  for (auto *due_of : work_due) {
    const std::chrono::nanoseconds due = due_of ? due_of() : std::chrono::nanoseconds(-1);
    if (due.count() >= 0)
      limit = limit.count() < 0 ? due : std::min(limit, due);
  }
  return limit;
}

void wake_waits()
{
  key_bell.ring();
  tick_bell.ring();
}

void arm_waits(bool on)
{
  keyboard_callback = on ? key_arrived : nullptr;
  set_close_button_callback(on ? close_window : nullptr);
  armed = on;
}

int next_key()
{
  if (!armed)
    return readkey();
  leave_input_to_background();
  for (;;) {
    const std::uint32_t seen = key_bell.rung.load();
    on_waking();
    if (keypressed())
      return readkey();
    if (closing())
      return 0;
    if (seen != settled) {
      // A key rang since the last quiet look: it may still be on its way.
      if (!catch_key())
        settled = seen;
      continue;
    }
    look_before_sleeping();
    key_bell.sleep(seen, sleep_at_most(key_net));
  }
}

void nap(int ms)
{
  leave_input_to_background();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Keys ring this bell too; the nap simply sleeps on for what is left.
    const std::uint32_t seen = key_bell.rung.load();
    on_waking();
    const auto left = until - std::chrono::steady_clock::now();
    if (closing() || left <= left.zero())
      return;
    look_before_sleeping();
    key_bell.sleep(seen, sleep_at_most(left));
  }
}

void wait_tick()
{
  // The tick's timer is served right here when it is due, not by a wake-up of the timer
  // thread that then wakes this one.
  wait_for_timers(true);
  for (;;) {
    const std::uint32_t seen = tick_bell.rung.load();
    on_waking();
    if (block.load() != 0)
      break;
    if (closing()) {
      wait_for_timers(false);
      return; // the flag stays as it is; nobody steps any more
    }
    const long due = timers_due_us();
    if (due < 0) {
      tick_bell.sleep(seen, sleep_at_most(std::chrono::nanoseconds(-1)));
      continue;
    }
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const long left = due - (t.tv_sec * 1'000'000L + t.tv_nsec / 1000);
    if (left > 0)
      tick_bell.sleep(seen, sleep_at_most(std::chrono::microseconds(left)));
    else
      serve_timers_here();
  }
  wait_for_timers(false);
  // The keys as they stand at the tick: what the X server has sent comes in now.
  take_input_at_tick();
  block = 0;
}
