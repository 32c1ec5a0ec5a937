#include "platform/window/fit.h"

#include "platform/window/pixel_order.h"

#include <allegro.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

fit_size fit_in(int cw, int ch, int room_w, int room_h)
{
  if (cw < 1 || ch < 1)
    return {1, 1};
  const long long rw = std::max(room_w, 1), rh = std::max(room_h, 1);
  fit_size s;
  if (rw * ch <= rh * cw) { // the width limits
    s.w = int(rw);
    s.h = int((2 * rw * ch + cw) / (2LL * cw));
  } else {
    s.h = int(rh);
    s.w = int((2 * rh * cw + ch) / (2LL * ch));
  }
  return {std::max(s.w, 1), std::max(s.h, 1)};
}

namespace {

using tap = fit_plan::tap;

// The taps of one side: a canvas side of c pixels, enlarged n times, sampled at out points.
std::vector<tap> taps(int c, int n, int out)
{
  std::vector<tap> t(static_cast<std::size_t>(out));
  const long long big = 1LL * n * c, den = 2LL * out;
  for (int x = 0; x < out; x++) {
    // u = num / den; num is never negative, since big >= out.
    const long long num = (2LL * x + 1) * big - out;
    const long long i = num / den, frac = num % den;
    const long long j = std::min(i + 1, big - 1);
    int a = int(i / n), b = int(j / n);
    int weight = int((frac * 512 + den) / (2 * den)); // frac / den in 256ths, to the nearest
    if (a == b || weight == 0)
      b = a, weight = 0;
    else if (weight == 256)
      a = b, weight = 0;
    t[std::size_t(x)] = {a, b, weight};
  }
  return t;
}

// The outputs [first, end) of one side whose taps read any of the canvas pixels [from, to): the
// taps only go forward, so those are one run.
std::pair<int, int> reach(const std::vector<tap> &t, int from, int to)
{
  const auto first =
      std::partition_point(t.begin(), t.end(), [&](const tap &k) { return k.b < from; });
  const auto end = std::partition_point(first, t.end(), [&](const tap &k) { return k.a < to; });
  return {int(first - t.begin()), int(end - t.begin())};
}

} // namespace

fit_plan plan_fit(int cw, int ch, int w, int h)
{
  fit_plan p;
  if (cw < 1 || ch < 1 || w < 1 || h < 1)
    return p;
  p.cw = cw, p.ch = ch, p.w = w, p.h = h;
  p.n = std::max({1, (w + cw - 1) / cw, (h + ch - 1) / ch});
  p.cols = taps(cw, p.n, w);
  p.rows = taps(ch, p.n, h);
  return p;
}

area fit_reach(const fit_plan &p, const area &r)
{
  const area on = meet(r, {0, 0, p.cw, p.ch});
  if (empty(on))
    return {0, 0, 0, 0};
  const auto [left, right] = reach(p.cols, on.x, on.x + on.w);
  const auto [top, bottom] = reach(p.rows, on.y, on.y + on.h);
  if (right <= left || bottom <= top)
    return {0, 0, 0, 0};
  return {left, top, right - left, bottom - top};
}

namespace {

// A canvas pixel of 24 or 32 bits, its three colour bytes in the low 24 bits as the library
// keeps them (what else a 32-bit pixel holds is dropped).
template <int bytes> std::uint32_t read(const unsigned char *p)
{
  if constexpr (bytes == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xffffffu;
  } else if constexpr (std::endian::native == std::endian::little) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
  } else {
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]);
  }
}

// The drawing goes in two passes, each exact: across, every canvas row that the output reads is
// blended along its columns, each colour byte of a pixel in a 16-bit lane of its own, unrounded
// (two bytes weighing 256 in all fit in 16 bits); then down, each output row blends the one or
// two rows across that it reads and rounds once. A canvas row is blended across once a drawing:
// the output reads the rows in order, so two rows at hand, one for each parity, are enough.

// The colour bytes of a canvas pixel, 16 bits apart.
inline std::uint64_t lanes(std::uint32_t c)
{
  return std::uint64_t(c & 0xffu) | std::uint64_t(c & 0xff00u) << 8 |
         std::uint64_t(c & 0xff0000u) << 16;
}

// Where the canvas keeps each colour, and where the frame wants it.
struct orders {
  pixel_order from;
  const frame &to;
};

template <bool same> inline std::uint32_t repack(std::uint32_t c, const orders &o)
{
  if constexpr (same)
    return c;
  else
    return o.to.pixel(int(c >> o.from.r & 0xff), int(c >> o.from.g & 0xff),
                      int(c >> o.from.b & 0xff));
}

