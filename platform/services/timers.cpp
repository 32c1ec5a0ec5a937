#include "platform/services/timers.h"

#include "platform/services/bells.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <csignal>
#include <ctime>

#include <poll.h>
#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// ---- The timer thread ----
//
// The library's own timer thread wakes at least every 27.5 ms, timers or none. This one does
// just what it does while any timer is installed (sleeps until the next callback is due, at most
// those 27.5 ms, and counts the time that passed), and sleeps for good while none is: the
// installs below wake it, and a timer installed then counts its first period from its install.
//
// While the game waits for the tick of play, the waiting thread itself wakes when the next
// callback is due and counts the time (serve_timers_here); when that callback is the tick's own,
// the thread's own alarm stands a few milliseconds later and is moved on each time, so the
// thread sleeps through play and only steps in when the game is late, or has gone on to wait
// for something else. Any other callback (the MIDI player's) it calls on time itself, as the
// library's thread does: notes late by up to those 3 ms left silent periods in the music.

pthread_t timer_thread{};
bool timer_running = false;
std::atomic<bool> timer_alive{false};

int alarm_fd = -1;                 // the thread's alarm: a timerfd on CLOCK_MONOTONIC
std::atomic<std::uint32_t> rung{0}; // raised by every ring, so that a ring is never lost
pthread_mutex_t clock_mutex = PTHREAD_MUTEX_INITIALIZER;
long counted_us = 0;               // up to when the time was counted
bool counting = false;             // whether a timer counted down when the time was counted
std::atomic<long> due_us{-1};       // when the next callback is due; -1: none is installed
std::atomic<bool> waiter{false};   // a thread waits for the tick and counts the time itself
constexpr long waiter_lead_us = 3000;

long now_us()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000L + t.tv_nsec / 1000;
}

void set_alarm(long at_us)
{
  if (alarm_fd < 0)
    return;
  itimerspec when{};
  if (at_us >= 0)
    when.it_value = {at_us / 1'000'000, (at_us % 1'000'000) * 1000};
  if (at_us == 0)
    when.it_value = {0, 1}; // at once (zero would switch it off)
  timerfd_settime(alarm_fd, TFD_TIMER_ABSTIME, &when, nullptr);
}

void ring_timers()
{
  rung.fetch_add(1);
  set_alarm(0);
}

// How long until the next callback is due, in the library's timer units; -1 when none is
// installed. The library's count gives at most 0x8000 units (27.5 ms), so that its thread looks
// again that often; the game's thread sleeps until the callback itself, as a tick of 35 ms or
// more would otherwise wake it twice. Read without the library's lock, which only decides how
// long to sleep: an install rings after its callback is in. other: the same for every callback
// but the tick's own, which the waiting thread counts; any other (the MIDI player's, say) the
// timer thread calls on time, as the thread that ticks may be busy drawing just then.
long next_due(long &other)
{
  long next = -1;
  other = -1;
  for (int i = 0; i < MAX_TIMERS; i++)
    if ((_timer_queue[i].proc || _timer_queue[i].param_proc) && _timer_queue[i].speed > 0) {
      const long c = std::max(1L, _timer_queue[i].counter);
      next = next < 0 ? c : std::min(next, c);
      if (_timer_queue[i].proc != blocker)
        other = other < 0 ? c : std::min(other, c);
    }
  return next;
}

// Counts the time that passed since the last count, runs the callbacks that are due, and sets
// the thread's alarm for the next one. Under clock_mutex.
void count_time()
{
  const long t = now_us();
  const long passed = counting ? (t - counted_us) * (TIMERS_PER_SECOND / 1000) / 1000 : 0;
  counted_us = t;
  _handle_timer_tick(int(passed));
  long other = -1;
  const long next = next_due(other);
  counting = next >= 0;
  // Rounded up, so that a count at that time finds the callback due.
  const long per_ms = TIMERS_PER_SECOND / 1000;
  auto at = [&](long units) { return t + (units * 1000 + per_ms - 1) / per_ms; };
  const long due = counting ? at(next) : -1;
  due_us = due;
  long alarm = due;
  if (counting && waiter.load()) {
    alarm = due + waiter_lead_us;
    if (other >= 0)
      alarm = std::min(alarm, at(other));
  }
  set_alarm(alarm);
}

void *run_timers(void *)
{
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  while (timer_alive.load()) {
    const std::uint32_t seen = rung.load();
    pthread_mutex_lock(&clock_mutex);
    count_time();
    pthread_mutex_unlock(&clock_mutex);
    if (rung.load() != seen)
      continue; // a ring came while the alarm was being set, which may have put it off
    pollfd alarm{alarm_fd, POLLIN, 0};
    poll(&alarm, 1, -1);
    std::uint64_t expiries;
    [[maybe_unused]] const ssize_t n = read(alarm_fd, &expiries, sizeof expiries);
  }
  return nullptr;
}

int start_timers()
{
  alarm_fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (alarm_fd < 0)
    return -1;
  counting = false;
  due_us = -1;
  timer_alive = true;
  if (pthread_create(&timer_thread, nullptr, run_timers, nullptr) != 0) {
    timer_alive = false;
    close(alarm_fd);
    alarm_fd = -1;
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
  due_us = -1;
  close(alarm_fd);
  alarm_fd = -1;
}

std::atomic<bool> probed{false};

// A throwaway timer's callback: the library's timer thread has just woken up.
void probe()
{
  probed = true;
  tick_bell.ring();
}

} // namespace

long timers_due_us() { return timer_running ? due_us.load() : -1; }

void wait_for_timers(bool on) { waiter = on && timer_running; }

void serve_timers_here()
{
  if (!timer_running)
    return;
  const std::uint32_t seen = rung.load();
  pthread_mutex_lock(&clock_mutex);
  if (timer_alive.load())
    count_time();
  pthread_mutex_unlock(&clock_mutex);
  // An install while the time was counted may be due before the alarm that was just set: the
  // timer thread then counts again.
  if (rung.load() != seen)
    set_alarm(0);
}

std::atomic<std::uint8_t> block{0};
std::atomic<int> counter{0};
std::atomic<int> fps{0};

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

void timers_changed() { ring_timers(); }
