#include "platform/window/present.h"

#include "platform/window/fit.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

BITMAP *real = nullptr;   // the screen the library gave us
BITMAP *before = nullptr; // `screen` as it was, given back when presenting stops
BITMAP *canvas = nullptr; // what the game draws on, standing in for it
BITMAP *big = nullptr;    // the canvas scaled up, for n > 1: copied to the real screen from here
placement at;
void (*push_frame)() = nullptr;

// Or the game's own frames, shown by a sink.
bool to_sink = false;
frame_sink sink{};
frame out;           // the picture as it goes to the window
fit_plan plan;       // for a fit placement
bool fitting = false;

// The changed rectangles since the last present. Overlapping ones are merged as they come; past
// this many, a new one joins the one it grows least (a worm redrawn whole after a meal).
constexpr int most_rects = 24;
area marks[most_rects];
int marked = 0;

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

// Where the library keeps red, green and blue in a canvas pixel, and the canvas's bytes a pixel.
struct canvas_order {
  int r, g, b, bytes;
};

canvas_order order_of(BITMAP *b)
{
  if (bitmap_color_depth(b) == 32)
    return {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32, 4};
  return {_rgb_r_shift_24, _rgb_g_shift_24, _rgb_b_shift_24, 3};
}

// Row y from x to x + w of the canvas into the frame, each pixel n times over, in the frame's
// own order.
template <int bytes>
void widen_row_out(const canvas_order &o, int x, int y, int w, int n)
{
  const unsigned char *from = canvas->line[y] + x * bytes;
  std::uint32_t *to = out.row(y * n) + x * n;
  const bool same = o.r == out.r_shift && o.g == out.g_shift && o.b == out.b_shift;
  for (int i = 0; i < w; i++, from += bytes) {
    std::uint32_t v;
    if constexpr (bytes == 4)
      std::memcpy(&v, from, 4);
    else
      v = std::uint32_t(from[0]) | std::uint32_t(from[1]) << 8 | std::uint32_t(from[2]) << 16;
    const std::uint32_t p =
        same ? v & 0xffffffu : out.pixel(v >> o.r & 255, v >> o.g & 255, v >> o.b & 255);
    for (int k = 0; k < n; k++)
      *to++ = p;
  }
}

// One rectangle of the canvas into the frame; the rectangle of the frame it changed.
area put_out(const area &r)
{
  if (fitting) {
    const area reach = fit_reach(plan, r);
    if (reach.w > 0 && reach.h > 0)
      fit_draw(plan, canvas, reach, out);
    return reach;
  }
  const canvas_order o = order_of(canvas);
  const int n = at.n;
  for (int row = r.y; row < r.y + r.h; row++) {
    if (o.bytes == 4)
      widen_row_out<4>(o, r.x, row, r.w, n);
    else
      widen_row_out<3>(o, r.x, row, r.w, n);
    const std::uint32_t *first = out.row(row * n) + r.x * n;
    for (int k = 1; k < n; k++)
      std::memcpy(out.row(row * n + k) + r.x * n, first, std::size_t(r.w) * n * 4);
  }
  return {r.x * n, r.y * n, r.w * n, r.h * n};
}

// One rectangle of the canvas onto the real screen.
void put(const area &r)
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
  if ((real || to_sink) && screen == canvas)
    screen = before;
}

void free_all()
{
  if (big)
    destroy_bitmap(big);
  if (canvas)
    destroy_bitmap(canvas);
  big = canvas = nullptr;
  out = frame{};
  plan = fit_plan{};
  fitting = false;
}

// The placement with its size filled in.
placement sized(placement p, int w, int h)
{
  if (p.w <= 0 || p.h <= 0) {
    p.w = w * p.n;
    p.h = h * p.n;
  }
  return p;
}

// A frame for the placement from the sink, and the plan of a fit picture; nothing changes when
// the frame cannot be made.
bool make_frame(const placement &p)
{
  frame f;
  if (!sink.make(p.w, p.h, f))
    return false;
  out = f;
  fitting = p.w != canvas->w * p.n || p.h != canvas->h * p.n;
  plan = fitting ? plan_fit(canvas->w, canvas->h, p.w, p.h) : fit_plan{};
  at = p;
  return true;
}

