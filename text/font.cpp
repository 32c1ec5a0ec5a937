#include "text/text.h"

#include "platform/shared.h"

int glyph(unsigned char c)
{
  if (static_cast<unsigned char>(c - 'a') < 26)
    return c - 87;
  if (static_cast<unsigned char>(c - 'A') < 26)
    return c - 55;
  if (static_cast<unsigned char>(c - '0') < 10)
    return c - 48;
  // The rest comes from the map line; a character listed twice takes its later cell.
  int g = -1;
  for (int p = 36; p < 256 && mark[p]; p++)
    if (static_cast<unsigned char>(mark[p]) == c)
      g = p;
  return g < 0 ? 40 : g;
}

void putter(char c, BITMAP *bmp, int x, int y)
{
  if (!fnt || !bmp)
    return; // no strip, no glyphs: text simply does not show
  copy_masked(fnt, bmp, 30 * glyph(static_cast<unsigned char>(c)), 0, x, y - 30, 29, 30);
}

void writer(const char *text, BITMAP *bmp, int x, int y)
{
  for (int i = 0; text[i]; i++)
    putter(text[i], bmp, x + 20 * i, y);
}
