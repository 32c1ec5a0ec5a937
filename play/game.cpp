#include "play/play.h"
// placeholder until play lands
int playgame(int, int) { return 0; }
