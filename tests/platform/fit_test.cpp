// The fit picture: its size in each room, and what it draws from the canvas. The pictures are
// checked against the picture enlarged in blocks and sampled in plain floating point, and the
// rectangles a change reaches by changing every pixel of small canvases in turn.
#include "platform/services/data.h"
#include "platform/window/fit.h"
#include "platform/window/pixel_order.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// ---- The size ----

TEST(FitSize, LargestOfTheCanvasProportionsInEachRoom)
{
  struct {
    int cw, ch, room_w, room_h, w, h;
  } cases[] = {
      {640, 480, 1366, 768, 1024, 768},
      {640, 480, 1920, 1080, 1440, 1080},
      {640, 480, 1080, 1920, 1080, 810},
      {640, 480, 640, 480, 640, 480},
      {640, 480, 3840, 2160, 2880, 2160},
      {640, 480, 1280, 1024, 1280, 960},
      {640, 480, 1001, 1000, 1001, 751}, // 750.75
      {640, 480, 1000, 749, 999, 749},   // 998.67
      {640, 480, 999, 2000, 999, 749},   // 749.25
      {640, 480, 2, 1, 1, 1},
      {640, 480, 0, 0, 1, 1},
      {640, 480, -5, 768, 1, 1},
      {320, 200, 1920, 1080, 1728, 1080},
      {0, 480, 1920, 1080, 1, 1},
  };
  for (const auto &c : cases) {
    const fit_size s = fit_in(c.cw, c.ch, c.room_w, c.room_h);
    EXPECT_EQ(s, (fit_size{c.w, c.h})) << c.cw << " x " << c.ch << " in " << c.room_w << " x "
                                       << c.room_h << ": " << s.w << " x " << s.h;
  }
  // Every room: inside it, one side full, the other within half a pixel of the proportions
  // (h * cw - w * ch within half of cw when the width is full, of ch when the height is).
  for (auto [cw, ch] : {std::pair{640, 480}, std::pair{320, 200}, std::pair{7, 5}})
    for (int rw = 1; rw <= 300; rw += 7)
      for (int rh = 1; rh <= 300; rh += 3) {
        const fit_size s = fit_in(cw, ch, rw, rh);
        const std::string what = std::to_string(cw) + " x " + std::to_string(ch) + " in " +
                                 std::to_string(rw) + " x " + std::to_string(rh);
        ASSERT_TRUE(s.w <= rw && s.h <= rh) << what;
        ASSERT_TRUE(s.w == rw || s.h == rh) << what;
        const long off = 2L * (long(s.h) * cw - long(s.w) * ch);
        if (s.w == rw && s.h > 1) {
          ASSERT_LE(std::abs(off), cw) << what;
        } else if (s.h == rh && s.w > 1) {
          ASSERT_LE(std::abs(off), ch) << what;
        }
      }
}

// ---- Canvases and frames ----

// The world of the tests, drawing plain colours: the game draws translucent by default.
void plain_world()
{
  fresh_world();
  drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
}

struct rgb {
  int r, g, b;
  bool operator==(const rgb &) const = default;
};

BITMAP *made(int depth, int w, int h, const std::vector<rgb> &colours)
{
  BITMAP *b = create_bitmap_ex(depth, w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const rgb &c = colours[std::size_t(y * w + x)];
      putpixel(b, x, y, makecol_depth(depth, c.r, c.g, c.b));
    }
  return b;
}

// A canvas of colours at random: neighbours never alike, so every seam shows.
BITMAP *random_canvas(int depth, int w, int h, unsigned seed = 7)
{
  std::mt19937 pick(seed);
  std::vector<rgb> colours(std::size_t(w * h));
  for (rgb &c : colours)
    c = {int(pick() % 256), int(pick() % 256), int(pick() % 256)};
  return made(depth, w, h, colours);
}

rgb canvas_at(BITMAP *b, int x, int y)
{
  const int c = getpixel(b, x, y), d = bitmap_color_depth(b);
  return {getr_depth(d, c), getg_depth(d, c), getb_depth(d, c)};
}

