#include "shell/shell.h"
// placeholder until the farewell lands
void extro() {}
