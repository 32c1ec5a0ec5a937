// A rectangle: of a bitmap (what a screen drew where, what the presenter puts out), of a frame,
// or of the X screen (a monitor, a window). Every floor's rectangles are this one.
#pragma once

#include <algorithm>

struct area {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const area &) const = default;
};

// Whether a holds no pixel.
constexpr bool empty(const area &a) { return a.w <= 0 || a.h <= 0; }

// The pixels that a and b share; an empty rectangle (width and height 0) when they share none.
constexpr area meet(const area &a, const area &b)
{
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0)
    return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Whether a and b share a pixel.
constexpr bool overlap(const area &a, const area &b) { return !empty(meet(a, b)); }

// Whether a and b share a pixel or an edge: joining them then costs no pixel outside both.
constexpr bool meet_or_touch(const area &a, const area &b)
{
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

// The least rectangle that holds both.
constexpr area join(const area &a, const area &b)
{
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// How many pixels a holds.
constexpr long pixels_of(const area &a) { return long(a.w) * a.h; }
