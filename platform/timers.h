// The library's timer: callbacks on its own thread, and the game's two callbacks, which raise the
// counters of platform/shared.h.
#pragma once

// Puts the game's timer thread in place of the library's: it sleeps while no timer is
// installed. Must come before the library's timer is installed.
void take_timers();
// How often that thread has woken up since the start (for the benchmarks and tests).
long timer_thread_wakeups();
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

// Sleeps until the tick flag is raised, then lowers it; returns at once, flag untouched, once
// the window is closing. While it waits, it counts the time itself whenever a callback is due,
// and the timer thread stays asleep unless the wait is more than a few milliseconds late.
void wait_tick();
