// How long one tick of play takes at the worst: both worms at their longest, 511 points each,
// so that every step searches 1022 trail points, plus the drawing of a step on memory bitmaps;
// and what putting the picture on a bigger screen costs, at a whole scale and as the fit picture.
#include <allegro.h>

#include "platform/shared.h"
#include "platform/window/fit.h"
#include "platform/window/present.h"
#include "play/game.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void start_library()
{
  static bool started = false;
  if (started)
    return;
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(32);
  screen = create_bitmap(640, 480);
  set_trans_blender(0, 0, 0, 128);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  started = true;
}

// A game whose worms circle for ever in the open, their rings full, the items out of reach.
struct circling {
  state s;

  explicit circling(int players)
  {
    start_library();
    if (!board)
      board = create_bitmap(640, 480);
    clear_to_color(board, makecol(30, 60, 90));
    setup_game(s, players, 3);
    // The data files may be missing where this runs: stand-in pictures cost the same to draw.
    if (!s.sprites) {
      s.sprites = create_bitmap(190, 33);
      clear_to_color(s.sprites, makecol(200, 100, 50));
      putpixel(s.sprites, 102, 0, makecol(255, 0, 255));
    }
    for (int i = 0; i < players; i++) {
      s.worm[i].x = 150 + 300 * i;
      s.worm[i].y = 200;
      s.maxlen[i] = 511;
    }
    for (entity &it : s.item)
      it.x = 40, it.y = 400;
    hold(true);
    for (int t = 0; t < 600; t++) // long enough to fill both rings
      game_tick(s);
  }

  ~circling()
  {
    hold(false);
    release_game(s);
  }

  // Player 1 turns left and player 2 right, so each runs round a circle of its own.
  static void hold(bool down)
  {
    key[KEY_LEFT] = down ? -1 : 0;
    key[KEY_D] = down ? -1 : 0;
  }
};

void tick(benchmark::State &st, int players)
{
  circling game(players);
  for (int i = 0; i < players; i++)
    if (game.s.worm[i].len != 511)
      st.SkipWithError("a ring is not full");
  for (auto _ : st) {
    game_tick(game.s);
    benchmark::ClobberMemory();
  }
  st.counters["points searched"] = 511.0 * players * players;
}

// The checks after one worm's move alone, drawing nothing: gates, edges, 1022 trail points and
// the seven items.
void checks(benchmark::State &st)
{
  circling game(2);
  BITMAP *pictures = game.s.sprites;
  game.s.sprites = nullptr;
  for (auto _ : st) {
    collide(game.s, 0, game.s.happenings);
    show(game.s);
    benchmark::ClobberMemory();
  }
  game.s.sprites = pictures;
}

// The worms at different lengths, so that the rate line changes twice a tick, and the items
// spread over the field, two of them lying on each other, out of the worms' reach.
void spread_out(circling &game)
{
  std::srand(5);
  for (entity &it : game.s.item) {
    it.x = 300 + std::rand() % 250;
    it.y = 300 + std::rand() % 100;
  }
  game.s.item[6].x = game.s.item[5].x + 20, game.s.item[6].y = game.s.item[5].y + 10;
  game.s.worm[1].len = 300; // shorter than player 1's 511; stays so, its ring being full
  game.s.maxlen[1] = 300;
  game.s.slot[1] = 0;
  game_tick(game.s);
}

// What a tick draws at two players, in full (argument 1) or only what changed (0).
void drawing(benchmark::State &st)
{
  circling game(2);
  game.s.known.whole = st.range(0) != 0;
  spread_out(game);
  const screen_memory::tally before = game.s.known.counts;
  for (auto _ : st) {
    game_tick(game.s);
    benchmark::ClobberMemory();
  }
  const screen_memory::tally after = game.s.known.counts;
  auto per_tick = [&](long n) { return benchmark::Counter(double(n), benchmark::Counter::kAvgIterations); };
  st.counters["copies"] = per_tick(after.blits - before.blits);
  st.counters["pixels"] = per_tick(after.pixels - before.pixels);
  st.counters["glyphs"] = per_tick(after.glyphs - before.glyphs);
}

// ---- The picture on a bigger screen ----

// A presenter at a whole scale n onto a screen of memory, with the game's picture on its canvas,
// and the rectangles that each of 64 ticks of a two-player game marked, as drawing() plays it.
struct presenting_game {
  BITMAP *real;
  bool ok;
  std::vector<std::vector<area>> ticks;

