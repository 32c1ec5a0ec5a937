#include "platform/waits.h"

#include "platform/background.h"
#include "platform/keys.h"
#include "platform/shared.h"
#include "platform/xscreen.h"

#include <allegro.h>

#include <algorithm>
#include <climits>
#include <thread>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

bell key_bell;
bell tick_bell;

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the kernel sleeps on the bell's counter itself");

std::atomic<bool> closed{false};
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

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

std::uint32_t *word(bell &b) { return reinterpret_cast<std::uint32_t *>(&b.rung); }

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

void bell::ring()
{
  // A sleeper counts itself before the kernel compares the count it saw with rung: either this
  // sees it, or the kernel sees the raised count and does not put it to sleep.
  rung.fetch_add(1);
  if (sleepers.load() > 0)
    syscall(SYS_futex, word(*this), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void bell::sleep(std::uint32_t seen, std::chrono::nanoseconds limit)
{
  timespec ts{};
  timespec *tp = nullptr;
  if (limit.count() >= 0) {
    ts.tv_sec = static_cast<time_t>(limit.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(limit.count() % 1000000000);
    tp = &ts;
  }
  // Returns at once when the bell rang after seen was read; a signal or a spurious wake-up
  // returns early too, and every caller looks again in a loop.
  sleepers.fetch_add(1);
  syscall(SYS_futex, word(*this), FUTEX_WAIT_PRIVATE, seen, tp, nullptr, 0);
  sleepers.fetch_sub(1);
}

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

bool closing() { return closed.load(); }

void close_window()
{
  closed = true;
  key_bell.ring();
  tick_bell.ring();
}

void keep_window() { closed = false; }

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
