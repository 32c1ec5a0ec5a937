// Score entry after a one-player game, and the high-score table screen.
#pragma once

#include "scores/table.h"

#include <cstdint>
#include <string>

// Enters score into hiscores when it earns a place, asking for a name; returns the row or 10.
// A window closed during the name leaves the file alone and gives 10 as well.
std::int8_t checkscore(int score);
// Shows the table with row marked; does nothing for a row outside 0..9.
void show_hs(std::int8_t row);

// The 24 characters that show row i of the table: rank from column 0, the name with its line
// feed from column 3, the score from column 18 (its first six characters), spaces elsewhere.
std::string rowline(int i, const hsrow &r);

// The table as this run knows it: the one in hiscores, or, after a save that failed, the table
// that should have been saved. Says on stderr when the file is damaged or cannot be read.
hsread known_table();
// Forgets a table kept after a failed save (for a fresh start, as in tests).
void forget_table();

// How the game's saves wait for the lock on their folder: 5 s at most, and no longer once a
// signal has come to end the run.
lock_wait save_wait();
