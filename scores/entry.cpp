#include "scores/scores.h"
// placeholder until score entry and the table screen land
std::int8_t checkscore(int) { return 10; }
void show_hs(std::int8_t) {}
