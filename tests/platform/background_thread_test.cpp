// The game's background thread in the library's place: it sleeps while it has nothing to do,
// runs the X round when asked and the sound driver's update at the pace of the library's own,
// and never runs a handler while the library holds them off. (The timer thread needs the X
// system to start: the end-to-end test of a sleeping game counts its wake-ups.)
#include "platform/services/background_thread.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

std::atomic<int> x_rounds{0}, sound_calls{0};
void x_round(int) { x_rounds++; }
void sound_update(int) { sound_calls++; }

// Waits up to two seconds for done().
template <typename F>
bool within(F done)
{
  const auto until = clock_type::now() + 2s;
  while (!done() && clock_type::now() < until)
    std::this_thread::sleep_for(1ms);
  return done();
}

TEST(Background, SleepsUntilAskedAndPacesTheSoundLikeTheLibrary)
{
  take_background();
  bg_manager &m = _bg_man_pthreads;
  ASSERT_EQ(m.init(), 0);
  // The first handler is the X driver's; with no display it runs only when asked.
  ASSERT_EQ(m.register_func(x_round), 0);
  std::this_thread::sleep_for(50ms);
  const int x_before = x_rounds.load();
  const long quiet = background_wakeups();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(background_wakeups(), quiet) << "woke up with nothing to do";
  wake_background();
  EXPECT_TRUE(within([&] { return x_rounds.load() > x_before; })) << "an asked round never ran";

  // Held off, nothing runs; let go, the round asked meanwhile runs.
  m.disable_interrupts();
  EXPECT_NE(m.interrupts_disabled(), 0);
  const int held_at = x_rounds.load();
  wake_background();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(x_rounds.load(), held_at) << "a handler ran while the library held them off";
  m.enable_interrupts();
  EXPECT_TRUE(within([&] { return x_rounds.load() > held_at; }));

  // A sound driver's update: one call for every 10 ms that passed, never more (a file that
  // always has room then fills at the pace of the sound itself).
  const auto from = clock_type::now();
  ASSERT_EQ(m.register_func(sound_update), 0);
  std::this_thread::sleep_for(500ms);
  const int calls = sound_calls.load();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - from);
  EXPECT_GE(calls, 1);
  EXPECT_LE(calls, ms.count() / 10 + 1) << "more calls than 10 ms steps in " << ms.count() << " ms";

  // Taken out, the thread goes quiet again.
  ASSERT_EQ(m.unregister_func(sound_update), 0);
  EXPECT_EQ(m.unregister_func(sound_update), -1) << "taken out twice";
  std::this_thread::sleep_for(50ms);
  const long after = background_wakeups();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(background_wakeups(), after);
  m.unregister_func(x_round);
  m.exit();
}

} // namespace
