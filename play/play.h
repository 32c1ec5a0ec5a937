// One game of one or two worms, and the timer callbacks that pace it.
#pragma once

// Plays a whole game and returns player 1's final score.
int playgame(int players, int speed);

// Timer callbacks: blocker raises the tick flag, fpscount turns the step counter into fps.
void blocker();
void fpscount();
