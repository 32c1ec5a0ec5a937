// One game of one or two worms, and the timer callbacks that pace it.
#pragma once

#include <cstdint>

// Plays a whole game and returns player 1's final score.
int playgame(int players, int speed);

// Timer callbacks: blocker raises the tick flag, fpscount turns the step counter into fps.
void blocker();
void fpscount();

// Sleeps until the tick flag is raised, then lowers it.
void wait_tick();

// A point of a worm's trail, in field coordinates.
struct point {
  std::int32_t x, y;
};

// Turns a worm's trail ring into a line from its oldest point (0) to its head (count - 1);
// newest is the index of the head. Points from count on are left alone.
void sort(point *points, int newest, int count);