// Nothing has been drawn since presenting started: the canvas is black, and so is every frame,
// which the memory of a new one is. The window then needs no picture, only its background.
bool blank = false;
// The window shows nothing but its black background, as the canvas was when it was last shown:
// what has been drawn since is all marked, and a whole picture needs only that.
bool window_blank = false;

// The frame's memory may still be read by the display, which takes the last picture shown in
// its own time: it is written again once the display is done with it.
void settle()
{
  if (sink.settle)
    sink.settle();
}

// Shows the whole canvas through the sink.
void show_all()
{
  if (blank) {
    forget_marks();
    sink.clear_around(0, 0, 0, 0);
    window_blank = true;
    return;
  }
  settle();
  const area a = put_out({0, 0, canvas->w, canvas->h});
  forget_marks();
  sink.show(out, &a, 1, at.x, at.y);
  window_blank = false;
}

} // namespace

bool start_presenting(const frame_sink &to, int w, int h, placement where)
{
  stop_presenting();
  if (where.n < 1 || !to.make || !to.show || !to.clear_around)
    return false;
  // A canvas of the library's depth, which the game's pictures are loaded at.
  canvas = create_bitmap_ex(get_color_depth(), w, h);
  if (!canvas)
    return false;
  sink = to;
  if (!make_frame(sized(where, w, h))) {
    free_all();
    sink = {};
    return false;
  }
  clear_bitmap(canvas);
  to_sink = true;
  before = screen;
  push_frame = nullptr;
  forget_marks();
  screen = canvas;
  _add_exit_func(give_screen_back, "give_screen_back");
  blank = true;
  show_all();
  return true;
}

bool present_in(placement where)
{
  if (!to_sink)
    return false;
  where = sized(where, canvas->w, canvas->h);
  bool made = true;
  if (where.w != at.w || where.h != at.h || where.n != at.n)
    made = make_frame(where);
  else
    at = where;
  sink.clear_around(at.x, at.y, at.w, at.h);
  show_all();
  return made;
}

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
  at = sized(where, w, h);
  push_frame = push_fn;
  forget_marks();
  screen = canvas;
  _add_exit_func(give_screen_back, "give_screen_back");
  return true;
}

void stop_presenting()
{
  if (!real && !to_sink)
    return;
  _remove_exit_func(give_screen_back);
  give_screen_back();
  free_all();
  real = nullptr;
  to_sink = false;
  sink = {};
  push_frame = nullptr;
  forget_marks();
}

bool presenting() { return real != nullptr || to_sink; }

placement presented_at() { return at; }

BITMAP *presented_on() { return real; }

void changed(int x, int y, int w, int h)
{
  if (!presenting())
    return;
  // Clipped to the canvas.
  area r = meet({x, y, w, h}, {0, 0, canvas->w, canvas->h});
  if (empty(r))
    return;
  blank = false;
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
  int best = 0;
  long least = -1;
  for (int i = 0; i < marked; i++) {
    const long growth = pixels_of(join(marks[i], r)) - pixels_of(marks[i]);
    if (least < 0 || growth < least)
      best = i, least = growth;
  }
  marks[best] = join(marks[best], r);
}

void drew_on(BITMAP *b, area a)
{
  if (!canvas || !b || !is_same_bitmap(b, canvas))
    return;
  const area on = meet(a, {b->cl, b->ct, b->cr - b->cl, b->cb - b->ct});
  if (!empty(on))
    changed(on.x + b->x_ofs - canvas->x_ofs, on.y + b->y_ofs - canvas->y_ofs, on.w, on.h);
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
  if (!presenting() || marked == 0)
    return;
  if (to_sink) {
    area shown[most_rects];
    settle();
    for (int i = 0; i < marked; i++)
      shown[i] = put_out(marks[i]);
    const int count = marked;
    forget_marks();
    sink.show(out, shown, count, at.x, at.y);
    window_blank = false;
    return;
  }
  for (int i = 0; i < marked; i++)
    put(marks[i]);
  push();
}

void present_all()
{
  if (to_sink) {
    blank = false;
    // On a window that is still black (the title's first picture, say), the picture is what
    // was drawn since: the rest of it is black as well. That keeps a big window's first
    // picture as quick as a small one's.
    if (window_blank)
      present();
    else
      show_all();
    return;
  }
  if (!real)
    return;
  put({0, 0, canvas->w, canvas->h});
  push();
}