// Canvas row `line` blended across for the output columns [x0, x1), into out[0 .. x1 - x0);
// spread holds the canvas's columns from `left` on, room for them all.
template <int bytes>
void across(const unsigned char *line, const tap *cols, int x0, int x1, std::uint64_t *spread,
            std::uint64_t *out)
{
  const int left = cols[x0].a, right = cols[x1 - 1].b;
  for (int c = left; c <= right; c++)
    spread[c - left] = lanes(read<bytes>(line + c * bytes));
  for (int x = x0; x < x1; x++) {
    const tap &c = cols[x];
    out[x - x0] = spread[c.a - left] * std::uint64_t(256 - c.weight) +
                  spread[c.b - left] * std::uint64_t(c.weight);
  }
}

// One output row from the rows across it reads: top alone, or top and bottom, bottom weighing
// wy of 256. Each lane holds its colour times 256 (times 65536 once blended down), so a half is
// added before the shift.
template <bool same>
void down(const std::uint64_t *top, const std::uint64_t *bottom, std::uint32_t wy, int count,
          std::uint32_t *to, const orders &o)
{
  if (wy == 0) {
    for (int i = 0; i < count; i++) {
      const std::uint64_t v = (top[i] + 0x0000008000800080ull) >> 8;
      const std::uint32_t c =
          std::uint32_t((v & 0xffu) | (v >> 8 & 0xff00u) | (v >> 16 & 0xff0000u));
      to[i] = repack<same>(c, o);
    }
    return;
  }
  // Blended down, a colour takes 24 bits: the outer lanes go on 32 bits apart, the middle alone.
  const std::uint64_t wt = 256 - wy, wb = wy, outer = 0x0000ffff0000ffffull;
  for (int i = 0; i < count; i++) {
    const std::uint64_t t = top[i], b = bottom[i];
    const std::uint64_t o2 = (t & outer) * wt + (b & outer) * wb + 0x0000800000008000ull;
    const std::uint64_t m = (t >> 16 & 0xffffu) * wt + (b >> 16 & 0xffffu) * wb + 0x8000u;
    const std::uint32_t c =
        std::uint32_t((o2 >> 16 & 0xffu) | (m >> 8 & 0xff00u) | (o2 >> 32 & 0xff0000u));
    to[i] = repack<same>(c, o);
  }
}

template <int bytes, bool same>
void draw_rows(const fit_plan &p, const BITMAP *canvas, const area &out, frame &f, const orders &o)
{
  const tap *cols = p.cols.data();
  const int x0 = out.x, x1 = out.x + out.w;
  // Kept from one drawing to the next: no allocation once the first has grown them.
  thread_local std::vector<std::uint64_t> spread, rows[2];
  spread.resize(std::size_t(p.cw));
  int held[2] = {-1, -1}; // the canvas row each of rows[] holds across
  auto across_of = [&](int r) {
    std::vector<std::uint64_t> &row = rows[r & 1];
    if (held[r & 1] != r) {
      row.resize(std::size_t(out.w));
      across<bytes>(canvas->line[r], cols, x0, x1, spread.data(), row.data());
      held[r & 1] = r;
    }
    return row.data();
  };
  for (int y = out.y; y < out.y + out.h; y++) {
    const tap &row = p.rows[std::size_t(y)];
    std::uint32_t *to = f.row(y) + x0;
    if (y > out.y && row == p.rows[std::size_t(y) - 1]) {
      // The same canvas rows in the same weights: the same pixels as the row above.
      std::memcpy(to, f.row(y - 1) + x0, std::size_t(out.w) * sizeof *to);
      continue;
    }
    const std::uint64_t *top = across_of(row.a);
    const std::uint64_t *bottom = row.weight ? across_of(row.b) : top;
    down<same>(top, bottom, std::uint32_t(row.weight), out.w, to, o);
  }
}

} // namespace

bool fit_draw(const fit_plan &p, const BITMAP *canvas, const area &out, frame &f)
{
  BITMAP *c = const_cast<BITMAP *>(canvas); // the library's queries take no const
  if (!c || !is_memory_bitmap(c) || c->w != p.cw || c->h != p.ch)
    return false;
  const int depth = bitmap_color_depth(c);
  if ((depth != 24 && depth != 32) || !f.pixels || f.w != p.w || f.h != p.h || f.pitch < f.w)
    return false;
  const area clipped = meet(out, {0, 0, p.w, p.h});
  if (empty(clipped))
    return true;
  const orders o{pixel_order_now(depth), f};
  const bool same = o.from.r == f.r_shift && o.from.g == f.g_shift && o.from.b == f.b_shift;
  if (depth == 32)
    same ? draw_rows<4, true>(p, canvas, clipped, f, o)
         : draw_rows<4, false>(p, canvas, clipped, f, o);
  else
    same ? draw_rows<3, true>(p, canvas, clipped, f, o)
         : draw_rows<3, false>(p, canvas, clipped, f, o);
  return true;
}
