// reset: writes a fresh high-score file with the default table into the current folder.
#include "scores/table.h"

#include <cstdio>
#include <string>

int main()
{
  std::string why;
  if (!save_table(fresh_table(), "hiscores", why)) {
    std::fprintf(stderr, "reset: cannot write hiscores: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