// A frame of its own pixels, with a margin right of every row that drawing must leave alone.
struct picture {
  static constexpr std::uint32_t untouched = 0xdeadbeef;
  std::vector<std::uint32_t> pixels;
  frame f;

  picture(int w, int h, int r_shift = 16, int g_shift = 8, int b_shift = 0)
      : pixels(std::size_t((w + 3) * h), untouched)
  {
    f.pixels = pixels.data();
    f.pitch = w + 3;
    f.w = w, f.h = h;
    f.r_shift = r_shift, f.g_shift = g_shift, f.b_shift = b_shift;
  }
  picture(const picture &o) : pixels(o.pixels), f(o.f) { f.pixels = pixels.data(); }
  rgb at(int x, int y) const
  {
    const std::uint32_t c = f.row(y)[x];
    return {int(c >> f.r_shift & 0xff), int(c >> f.g_shift & 0xff), int(c >> f.b_shift & 0xff)};
  }
  bool margins_untouched() const
  {
    for (int y = 0; y < f.h; y++)
      for (int x = f.w; x < f.pitch; x++)
        if (f.row(y)[x] != untouched)
          return false;
    return true;
  }
};

picture drawn(const fit_plan &p, BITMAP *canvas)
{
  picture out(p.w, p.h);
  EXPECT_TRUE(fit_draw(p, canvas, {0, 0, p.w, p.h}, out.f));
  return out;
}

std::string where(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// ---- What it draws ----

TEST(FitDraw, AWholeScaleIsThePictureBlockForBlock)
{
  plain_world();
  struct {
    int cw, ch, n;
  } cases[] = {{640, 480, 2}, {640, 480, 3}, {13, 7, 4}, {13, 7, 1}};
  for (const auto &c : cases) {
    BITMAP *canvas = random_canvas(32, c.cw, c.ch);
    const fit_plan p = plan_fit(c.cw, c.ch, c.n * c.cw, c.n * c.ch);
    EXPECT_EQ(p.n, c.n);
    const picture out = drawn(p, canvas);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < p.h; y++)
      for (int x = 0; x < p.w; x++)
        if (!(out.at(x, y) == canvas_at(canvas, x / c.n, y / c.n)) && wrong++ == 0)
          first = where(x, y);
    EXPECT_EQ(wrong, 0) << c.cw << " x " << c.ch << " at " << c.n << "x, first at " << first;
    EXPECT_TRUE(out.margins_untouched());
    destroy_bitmap(canvas);
  }
}

// The textbook picture: the canvas enlarged n times, sampled between its four nearest pixels.
struct sample {
  rgb exact;      // the colour in floating point, rounded
  rgb in_256ths;  // the same with the weights rounded to 256ths first, as the game keeps them
  bool one_block; // all four in one block of the canvas
  rgb lo, hi;     // the least and most of each colour among the four
};

sample textbook(BITMAP *canvas, int n, int w, int h, int x, int y)
{
  const int big_w = n * canvas->w, big_h = n * canvas->h;
  const double u = (x + 0.5) * big_w / w - 0.5, v = (y + 0.5) * big_h / h - 0.5;
  const int i = int(std::floor(u)), j = int(std::floor(v));
  const double fu = u - i, fv = v - j;
  const double qu = double(std::lround(fu * 256)) / 256, qv = double(std::lround(fv * 256)) / 256;
  const int i1 = std::min(i + 1, big_w - 1), j1 = std::min(j + 1, big_h - 1);
  const rgb p = canvas_at(canvas, i / n, j / n), q = canvas_at(canvas, i1 / n, j / n),
            r = canvas_at(canvas, i / n, j1 / n), s = canvas_at(canvas, i1 / n, j1 / n);
  auto mix = [](double a, double b, int c0, int c1, int c2, int c3) {
    return int(std::lround((c0 * (1 - a) + c1 * a) * (1 - b) + (c2 * (1 - a) + c3 * a) * b));
  };
  sample out;
  out.exact = {mix(fu, fv, p.r, q.r, r.r, s.r), mix(fu, fv, p.g, q.g, r.g, s.g),
               mix(fu, fv, p.b, q.b, r.b, s.b)};
  out.in_256ths = {mix(qu, qv, p.r, q.r, r.r, s.r), mix(qu, qv, p.g, q.g, r.g, s.g),
                   mix(qu, qv, p.b, q.b, r.b, s.b)};
  out.one_block = i / n == i1 / n && j / n == j1 / n;
  out.lo = {std::min({p.r, q.r, r.r, s.r}), std::min({p.g, q.g, r.g, s.g}),
            std::min({p.b, q.b, r.b, s.b})};
  out.hi = {std::max({p.r, q.r, r.r, s.r}), std::max({p.g, q.g, r.g, s.g}),
            std::max({p.b, q.b, r.b, s.b})};
  return out;
}

