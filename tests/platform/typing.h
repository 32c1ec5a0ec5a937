// The tests' keyboard typed as the library's is, a wait on a thread of its own, and the fixture
// of the tests of the waits: what the tests of the waits and of score entry share.
#pragma once

#include "platform/services/waits.h"
#include "platform/shared.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

// A key as the library hands it in: the callback first, the key in the buffer a moment later.
inline void type_key(int k)
{
  ASSERT_NE(keyboard_callback, nullptr) << "the waits hooked nothing to the keyboard";
  EXPECT_EQ(keyboard_callback(k), k) << "the callback must pass the key on unchanged";
  std::this_thread::sleep_for(200us);
  land_key(k);
}

// Waits until a screen has looked at the buffer n times: its discard of waiting keys, then its
// first look for a key of its own, so that a key typed now reaches it.
inline void until_looked(int n = 2)
{
  for (int k = 0; k < 5000 && key_looks < n; k++)
    std::this_thread::sleep_for(1ms);
}

// Waits until the screen has taken every key typed so far.
inline void until_read()
{
  for (int k = 0; k < 5000 && keys_left() > 0; k++)
    std::this_thread::sleep_for(1ms);
}

// A wait run on a thread of its own, so that the test can look at it and wake it.
class waiter {
public:
  explicit waiter(std::function<void()> f) : t([this, f] {
    f();
    done = true;
  })
  {
  }
  ~waiter()
  {
    if (done)
      t.join();
    else
      t.detach(); // asleep for good: the game would hang here
  }
  bool back() const { return done; }
  // Whether it came back within a generous time (a hang shows as false, a slow machine does not).
  bool back_soon() const
  {
    for (int k = 0; k < 5000 && !done; k++)
      std::this_thread::sleep_for(1ms);
    return done;
  }

private:
  std::atomic<bool> done{false};
  std::thread t;
};

class waits : public ::testing::Test {
protected:
  void SetUp() override
  {
    fresh_world();
    keys_come_live();
    keep_window();
    arm_waits();
  }
  void TearDown() override
  {
    arm_waits(false);
    keep_window();
  }
};
