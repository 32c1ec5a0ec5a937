#include "platform/window/icon.h"

#include "platform/services/data.h"

#include <allegro.h>

#include <cstdio>
#include <iterator>

std::vector<unsigned long> load_icon(const char *name, std::string &why)
{
  // Those taskbars and title bars want as well as the desktop's, smallest first.
  static const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
  const int tall = sizes[std::size(sizes) - 1];
  int wide = 0;
  for (int n : sizes)
    wide += n;
  std::vector<unsigned long> icon;
  if (std::FILE *f = open_data(name, why))
    std::fclose(f);
  else if (!why.empty())
    return icon; // the library's loader would hang on a pipe
  // Loaded at 32 bits, the only depth that keeps the alpha.
  const int depth = get_color_depth();
  set_color_depth(32);
  BITMAP *b = load_tga(name, nullptr);
  set_color_depth(depth);
  if (!b) {
    why = "is missing or damaged";
    return icon;
  }
  if (b->w != wide || b->h != tall) {
    why = "is " + std::to_string(b->w) + " x " + std::to_string(b->h) + ", not " +
          std::to_string(wide) + " x " + std::to_string(tall);
    destroy_bitmap(b);
    return icon;
  }
  int left = 0;
  for (int n : sizes) {
    icon.push_back(static_cast<unsigned long>(n));
    icon.push_back(static_cast<unsigned long>(n));
    for (int y = 0; y < n; y++)
      for (int x = left; x < left + n; x++) {
        const int c = getpixel(b, x, y);
        icon.push_back(static_cast<unsigned long>(geta32(c)) << 24 |
                       static_cast<unsigned long>(getr32(c)) << 16 |
                       static_cast<unsigned long>(getg32(c)) << 8 |
                       static_cast<unsigned long>(getb32(c)));
      }
    left += n;
  }
  destroy_bitmap(b);
  return icon;
}
