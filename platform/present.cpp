#include "platform/present.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstring>

namespace {

BITMAP *real = nullptr;   // the screen the library gave us
BITMAP *before = nullptr; // `screen` as it was, given back when presenting stops
BITMAP *canvas = nullptr; // what the game draws on, standing in for it
BITMAP *big = nullptr;    // the canvas scaled up, for n > 1: copied to the real screen from here
placement at;
void (*push_frame)() = nullptr;

// The changed rectangles since the last present. Overlapping ones are merged as they come; past
// this many, a new one joins the one it grows least (a worm redrawn whole after a meal).
struct patch {
  int x, y, w, h;
};
constexpr int most_rects = 24;
patch marks[most_rects];
int marked = 0;

bool meet_or_touch(const patch &a, const patch &b)
{
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

patch join(const patch &a, const patch &b)
{
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Each pixel of row y from x to x + w of the canvas, n times over, into row y * n of big.
template <int bytes>
void widen_row(int x, int y, int w, int n)
{
  const unsigned char *from = canvas->line[y] + x * bytes;
  unsigned char *to = big->line[y * n] + x * n * bytes;
  for (int i = 0; i < w; i++, from += bytes)
    for (int k = 0; k < n; k++, to += bytes)
      std::memcpy(to, from, bytes);
}

void widen(int x, int y, int w, int h, int n)
{
  const int bytes = (bitmap_color_depth(canvas) + 7) / 8;
  for (int row = y; row < y + h; row++) {
    switch (bytes) {
    case 4: widen_row<4>(x, row, w, n); break;
    case 3: widen_row<3>(x, row, w, n); break;
    case 2: widen_row<2>(x, row, w, n); break;
    default: widen_row<1>(x, row, w, n); break;
    }
    const unsigned char *first = big->line[row * n] + x * n * bytes;
    for (int k = 1; k < n; k++)
      std::memcpy(big->line[row * n + k] + x * n * bytes, first, std::size_t(w) * n * bytes);
  }
}

// One rectangle of the canvas onto the real screen.
void put(const patch &r)
{
  if (at.n == 1) {
    blit(canvas, real, r.x, r.y, at.x + r.x, at.y + r.y, r.w, r.h);
    return;
  }
  widen(r.x, r.y, r.w, r.h, at.n);
  blit(big, real, r.x * at.n, r.y * at.n, at.x + r.x * at.n, at.y + r.y * at.n, r.w * at.n,
       r.h * at.n);
}

void forget_marks()
{
  marked = 0;
}

void push()
{
  forget_marks();
  if (push_frame)
    push_frame();
}

// Run by the library's shutdown before it closes the graphics mode, which frees `screen`: that
// must be the real one then, also when a signal ends the game.
void give_screen_back()
{
  if (real && screen == canvas)
    screen = before;
}

void free_all()
{
  if (big)
    destroy_bitmap(big);
  if (canvas)
    destroy_bitmap(canvas);
  big = canvas = nullptr;
}

} // namespace

bool start_presenting(BITMAP *target, int w, int h, placement where, void (*push_fn)())
{
  stop_presenting();
  if (!target || where.n < 1)
    return false;
  const int depth = bitmap_color_depth(target);
  canvas = create_bitmap_ex(depth, w, h);
  if (where.n > 1)
    big = create_bitmap_ex(depth, w * where.n, h * where.n);
  if (!canvas || (where.n > 1 && !big)) {
    free_all();
    return false;
  }
  clear_bitmap(canvas);
  clear_bitmap(target);
  real = target;
  before = screen;
  at = where;
  push_frame = push_fn;
  forget_marks();
  screen = canvas;
  _add_exit_func(give_screen_back, "give_screen_back");
  return true;
}

void stop_presenting()
{
  if (!real)
    return;
  _remove_exit_func(give_screen_back);
  give_screen_back();
  free_all();
  real = nullptr;
  push_frame = nullptr;
  forget_marks();
}

bool presenting() { return real != nullptr; }

placement presented_at() { return at; }

BITMAP *presented_on() { return real; }

void changed(int x, int y, int w, int h)
{
  if (!real)
    return;
  // Clipped to the canvas.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, canvas->w), y1 = std::min(y + h, canvas->h);
  if (x1 <= x0 || y1 <= y0)
    return;
  patch r{x0, y0, x1 - x0, y1 - y0};
  // Merged with every mark it meets, which may then meet others.
  for (int i = 0; i < marked;) {
    if (meet_or_touch(marks[i], r)) {
      r = join(marks[i], r);
      marks[i] = marks[--marked];
      i = 0;
    } else {
      i++;
    }
  }
  if (marked < most_rects) {
    marks[marked++] = r;
    return;
  }
  auto area = [](const patch &a) { return long(a.w) * a.h; };
  int best = 0;
  long least = -1;
  for (int i = 0; i < marked; i++) {
    const long growth = area(join(marks[i], r)) - area(marks[i]);
    if (least < 0 || growth < least)
      best = i, least = growth;
  }
  marks[best] = join(marks[best], r);
}

std::vector<area> marked_rects()
{
  std::vector<area> out;
  for (int i = 0; i < marked; i++)
    out.push_back({marks[i].x, marks[i].y, marks[i].w, marks[i].h});
  return out;
}

void present()
{
  if (!real || marked == 0)
    return;
  for (int i = 0; i < marked; i++)
    put(marks[i]);
  push();
}

void present_all()
{
  if (!real)
    return;
  put({0, 0, canvas->w, canvas->h});
  push();
}
