#include "platform/services/bells.h"

#include <climits>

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
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

std::uint32_t *word(bell &b) { return reinterpret_cast<std::uint32_t *>(&b.rung); }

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

bool closing() { return closed.load(); }

void close_window()
{
  closed = true;
  key_bell.ring();
  tick_bell.ring();
}

void keep_window() { closed = false; }
