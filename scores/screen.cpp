#include "scores/scores.h"

#include "platform/services/keys.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/picture.h"
#include "platform/window/present.h"
#include "text/text.h"

#include <cstdio>

std::string rowline(int i, const hsrow &r)
{
  char line[25];
  for (char &c : line)
    c = ' ';
  char num[16];
  int n = std::snprintf(num, sizeof num, "%d", i + 1);
  for (int k = 0; k < n && k < 3; k++)
    line[k] = num[k];
  // The name goes in with its line feed, which the font draws like any other character.
  for (int k = 0; k < hsslot - 1 && r.name[k]; k++)
    line[3 + k] = r.name[k];
  n = std::snprintf(num, sizeof num, "%d", static_cast<int>(r.score));
  for (int k = 0; k < n && k < 6; k++)
    line[18 + k] = num[k];
  return std::string(line, 24);
}

// The table over the background, the marked row under a grey bar, until a key is pressed.
void show_hs(std::int8_t row)
{
  const int r = static_cast<std::uint8_t>(row);
  if (r > 9)
    return;
  hsread t = known_table();
  discard_keys();
  const int cx = wide() / 2;
  if (board)
    copy(board, screen, 0, 0, 0, 0, width(board), height(board));
  writer("high scores", screen, cx - 110, 75);
  // Start-up leaves translucent drawing on, so the bar lets the background show through.
  fill(screen, cx - 220, 75 + 30 * r, cx + 220, 108 + 30 * r, colour(128, 128, 128));
  for (int i = 0; i < hsrows; i++)
    writer(rowline(i, t.table.row[i]).c_str(), screen, cx - 215, 105 + 30 * i);
  writer("<<< press any key >>>", screen, cx - 200, 415);
  present_all();
  next_key();
}
