#include "shell/shell.h"
// placeholder until the menu lands
void mmenu(int *choice, int *) { *choice = 7; }
