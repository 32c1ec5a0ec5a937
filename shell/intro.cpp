#include "shell/shell.h"
// placeholder until the title lands
void intro() {}
