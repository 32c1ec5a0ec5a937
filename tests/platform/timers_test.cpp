// The tick timer's callbacks and the wait for a tick: the flag that blocker() raises and
// wait_tick() takes down, and the once-a-second count of steps.
#include "platform/services/timers.h"
#include "platform/services/waits.h"
#include "platform/shared.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

TEST(Timers, CallbacksCountAndTheWaitMergesTicks)
{
  struct {
    int block_before, block_after; // what one blocker() call does to the flag
  } raise[] = {{0, 1}, {1, 2}, {255, 0}};
  for (const auto &c : raise) {
    block = static_cast<std::uint8_t>(c.block_before);
    blocker();
    EXPECT_EQ(block.load(), c.block_after) << "from " << c.block_before;
  }

  block = 3; // three ticks came during a slow step: one wait takes them all
  wait_tick();
  EXPECT_EQ(block.load(), 0);

  counter = 57;
  fps = 12;
  fpscount();
  EXPECT_EQ(fps.load(), 57);
  EXPECT_EQ(counter.load(), 0);
}

TEST(Timers, TheRaisedFlagWakesTheWait)
{
  block = 0;
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    wait_tick();
    woke = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(woke) << "the wait went on with the flag down";
  blocker(); // as the timer thread does
  for (int k = 0; k < 5000 && !woke; k++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(woke) << "the raised flag did not wake the wait";
  if (woke) {
    waiter.join();
    EXPECT_EQ(block.load(), 0);
  } else {
    waiter.detach(); // asleep for good: the game would hang here
  }
}

} // namespace
