// The waits on the tests' keyboard typed as the library's is: the keyboard callback runs on
// another thread just before the key lands in the buffer. Every kind of wait must sleep through
// nothing, wake for what it waits for, and give way when the window closes.
#include "platform/services/timers.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "play/game.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "tests/platform/typing.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

TEST_F(waits, KeysWakeTheKeyWaitAndAreReadInOrder)
{
  type_key(press(KEY_Q, 'q')); // there before the wait: taken at once
  int got[3] = {};
  waiter w([&] {
    for (int &k : got)
      k = next_key();
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(w.back()) << "the wait went on without a second key";
  type_key(press(KEY_W, 'w'));
  type_key(press(KEY_E, 'e'));
  ASSERT_TRUE(w.back_soon()) << "typed keys did not wake the wait";
  EXPECT_EQ(got[0], press(KEY_Q, 'q'));
  EXPECT_EQ(got[1], press(KEY_W, 'w'));
  EXPECT_EQ(got[2], press(KEY_E, 'e'));
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(waits, NapLastsItsTimeWhatEverKeysCome)
{
  const auto start = std::chrono::steady_clock::now();
  waiter w([] { nap(120); });
  for (int i = 0; i < 5; i++) {
    std::this_thread::sleep_for(10ms);
    type_key(press(KEY_SPACE, ' '));
  }
  ASSERT_TRUE(w.back_soon());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 120ms) << "a key cut the nap short";
}

TEST_F(waits, TheTickFlagWakesTheTickWaitAndTheCloseFlagLeavesItAlone)
{
  block = 0;
  waiter w([] { wait_tick(); });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(w.back()) << "the tick wait went on with the flag down";
  type_key(press(KEY_SPACE, ' ')); // keys are not ticks
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(w.back()) << "a key ended the tick wait";
  blocker();
  ASSERT_TRUE(w.back_soon()) << "the raised flag did not wake the tick wait";
  EXPECT_EQ(block.load(), 0);

  block = 0;
  waiter closed([] { wait_tick(); });
  std::this_thread::sleep_for(20ms);
  close_window();
  ASSERT_TRUE(closed.back_soon()) << "closing the window did not wake the tick wait";
  EXPECT_EQ(block.load(), 0) << "no tick came, so none may be taken";
}

// Every screen that waits, started with nothing to read; closing the window must end each.
TEST_F(waits, EveryWaitGivesWayWhenTheWindowCloses)
{
  int choice = 2, speed = 4;
  char name[15];
  std::string text;
  state game;
  struct {
    const char *what;
    std::function<void()> wait;
    std::vector<int> typed; // keys typed while it waits, before the window closes
    std::function<void()> check = [] {};
  } cases[] = {
      {"a key wait", [] { EXPECT_EQ(next_key(), 0) << "a closing window reads no key"; }, {}},
      {"a nap", [] { nap(60000); }, {}},
      {"the menu", [&] { mmenu(&choice, &speed); }, {press(KEY_UP)},
       [&] {
         EXPECT_EQ(choice, 7) << "the menu leaves as by exit";
         EXPECT_EQ(speed, 4);
       }},
      {"a text page", [] { display("help.txt"); }, {}},
      {"the table", [] { show_hs(0); }, {}},
      {"the name entry", [&] { getter("enter your name", 15, name, sizeof name); },
       {press(KEY_A, 'a'), press(KEY_B, 'b')},
       [&] { EXPECT_STREQ(name, "ab\n") << "the entry ends as by Enter"; }},
      {"the two-player verdict",
       [&] {
         setup_game(game, 2, 3);
         game.ended = 2;
         finish_game(game);
       },
       {}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    keep_window();
    key_looks = 0;
    waiter w(c.wait);
    if (!c.typed.empty())
      until_looked();
    for (int k : c.typed)
      type_key(k);
    until_read();
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(w.back()) << "it went on with nothing to go on";
    close_window();
    EXPECT_TRUE(w.back_soon()) << "closing the window did not end it";
    if (w.back())
      c.check();
    EXPECT_EQ(keys_left(), 0u) << "a typed key was left unread";
  }
}

TEST_F(waits, UnhookedTheKeyWaitIsPlainReadkey)
{
  arm_waits(false);
  EXPECT_EQ(keyboard_callback, nullptr);
  land_key(press(KEY_X, 'x'));
  EXPECT_EQ(next_key(), press(KEY_X, 'x'));
  close_window();
  // Without the hooks nothing could wake a sleep, so the wait is readkey's own.
  waiter w([] { EXPECT_EQ(next_key(), press(KEY_Y, 'y')); });
  std::this_thread::sleep_for(20ms);
  land_key(press(KEY_Y, 'y'));
  EXPECT_TRUE(w.back_soon());
}

} // namespace