  explicit presenting_game(int n)
  {
    start_library();
    real = create_bitmap(640 * n, 480 * n);
    ok = real && start_presenting(real, 640, 480, {n, 0, 0});
    if (!ok)
      return;
    circling game(2);
    spread_out(game);
    present();
    for (int t = 0; t < 64; t++) {
      game_tick(game.s);
      ticks.push_back(marked_rects());
      present();
    }
  }
  ~presenting_game()
  {
    stop_presenting();
    if (real)
      destroy_bitmap(real);
  }
};

long pixels_of(const std::vector<area> &rs)
{
  long n = 0;
  for (const area &r : rs)
    n += long(r.w) * r.h;
  return n;
}

benchmark::Counter mean_of(double n)
{
  return benchmark::Counter(n, benchmark::Counter::kAvgIterations);
}

// The whole picture at a whole scale n.
void present_whole(benchmark::State &st)
{
  presenting_game g(int(st.range(0)));
  if (!g.ok)
    st.SkipWithError("no presenter");
  for (auto _ : st) {
    present_all();
    benchmark::ClobberMemory();
  }
  st.counters["pixels out"] = double(g.real->w) * g.real->h;
}

// What one tick of two-player play changed, at a whole scale n.
void present_tick(benchmark::State &st)
{
  const int n = int(st.range(0));
  presenting_game g(n);
  if (!g.ok)
    st.SkipWithError("no presenter");
  long rects = 0, pixels = 0;
  std::size_t t = 0;
  for (auto _ : st) {
    const std::vector<area> &marks = g.ticks[t++ % g.ticks.size()];
    for (const area &r : marks)
      changed(r.x, r.y, r.w, r.h);
    present();
    benchmark::ClobberMemory();
    rects += long(marks.size());
    pixels += pixels_of(marks) * n * n;
  }
  st.counters["rects"] = mean_of(double(rects));
  st.counters["pixels out"] = mean_of(double(pixels));
}

// A frame of the fit picture, w x h, as the display takes it.
struct fit_frame {
  fit_plan plan;
  std::vector<std::uint32_t> pixels;
  frame f;

  fit_frame(int w, int h) : plan(plan_fit(640, 480, w, h)), pixels(std::size_t(w) * h)
  {
    f.pixels = pixels.data();
    f.pitch = f.w = w;
    f.h = h;
    // The colours where the canvas keeps them, as the display on X takes them from the game.
    f.r_shift = _rgb_r_shift_32, f.g_shift = _rgb_g_shift_32, f.b_shift = _rgb_b_shift_32;
  }
};

// The whole fit picture, w x h.
void fit_whole(benchmark::State &st)
{
  presenting_game g(1);
  if (!g.ok)
    st.SkipWithError("no presenter");
  fit_frame out(int(st.range(0)), int(st.range(1)));
  for (auto _ : st) {
    fit_draw(out.plan, screen, {0, 0, out.f.w, out.f.h}, out.f);
    benchmark::ClobberMemory();
  }
  st.counters["n"] = out.plan.n;
  st.counters["pixels out"] = double(out.f.w) * out.f.h;
}

// What one tick of two-player play changed, in the fit picture w x h: each rectangle's reach.
void fit_tick(benchmark::State &st)
{
  presenting_game g(1);
  if (!g.ok)
    st.SkipWithError("no presenter");
  fit_frame out(int(st.range(0)), int(st.range(1)));
  long rects = 0, pixels = 0;
  std::size_t t = 0;
  for (auto _ : st) {
    const std::vector<area> &marks = g.ticks[t++ % g.ticks.size()];
    for (const area &r : marks) {
      const area reach = fit_reach(out.plan, r);
      fit_draw(out.plan, screen, reach, out.f);
      pixels += long(reach.w) * reach.h;
    }
    benchmark::ClobberMemory();
    rects += long(marks.size());
  }
  st.counters["rects"] = mean_of(double(rects));
  st.counters["pixels out"] = mean_of(double(pixels));
}

void two_players(benchmark::State &st) { tick(st, 2); }
void one_player(benchmark::State &st) { tick(st, 1); }

} // namespace

BENCHMARK(two_players);
BENCHMARK(one_player);
BENCHMARK(checks);
BENCHMARK(drawing)->ArgName("whole")->Arg(1)->Arg(0);
BENCHMARK(present_whole)->ArgName("n")->Arg(2)->Arg(3);
BENCHMARK(fit_whole)->ArgNames({"w", "h"})->Args({1024, 768})->Args({1440, 1080});
BENCHMARK(present_tick)->ArgName("n")->Arg(2)->Arg(3);
BENCHMARK(fit_tick)->ArgNames({"w", "h"})->Args({1024, 768})->Args({1440, 1080});

BENCHMARK_MAIN();
