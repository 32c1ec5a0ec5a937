#include "text/text.h"

#include "platform/services/data.h"
#include "platform/services/keys.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/present.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// Shows a text page over the background, a line every 30 pixels, and waits for a key.
void display(const char *path)
{
  std::string why;
  std::FILE *f = open_data(path, why);
  if (!f)
    std::fprintf(stderr, "worm: cannot open %s: %s\n", path,
                 why.empty() ? std::strerror(errno) : why.c_str());
  discard_keys();
  if (board)
    copy(board, screen, 0, 0, 0, 0, width(board), height(board));
  if (f) {
    // 99 bytes a read: a longer line goes on in the next line of the page.
    char line[100];
    for (int y = 58; std::fgets(line, sizeof line, f); y += 30) {
      if (y - 30 >= height(screen))
        break; // the rest of the page falls below the screen and could not be seen anyway
      writer(line, screen, 23, y);
    }
  }
  present_all();
  next_key();
  if (f)
    std::fclose(f);
}