TEST(FitDraw, InsideABlockTheCanvasColourOnASeamBetweenTheBlocks)
{
  plain_world();
  struct {
    int cw, ch, w, h;
  } cases[] = {
      {640, 480, 1024, 768},  // 1366 x 768
      {640, 480, 1440, 1080}, // 1920 x 1080
      {16, 12, 25, 19},       // 1366 x 768 brought down
      {16, 12, 36, 27},       // 1920 x 1080 brought down
      {16, 12, 17, 13},       // hardly bigger than the canvas
      {16, 12, 23, 12},       // wider than the proportions
      {7, 5, 60, 43},         // many pixels a block
  };
  for (const auto &c : cases) {
    BITMAP *canvas = random_canvas(24, c.cw, c.ch);
    const fit_plan p = plan_fit(c.cw, c.ch, c.w, c.h);
    const picture out = drawn(p, canvas);
    const std::string size = std::to_string(c.w) + " x " + std::to_string(c.h) + ": ";
    int inside = 0, seams = 0, wrong = 0;
    std::string first;
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        const sample t = textbook(canvas, p.n, c.w, c.h, x, y);
        const rgb got = out.at(x, y);
        bool right;
        if (t.one_block) {
          inside++;
          right = got == t.exact;
        } else {
          seams++;
          // Between the colours it blends, exactly as its weights say, and so within one of the
          // picture sampled with no rounding.
          auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
          right = got.r >= t.lo.r && got.r <= t.hi.r && got.g >= t.lo.g && got.g <= t.hi.g &&
                  got.b >= t.lo.b && got.b <= t.hi.b && got == t.in_256ths &&
                  near(got.r, t.exact.r) && near(got.g, t.exact.g) && near(got.b, t.exact.b);
        }
        if (!right && wrong++ == 0)
          first = where(x, y) + (t.one_block ? " inside a block" : " on a seam");
      }
    EXPECT_EQ(wrong, 0) << size << "first at " << first;
    EXPECT_GT(inside, 0) << size;
    EXPECT_GT(seams, 0) << size;
    destroy_bitmap(canvas);
  }
}

TEST(FitDraw, TwentyFourAndThirtyTwoBitCanvasesGiveTheSameFrame)
{
  plain_world();
  for (auto [w, h] : {std::pair{1024, 768}, std::pair{1440, 1080}, std::pair{1280, 960}}) {
    BITMAP *deep = random_canvas(32, 640, 480, 3), *packed = random_canvas(24, 640, 480, 3);
    const fit_plan p = plan_fit(640, 480, w, h);
    const picture a = drawn(p, deep), b = drawn(p, packed);
    EXPECT_TRUE(a.pixels == b.pixels) << w << " x " << h;
    destroy_bitmap(deep);
    destroy_bitmap(packed);
  }
}

