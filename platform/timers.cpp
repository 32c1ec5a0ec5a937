#include "platform/timers.h"

#include "platform/shared.h"
#include "platform/waits.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <csignal>
#include <ctime>

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// ---- The timer thread ----
//
// The library's own timer thread wakes at least every 27.5 ms, timers or none. This one does
// just what it does while any timer is installed (sleeps until the next callback is due, at most
// those 27.5 ms, and counts the time that passed), and sleeps for good while none is: the
// installs below wake it, and a timer installed then counts its first period from its install.

pthread_t timer_thread{};
bool timer_running = false;
std::atomic<bool> timer_alive{false};
std::atomic<std::uint32_t> timer_rung{0};
std::atomic<long> timer_wakeups{0};

void ring_timers()
{
  timer_rung.fetch_add(1);
  syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&timer_rung), FUTEX_WAKE_PRIVATE, 1,
          nullptr, nullptr, 0);
}

long now_us()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000L + t.tv_nsec / 1000;
}

// Whether any callback is installed; read without the library's lock, which only decides how
// long to sleep: an install rings after its callback is in.
bool any_timer()
{
  for (int i = 0; i < MAX_TIMERS; i++)
    if ((_timer_queue[i].proc || _timer_queue[i].param_proc) && _timer_queue[i].speed > 0)
      return true;
  return false;
}

void *run_timers(void *)
{
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  long last = now_us();
  bool idle = true; // nothing was counting down when the thread went to sleep
  while (timer_alive.load()) {
    const std::uint32_t seen = timer_rung.load();
    const long t = now_us();
    const long passed = idle ? 0 : (t - last) * (TIMERS_PER_SECOND / 1000) / 1000;
    last = t;
    const long next = _handle_timer_tick(int(passed));
    idle = !any_timer();
    timespec limit{};
    timespec *until = nullptr;
    if (!idle) {
      const long us = next * 1000 / (TIMERS_PER_SECOND / 1000);
      limit = {us / 1'000'000, (us % 1'000'000) * 1000};
      until = &limit;
    }
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&timer_rung), FUTEX_WAIT_PRIVATE, seen,
            until, nullptr, 0);
    timer_wakeups.fetch_add(1);
  }
  return nullptr;
}

int start_timers()
{
  timer_alive = true;
  if (pthread_create(&timer_thread, nullptr, run_timers, nullptr) != 0) {
    timer_alive = false;
    return -1;
  }
  timer_running = true;
  return 0;
}

void stop_timers()
{
  if (!timer_running)
    return;
  timer_alive = false;
  ring_timers();
  if (pthread_equal(pthread_self(), timer_thread))
    pthread_detach(timer_thread);
  else
    pthread_join(timer_thread, nullptr);
  timer_running = false;
}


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

void take_timers()
{
  timerdrv_unix_pthreads.init = start_timers;
  timerdrv_unix_pthreads.exit = stop_timers;
}

long timer_thread_wakeups() { return timer_wakeups.load(); }

void timers_changed() { ring_timers(); }
