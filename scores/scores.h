// Score entry after a one-player game, and the high-score table screen.
#pragma once

#include <cstdint>

// Enters score into hiscores when it earns a place, asking for a name; returns the row or 10.
std::int8_t checkscore(int score);
// Shows the table with row marked; does nothing for a row outside 0..9.
void show_hs(std::int8_t row);
