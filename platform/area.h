// A rectangle of a bitmap, shared by the screens that keep track of what they drew where.
#pragma once

struct area {
  int x, y, w, h;
  bool operator==(const area &) const = default;
};
