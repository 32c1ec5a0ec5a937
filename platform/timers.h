// The library's timer: callbacks on its own thread, and the tick flag's wait on this one.
#pragma once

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

// Sleeps until the tick flag is raised, then lowers it; returns at once, flag untouched, once
// the window is closing.
void wait_tick();
