#include "shell/present.h"
#include "shell/waits.h"
#include "shell/worm.h"
#include "text/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void discard_keys()
{
  while (keypressed())
    readkey();
}

// Shows a text page over the background, a line every 30 pixels, and waits for a key.
void display(const char *path)
{
  std::FILE *f = std::fopen(path, "r");
  if (!f)
    std::fprintf(stderr, "worm: cannot open %s: %s\n", path, std::strerror(errno));
  discard_keys();
  if (board)
    blit(board, screen, 0, 0, 0, 0, board->w, board->h);
  if (f) {
    // 99 bytes a read: a longer line goes on in the next line of the page.
    char line[100];
    for (int y = 58; std::fgets(line, sizeof line, f); y += 30) {
      if (y - 30 >= screen->h)
        break; // the rest of the page falls below the screen and could not be seen anyway
      writer(line, screen, 23, y);
    }
  }
  present_all();
  next_key();
  if (f)
    std::fclose(f);
}
