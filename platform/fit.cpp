#include "platform/fit.h"

#include "platform/data.h"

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
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, p.cw), y1 = std::min(r.y + r.h, p.ch);
  if (x1 <= x0 || y1 <= y0)
    return {0, 0, 0, 0};
  const auto [left, right] = reach(p.cols, x0, x1);
  const auto [top, bottom] = reach(p.rows, y0, y1);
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

// The blends work on each colour byte where it stands, whatever colour it holds: two at once
// (the first and third bytes), the middle one on its own, each rounded to the nearest.

// p and q, q weighing w of 256.
inline std::uint32_t blend2(std::uint32_t p, std::uint32_t q, std::uint32_t w)
{
  const std::uint32_t v = 256 - w;
  const std::uint32_t outer = ((p & 0xff00ffu) * v + (q & 0xff00ffu) * w + 0x800080u) >> 8;
  const std::uint32_t middle = ((p & 0xff00u) * v + (q & 0xff00u) * w + 0x8000u) >> 8;
  return (outer & 0xff00ffu) | (middle & 0xff00u);
}

// Four pixels, p at the top left, q at its right, r below it, s below q; wx of 256 to the right
// and wy to the bottom, rounded once. The sums take 24 bits a colour: the outer two bytes are
// summed 32 bits apart.
inline std::uint32_t blend4(std::uint32_t p, std::uint32_t q, std::uint32_t r, std::uint32_t s,
                            std::uint32_t wx, std::uint32_t wy)
{
  const std::uint64_t wp = (256 - wx) * (256 - wy), wq = wx * (256 - wy);
  const std::uint64_t wr = (256 - wx) * wy, ws = wx * wy;
  auto apart = [](std::uint32_t c) {
    return std::uint64_t(c & 0xffu) | std::uint64_t(c & 0xff0000u) << 16;
  };
  auto middle = [](std::uint32_t c) { return std::uint64_t(c & 0xff00u); };
  const std::uint64_t o =
      apart(p) * wp + apart(q) * wq + apart(r) * wr + apart(s) * ws + 0x0000800000008000ull;
  const std::uint64_t m =
      middle(p) * wp + middle(q) * wq + middle(r) * wr + middle(s) * ws + 0x800000u;
  return std::uint32_t(o >> 16 & 0xffu) | std::uint32_t(o >> 32 & 0xff0000u) |
         std::uint32_t(m >> 16 & 0xff00u);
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

template <int bytes, bool same>
void draw_rows(const fit_plan &p, const BITMAP *canvas, const area &out, frame &f, const orders &o)
{
  const tap *cols = p.cols.data();
  const int x0 = out.x, x1 = out.x + out.w;
  for (int y = out.y; y < out.y + out.h; y++) {
    const tap &row = p.rows[std::size_t(y)];
    std::uint32_t *to = f.row(y);
    if (y > out.y && row == p.rows[std::size_t(y) - 1]) {
      // The same canvas rows in the same weights: the same pixels as the row above.
      std::memcpy(to + x0, f.row(y - 1) + x0, std::size_t(out.w) * sizeof *to);
      continue;
    }
    const unsigned char *top = canvas->line[row.a];
    if (row.weight == 0) {
      for (int x = x0; x < x1; x++) {
        const tap &c = cols[x];
        std::uint32_t v = read<bytes>(top + c.a * bytes);
        if (c.weight)
          v = blend2(v, read<bytes>(top + c.b * bytes), std::uint32_t(c.weight));
        to[x] = repack<same>(v, o);
      }
      continue;
    }
    const unsigned char *bottom = canvas->line[row.b];
    const std::uint32_t wy = std::uint32_t(row.weight);
    for (int x = x0; x < x1; x++) {
      const tap &c = cols[x];
      const std::uint32_t p0 = read<bytes>(top + c.a * bytes),
                          r0 = read<bytes>(bottom + c.a * bytes);
      std::uint32_t v;
      if (c.weight == 0)
        v = blend2(p0, r0, wy);
      else
        v = blend4(p0, read<bytes>(top + c.b * bytes), r0, read<bytes>(bottom + c.b * bytes),
                   std::uint32_t(c.weight), wy);
      to[x] = repack<same>(v, o);
    }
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
  const int x0 = std::max(out.x, 0), y0 = std::max(out.y, 0);
  const int x1 = std::min(out.x + out.w, p.w), y1 = std::min(out.y + out.h, p.h);
  if (x1 <= x0 || y1 <= y0)
    return true;
  const area clipped{x0, y0, x1 - x0, y1 - y0};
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
