// A picture on its way to the display: 32 bits a pixel, each 8-bit channel where the display
// wants it. The presenter fills it from the canvas, enlarged; the window shows it.
#pragma once

#include <cstdint>

struct frame {
  std::uint32_t *pixels = nullptr;
  int pitch = 0; // pixels from the start of one row to the start of the next
  int w = 0, h = 0;
  int r_shift = 16, g_shift = 8, b_shift = 0;

  std::uint32_t *row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
  std::uint32_t pixel(int r, int g, int b) const
  {
    return std::uint32_t(r) << r_shift | std::uint32_t(g) << g_shift | std::uint32_t(b) << b_shift;
  }
};
