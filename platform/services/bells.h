// The bells that wake the waits (a key, a tick of the timer), and the flag that the close button
// raises, which every wait looks at. Any thread rings; only a wait sleeps.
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

// Whether the player has closed the window; once raised it stays up for the rest of the run.
bool closing();
// The close button's callback: raises the flag and wakes every wait.
void close_window();
// Lowers the flag again, for tests.
void keep_window();
