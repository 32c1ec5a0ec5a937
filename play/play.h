// One game of one or two worms, and the timer callbacks that pace it.
#pragma once

#include <cstdint>

// Plays a whole game and returns player 1's final score.
int playgame(int players, int speed);

// Timer callbacks: blocker raises the tick flag, fpscount turns the step counter into fps.
void blocker();
void fpscount();

// Sleeps until the tick flag is raised, then lowers it; returns at once, flag untouched, once
// the window is closing.
void wait_tick();

// Installs proc as a timer callback every ms milliseconds, its first call one full period after
// this returns (which takes up to one idle sleep of the library's timer thread).
void start_ticks(void (*proc)(), int ms);
// Gets the library's timer thread out of its idle sleep and keeps it awake until the next
// start_ticks(), which then has nothing to wait for: called at start-up, while the data loads.
void wake_timers();

// A point of a worm's trail, in field coordinates.
struct point {
  std::int32_t x, y;
};

// Turns a worm's trail ring into a line from its oldest point (0) to its head (count - 1);
// newest is the index of the head. Points from count on are left alone.
void sort(point *points, int newest, int count);
