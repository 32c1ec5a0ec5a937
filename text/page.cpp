#include "text/text.h"
// placeholder until text pages and name entry land
void display(const char *) {}
void getter(const char *, int, char *buf, int) { buf[0] = '\n'; buf[1] = 0; }