// The library keeps a pixel's colours in one order before the graphics mode is set (and without
// a display) and in another after it on X; the frame wants them in the display's. Whole blocks
// give each colour as it was made, and the seams the same blends in every order.
TEST(FitDraw, ReadsTheLibrarysPixelOrderAndWritesTheFrames)
{
  plain_world();
  const pixel_order was32 = pixel_order_now(32), was24 = pixel_order_now(24);
  auto set_order = [](pixel_order o24, pixel_order o32) {
    _rgb_r_shift_24 = o24.r, _rgb_g_shift_24 = o24.g, _rgb_b_shift_24 = o24.b;
    _rgb_r_shift_32 = o32.r, _rgb_g_shift_32 = o32.g, _rgb_b_shift_32 = o32.b;
  };
  const std::vector<rgb> colours = {{255, 0, 0},  {0, 255, 0},    {0, 0, 255},
                                    {10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
  BITMAP *first = made(32, 3, 2, colours);
  const fit_plan seams = plan_fit(3, 2, 10, 7);
  const picture blended = drawn(seams, first);
  destroy_bitmap(first);
  for (pixel_order now : {was32, pixel_order{16, 8, 0}, pixel_order{8, 0, 16}}) {
    set_order(now, now);
    for (int depth : {24, 32}) {
      BITMAP *canvas = made(depth, 3, 2, colours);
      const fit_plan whole = plan_fit(3, 2, 12, 8);
      for (auto [r, g, b] : {std::tuple{16, 8, 0}, std::tuple{0, 8, 16}, std::tuple{24, 16, 8}}) {
        const std::string what = "red at " + std::to_string(now.r) + " in the library, " +
                                 std::to_string(r) + " in the frame, " + std::to_string(depth) +
                                 " bits";
        picture out(12, 8, r, g, b);
        ASSERT_TRUE(fit_draw(whole, canvas, {0, 0, 12, 8}, out.f));
        for (int y = 0; y < 8; y++)
          for (int x = 0; x < 12; x++) {
            const rgb c = colours[std::size_t(y / 4 * 3 + x / 4)];
            EXPECT_EQ(out.f.row(y)[x], out.f.pixel(c.r, c.g, c.b)) << what << ", " << where(x, y);
          }
        picture mixed(10, 7, r, g, b);
        ASSERT_TRUE(fit_draw(seams, canvas, {0, 0, 10, 7}, mixed.f));
        for (int y = 0; y < 7; y++)
          for (int x = 0; x < 10; x++)
            EXPECT_EQ(mixed.at(x, y), blended.at(x, y)) << what << ", " << where(x, y);
      }
      destroy_bitmap(canvas);
    }
  }
  set_order(was24, was32);
}

// ---- What a change reaches ----

// The bounding box of the pixels where two frames differ.
area differing(const picture &a, const picture &b)
{
  int x0 = a.f.w, y0 = a.f.h, x1 = -1, y1 = -1;
  for (int y = 0; y < a.f.h; y++)
    for (int x = 0; x < a.f.w; x++)
      if (a.f.row(y)[x] != b.f.row(y)[x])
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  return x1 < 0 ? area{0, 0, 0, 0} : area{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string text(const area &a)
{
  return std::to_string(a.w) + " x " + std::to_string(a.h) + " at " + where(a.x, a.y);
}

bool holds(const area &big, const area &small)
{
  return small.w == 0 || (small.x >= big.x && small.y >= big.y &&
                          small.x + small.w <= big.x + big.w && small.y + small.h <= big.y + big.h);
}

// A change drawn only where it reaches, over the frame as it was, against the whole frame drawn
// afresh; and the reach no bigger than the pixels that changed and one more all round.
void check_change(const fit_plan &p, BITMAP *canvas, const area &r, const std::string &what)
{
  const picture before = drawn(p, canvas);
  rectfill(canvas, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1,
           makecol_depth(bitmap_color_depth(canvas), 255, 255, 255));
  const area reach = fit_reach(p, r);
  picture partly = before;
  ASSERT_TRUE(fit_draw(p, canvas, reach, partly.f));
  const picture whole = drawn(p, canvas);
  const area changed = differing(before, whole);
  EXPECT_TRUE(partly.pixels == whole.pixels)
      << what << ": pixels change outside the reach " << text(reach) << " (they lie in "
      << text(changed) << ")";
  // A weight too small to move a colour by one changes nothing where it reaches.
  if (changed.w > 0) {
    EXPECT_TRUE(holds({changed.x - 1, changed.y - 1, changed.w + 2, changed.h + 2}, reach))
        << what << ": the reach " << text(reach) << " is more than what changed, " << text(changed);
  }
}

TEST(FitReach, CoversEveryPixelThatAChangeOfTheCanvasChanges)
{
  plain_world();
  struct {
    int w, h;
  } sizes[] = {
      {25, 19}, // the fit of 1366 x 768 brought down (34 x 19)
      {36, 27}, // of 1920 x 1080 (48 x 27)
      {20, 15}, // 1.25 times
      {32, 24}, // twice: a whole scale
      {17, 13}, // hardly bigger
      {23, 12}, // wider than the proportions
  };
  for (const auto &s : sizes) {
    const fit_plan p = plan_fit(16, 12, s.w, s.h);
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 16; x++) {
        BITMAP *canvas = create_bitmap_ex(32, 16, 12);
        clear_bitmap(canvas);
        check_change(p, canvas, {x, y, 1, 1},
                     "pixel " + where(x, y) + " at " + std::to_string(s.w) + " x " +
                         std::to_string(s.h));
        destroy_bitmap(canvas);
      }
    // Rectangles, one of them cut by the canvas's edges.
    for (const area &r : {area{3, 2, 5, 4}, area{0, 0, 16, 1}, area{12, 9, 10, 10}}) {
      BITMAP *canvas = create_bitmap_ex(32, 16, 12);
      clear_bitmap(canvas);
      check_change(p, canvas, r,
                   "rectangle " + text(r) + " at " + std::to_string(s.w) + " x " +
                       std::to_string(s.h));
      destroy_bitmap(canvas);
    }
    EXPECT_EQ(fit_reach(p, {-4, -3, 6, 5}), fit_reach(p, {0, 0, 2, 2}));
    EXPECT_EQ(fit_reach(p, {14, 10, 9, 9}), fit_reach(p, {14, 10, 2, 2}));
    EXPECT_EQ(fit_reach(p, {16, 0, 4, 4}), (area{0, 0, 0, 0})) << "right of the canvas";
    EXPECT_EQ(fit_reach(p, {3, 3, 0, 5}), (area{0, 0, 0, 0})) << "of no width";
  }
}

// ---- What it refuses ----

TEST(FitDraw, DrawsNothingFromACanvasOrIntoAFrameNotOfThePlan)
{
  plain_world();
  const fit_plan p = plan_fit(16, 12, 25, 19);
  BITMAP *right = create_bitmap_ex(32, 16, 12), *small = create_bitmap_ex(32, 15, 12),
         *paletted = create_bitmap_ex(8, 16, 12), *deep16 = create_bitmap_ex(16, 16, 12);
  clear_bitmap(right);
  picture out(25, 19), other(26, 19);
  EXPECT_FALSE(fit_draw(p, small, {0, 0, 25, 19}, out.f));
  EXPECT_FALSE(fit_draw(p, paletted, {0, 0, 25, 19}, out.f));
  EXPECT_FALSE(fit_draw(p, deep16, {0, 0, 25, 19}, out.f));
  EXPECT_FALSE(fit_draw(p, nullptr, {0, 0, 25, 19}, out.f));
  EXPECT_FALSE(fit_draw(p, right, {0, 0, 25, 19}, other.f));
  EXPECT_TRUE(std::all_of(out.pixels.begin(), out.pixels.end(),
                          [](std::uint32_t c) { return c == picture::untouched; }));
  // A rectangle partly outside the output is drawn where it lies inside.
  EXPECT_TRUE(fit_draw(p, right, {20, 15, 40, 40}, out.f));
  EXPECT_EQ(out.f.row(18)[24], 0u);
  EXPECT_EQ(out.f.row(14)[24], picture::untouched);
  EXPECT_TRUE(out.margins_untouched());
  // No size, no plan.
  for (auto [cw, ch, w, h] :
       {std::tuple{0, 12, 25, 19}, std::tuple{16, 12, 0, 19}, std::tuple{16, -1, 25, 19}}) {
    const fit_plan none = plan_fit(cw, ch, w, h);
    EXPECT_TRUE(none.w == 0 && none.h == 0 && none.cols.empty() && none.rows.empty());
    EXPECT_EQ(fit_reach(none, {0, 0, 4, 4}), (area{0, 0, 0, 0}));
    EXPECT_FALSE(fit_draw(none, right, {0, 0, 4, 4}, out.f));
  }
  for (BITMAP *b : {right, small, paletted, deep16})
    destroy_bitmap(b);
}

} // namespace
