// How steady the game's tick is: installs the tick timer at speed 3's 35 ms, waits for 200 ticks
// the way the game loop does, and reports the periods the loop saw and how long each wake-up
// took after the timer fired; "spin" as the third argument polls hard instead, for comparison.
//
// "tick_clock first [trials [plain]]" times the first two ticks after the install at every
// speed, the way a game starts its timer (or with a bare install_int for "plain"), beside a
// clock_nanosleep of one period as the machine's own noise.
// Needs a display for the library (run it under Xvfb).
#include "play/play.h"
#include "shell/worm.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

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

struct spread {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  void print(const char *what) const
  {
    double mean = 0;
    for (double x : v)
      mean += x;
    mean /= static_cast<double>(v.size());
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::printf("  %-34s mean %7.3f  shortest %7.3f  longest %7.3f ms\n", what, mean, *lo, *hi);
  }
};

// One period of ms by clock_nanosleep to an absolute time; how long it really took.
double plain_period(int period)
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  auto start = clock_type::now();
  t.tv_nsec += period * 1000000L;
  t.tv_sec += t.tv_nsec / 1000000000L;
  t.tv_nsec %= 1000000000L;
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
  return ms(clock_type::now() - start);
}

int first_ticks(int trials, bool plain)
{
  std::mt19937 pick(7);
  std::uniform_int_distribution<int> gap(0, 40);
  for (int speed = 1; speed <= 5; speed++) {
    const int period = 65 - 10 * speed;
    spread call, ret, second, nano;
    for (int t = 0; t < trials; t++) {
      // A random pause first, so the install falls anywhere in the timer thread's idle sleep.
      std::this_thread::sleep_for(std::chrono::milliseconds(gap(pick)));
      block = 0;
      auto asked = clock_type::now();
      if (plain)
        install_int(blocker, period);
      else
        start_ticks(blocker, period);
      auto installed = clock_type::now();
      wait_tick();
      auto one = clock_type::now();
      wait_tick();
      auto two = clock_type::now();
      remove_int(blocker);
      call.add(ms(one - asked));
      ret.add(ms(one - installed));
      second.add(ms(two - one));
      nano.add(plain_period(period));
    }
    std::printf("speed %d, period %d ms, %d starts, %s:\n", speed, period, trials,
                plain ? "install_int" : "start_ticks");
    call.print("first tick after the install call");
    ret.print("first tick after the install returned");
    second.print("second tick after the first");
    nano.print("clock_nanosleep of one period");
  }
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc > 1 && std::string(argv[1]) == "first") {
    int trials = argc > 2 ? std::atoi(argv[2]) : 20;
    bool plain = argc > 3 && std::string(argv[3]) == "plain";
    if (trials < 1) {
      std::fprintf(stderr, "usage: tick_clock first [trials [plain]]\n");
      return 2;
    }
    if (allegro_init() != 0) {
      std::fprintf(stderr, "tick_clock: the library needs a display (try Xvfb)\n");
      return 1;
    }
    install_timer();
    return first_ticks(trials, plain);
  }
  int period = argc > 1 ? std::atoi(argv[1]) : 35;
  int ticks = argc > 2 ? std::atoi(argv[2]) : 200;
  bool spin = argc > 3 && std::string(argv[3]) == "spin";
  void (*wait)() = spin ? spin_tick : wait_tick;
  if (period < 1 || ticks < 2) {
    std::fprintf(stderr, "usage: tick_clock [period_ms [ticks [spin]]]\n");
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
