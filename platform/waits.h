// Where the game waits: for a key, for a timer tick, for a pause to pass. Each wait sleeps until
// the library's keyboard, its timer or the window's close button rings a bell, then looks again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// A wake-up call from another thread. ring() from any thread; sleep() returns once the bell has
// rung since seen was read from rung, or when the time limit runs out (a negative limit: none).
struct bell {
  std::atomic<std::uint32_t> rung{0};
  std::atomic<int> sleepers{0}; // a ring with nobody asleep makes no call to the kernel
  void ring();
  void sleep(std::uint32_t seen, std::chrono::nanoseconds limit);
};

extern bell key_bell;  // rung for every key on its way into the key buffer
extern bell tick_bell; // rung by the timer callbacks

// Work that every wait does each time it wakes, before it looks again (the window's new size,
// say), on the waiting thread; and a wake-up for every wait, from any thread, for such work.
// due, if given, says how soon the work has something to do by itself (negative: not until it
// is woken): no wait sleeps past that. There are three places for such work: the window's (0),
// the network's (1) and the pads' (2).
void on_wake(void (*work)(), std::chrono::nanoseconds (*due)() = nullptr, int place = 0);
void wake_waits();
// Runs that work now, as a wait does on waking.
void on_waking();
// The longest a wait may sleep, at most limit (negative: no limit), before that work is due.
std::chrono::nanoseconds sleep_at_most(std::chrono::nanoseconds limit);

// Hooks the keyboard and the window's close button to the bells (on) or unhooks them (off).
// Until then next_key() is plain readkey(), as for the tests' own keyboards.
void arm_waits(bool on = true);

// Whether the player has closed the window; once raised it stays up for the rest of the run.
bool closing();
// The close button's callback: raises the flag and wakes every wait.
void close_window();
// Lowers the flag again, for tests.
void keep_window();

// The next key as readkey() gives it, asleep until one is waiting; 0, with no key read, once
// the window is closing.
int next_key();

// Sleeps for ms milliseconds, or less when the window closes meanwhile.
void nap(int ms);

