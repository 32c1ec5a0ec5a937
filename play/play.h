// One game of one or two worms.
#pragma once

struct replay;

// Plays a whole game and returns player 1's final score. With keep, the game is recorded there
// tick by tick (its start and every tick's keys).
int playgame(int players, int speed, replay *keep = nullptr);

// Plays a recorded game back on the screen from its start and its keys, to its end picture and
// verdict; Escape leaves it early. The tick whose match differs from the recording's checksum,
// or -1 when none does.
long replaygame(const replay &r);
