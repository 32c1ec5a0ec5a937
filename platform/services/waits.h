// Where the game waits: for a key, for a timer tick, for a pause to pass. Each wait sleeps until
// the library's keyboard, its timer or the window's close button rings a bell, then looks again.
#pragma once

#include "platform/services/bells.h"

#include <chrono>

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

// The next key as readkey() gives it, asleep until one is waiting; 0, with no key read, once
// the window is closing.
int next_key();

// Sleeps until the tick flag is raised, then lowers it; returns at once, flag untouched, once
// the window is closing. While it waits, it counts the time itself whenever a callback is due,
// and the timer thread stays asleep unless the wait is more than a few milliseconds late.
void wait_tick();

// Sleeps for ms milliseconds, or less when the window closes meanwhile.
void nap(int ms);

