// How steady the game's tick is: installs the tick timer at speed 3's 35 ms, waits for 200 ticks
// the way the game loop does, and reports the periods the loop saw and how long each wake-up
// took after the timer fired; "spin" as the third argument polls hard instead, for comparison.
// Needs a display for the library (run it under Xvfb).
#include "play/play.h"
#include "shell/worm.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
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

} // namespace

int main(int argc, char **argv)
{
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
