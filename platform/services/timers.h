// The library's timer: callbacks on its own thread, and the game's two callbacks with the
// counters they raise.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<std::uint8_t> block; // tick flag, raised by blocker()
extern std::atomic<int> counter;        // worm steps drawn this second
extern std::atomic<int> fps;            // worm steps drawn in the last second

// Puts the game's timer thread in place of the library's: it sleeps while no timer is
// installed. Must come before the library's timer is installed.
void take_timers();
// Wakes that thread to look at the installed timers again: every install of a timer calls it.
void timers_changed();

// Installs proc as a timer callback every ms milliseconds, as the library counts it.
void tick_every(void (*proc)(), int ms);
// The same, its first call one full period after this returns (which takes up to one idle sleep
// of the library's timer thread).
void start_ticks(void (*proc)(), int ms);
// Takes a callback off the timer again.
void stop_ticks(void (*proc)());
// Gets the library's timer thread out of its idle sleep and keeps it awake until the next
// start_ticks(), which then has nothing to wait for: called at start-up, while the data loads.
void wake_timers();

// The game's timer callbacks, on the library's timer thread; they touch only atomics and the
// bell. blocker raises the tick flag and rings tick_bell; fpscount turns the step counter into
// fps once a second.
void blocker();
void fpscount();

// For the wait for the tick of play (waits.h), which counts the time itself while it waits:
// when the next callback is due (CLOCK_MONOTONIC, microseconds; -1 when none is installed or
// the game's timer thread is not in use); a thread starts (on) or stops (off) waiting for the
// tick, and while one waits, the timer thread's alarm stands a few milliseconds after each
// callback's time; and the time counted on the waiting thread, when a callback is due.
long timers_due_us();
void wait_for_timers(bool on);
void serve_timers_here();
