// One game of one or two worms.
#pragma once

// Plays a whole game and returns player 1's final score.
int playgame(int players, int speed);
