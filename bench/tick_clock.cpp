// How steady the game's tick is: installs the tick timer at speed 3's 35 ms, waits for 200 ticks
// the way the game loop does, and reports the periods the loop saw and how long each wake-up
// took after the timer fired; "spin" as the third argument polls hard instead, for comparison.
//
// "tick_clock first [runs]" looks at the start of a game instead: at every speed, 1 to 5, it sets
// up a real one-player game again and again (setup_game, as a game from the menu does) and
// times its first two ticks from the moment the tick timer was installed, beside a plain
// clock_nanosleep timer started at the same moment as the reference for the machine's noise.
// It needs the game's data in the current directory and a 640 x 480 mode:
//   cd build/game && xvfb-run -a -s "-screen 0 640x480x24" ../bench/tick_clock first
//
// Needs a display for the library (run it under Xvfb).
#include <allegro.h>

#include "platform/services/timers.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "play/game.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

std::atomic<clock_type::rep> fired{0};

// The game's own callback, with the moment it ran written down first.
void stamped_blocker()
{
  fired = clock_type::now().time_since_epoch().count();
  blocker();
}

// For comparison only: the hard poll the game does not use, which costs a whole core.
void spin_tick()
{
  while (block.load() == 0) {
  }
  block = 0;
}

double ms(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// -- the first ticks of a game -----------------------------------------------------------------
// The library's install_int and remove_int are taken over below, so that whatever way the game
// installs its tick timer, the moment is written down and the callback stamps each tick.
std::atomic<clock_type::rep> installed{0};
std::atomic<clock_type::rep> fire[2];
std::atomic<int> fires{0};
std::atomic<clock_type::rep> reference_woke{0};
std::thread reference;

void first_blocker()
{
  int n = fires.load();
  if (n < 2) {
    fire[n] = clock_type::now().time_since_epoch().count();
    fires = n + 1;
  }
  blocker();
}

// The plain timer: one clock_nanosleep to one period after the install, on its own thread.
void start_reference(clock_type::time_point from, long period_ms)
{
  if (reference.joinable())
    reference.join();
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  auto ahead = std::chrono::nanoseconds(std::chrono::milliseconds(period_ms)) -
               (clock_type::now() - from);
  long long ns = at.tv_nsec + std::chrono::duration_cast<std::chrono::nanoseconds>(ahead).count();
  at.tv_sec += static_cast<time_t>(ns / 1000000000);
  at.tv_nsec = static_cast<long>(ns % 1000000000);
  reference = std::thread([at] {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
    reference_woke = clock_type::now().time_since_epoch().count();
  });
}

template <typename F> F real(const char *name)
{
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using install_fn = int (*)(void (*)(), long);
using remove_fn = void (*)(void (*)());
thread_local bool inside = false; // the library's install_int may go through install_int_ex

int install_with_stamp(const char *name, void (*proc)(), long speed, long period_ms)
{
  static auto *const real_int = real<install_fn>("install_int");
  static auto *const real_ex = real<install_fn>("install_int_ex");
  install_fn call = std::string(name) == "install_int" ? real_int : real_ex;
  if (proc != blocker || inside) {
    const int r = call(proc, speed);
    timers_changed();
    return r;
  }
  inside = true;
  auto now = clock_type::now();
  installed = now.time_since_epoch().count();
  start_reference(now, period_ms);
  int r = call(first_blocker, speed);
  timers_changed();
  inside = false;
  return r;
}

} // namespace

extern "C" int install_int(void (*proc)(), long speed)
{
  return install_with_stamp("install_int", proc, speed, speed);
}

extern "C" int install_int_ex(void (*proc)(), long speed)
{
  // The library's own unit: 1193181 ticks a second.
  return install_with_stamp("install_int_ex", proc, speed, (speed * 1000 + 596590) / 1193181);
}

extern "C" void remove_int(void (*proc)())
{
  static auto *const real_remove = real<remove_fn>("remove_int");
  if (proc == blocker)
    real_remove(first_blocker);
  real_remove(proc);
}

namespace {

struct spread {
  double mean = 0, lo = 1e9, hi = -1e9, worst = 0; // worst: farthest from the nominal period
};

spread summary(const std::vector<double> &xs, double nominal)
{
  spread s;
  for (double x : xs) {
    s.mean += x;
    s.lo = std::min(s.lo, x);
    s.hi = std::max(s.hi, x);
    s.worst = std::max(s.worst, std::abs(x - nominal));
  }
  s.mean /= static_cast<double>(xs.size());
  return s;
}

double since_install(std::int64_t t)
{
  return ms(clock_type::duration(t) - clock_type::duration(installed.load()));
}

int first_ticks(int runs)
{
  set_color_depth(24);
  if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0) {
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0) {
      std::fprintf(stderr, "tick_clock: no 640 x 480 mode: %s\n", allegro_error);
      return 1;
    }
  }
  board = load_pcx("graphics/board.pcx", nullptr);
  if (!board) {
    std::fprintf(stderr, "tick_clock: no graphics/board.pcx here; run it in the game directory\n");
    return 1;
  }
  std::mt19937 rng(12345);
  std::printf("first ticks of a one-player game, %d runs a speed, in ms after the tick timer was "
              "installed (worst: farthest from the period)\n",
              runs);
  std::printf("%5s %6s | %-30s | %-30s | %-26s | %-30s\n", "speed", "period",
              "first tick: mean (min..max) worst", "second - first: mean, worst",
              "the game loop saw it: mean", "clock_nanosleep: mean, worst");
  for (int speed = 1; speed <= 5; speed++) {
    const int period = tick_ms(speed); // as the game sets it
    std::vector<double> first, second, seen, ref;
    for (int run = 0; run < runs; run++) {
      // A random phase against the library's own timer thread, which keeps running.
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<int>(0, period * 1000)(rng)));
      auto s = std::make_unique<state>();
      fires = 0;
      installed = 0;
      setup_game(*s, 1, speed, true);
      wait_tick();
      auto saw = clock_type::now();
      wait_tick();
      release_game(*s);
      if (reference.joinable())
        reference.join();
      if (installed.load() == 0 || fires.load() < 2) {
        std::fprintf(stderr, "tick_clock: the game installed no tick timer through install_int\n");
        return 1;
      }
      first.push_back(since_install(fire[0].load()));
      second.push_back(since_install(fire[1].load()) - since_install(fire[0].load()));
      seen.push_back(since_install(saw.time_since_epoch().count()));
      ref.push_back(since_install(reference_woke.load()));
    }
    auto f = summary(first, period), d = summary(second, period), g = summary(seen, period),
         r = summary(ref, period);
    std::printf("%5d %6d | %7.3f (%6.3f..%6.3f) %7.3f | %7.3f, %7.3f %13s | %7.3f %18s | %7.3f, "
                "%7.3f\n",
                speed, period, f.mean, f.lo, f.hi, f.worst, d.mean, d.worst, "", g.mean, "",
                r.mean, r.worst);
  }
  destroy_bitmap(board);
  board = nullptr;
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc > 1 && std::string(argv[1]) == "first") {
    int runs = argc > 2 ? std::atoi(argv[2]) : 50;
    if (runs < 1) {
      std::fprintf(stderr, "usage: tick_clock first [runs]\n");
      return 2;
    }
    if (allegro_init() != 0) {
      std::fprintf(stderr, "tick_clock: the library needs a display (try Xvfb)\n");
      return 1;
    }
    install_timer();
    return first_ticks(runs);
  }
  int period = argc > 1 ? std::atoi(argv[1]) : 35;
  int ticks = argc > 2 ? std::atoi(argv[2]) : 200;
  bool spin = argc > 3 && std::string(argv[3]) == "spin";
  void (*wait)() = spin ? spin_tick : wait_tick;
  if (period < 1 || ticks < 2) {
    std::fprintf(stderr, "usage: tick_clock [period_ms [ticks [spin]]], or tick_clock first [runs]\n");
    return 2;
  }
  if (allegro_init() != 0) {
    std::fprintf(stderr, "tick_clock: the library needs a display (try Xvfb)\n");
    return 1;
  }
  install_timer();
  install_int(stamped_blocker, period);

  std::vector<clock_type::time_point> woke;
  std::vector<double> late;
  wait(); // the first tick only starts the clock
  woke.push_back(clock_type::now());
  for (int t = 0; t < ticks; t++) {
    wait();
    auto now = clock_type::now();
    woke.push_back(now);
    late.push_back(ms(now - clock_type::time_point(clock_type::duration(fired.load()))));
  }
  remove_int(stamped_blocker);

  std::vector<double> periods;
  for (std::size_t k = 1; k < woke.size(); k++)
    periods.push_back(ms(woke[k] - woke[k - 1]));
  double mean = 0, sd = 0, worst = 0;
  for (double p : periods)
    mean += p;
  mean /= periods.size();
  for (double p : periods) {
    sd += (p - mean) * (p - mean);
    worst = std::max(worst, std::abs(p - period));
  }
  sd = std::sqrt(sd / periods.size());
  auto [lo, hi] = std::minmax_element(periods.begin(), periods.end());
  double late_mean = 0;
  for (double l : late)
    late_mean += l;
  late_mean /= late.size();
  std::printf("%s, %d ticks of %d ms: mean %.3f ms, sd %.3f, shortest %.3f, longest %.3f, "
              "worst off by %.3f ms\n",
              spin ? "hard poll" : "wait_tick", ticks, period, mean, sd, *lo, *hi, worst);
  auto slow = std::count_if(late.begin(), late.end(), [](double l) { return l > 1.0; });
  std::printf("wake-up after the timer fired: mean %.3f ms, worst %.3f ms, %d of %d over 1 ms\n",
              late_mean, *std::max_element(late.begin(), late.end()), int(slow), ticks);
  return 0;
}
