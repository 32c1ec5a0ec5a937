// How long one tick of play takes at the worst: both worms at their longest, 511 points each,
// so that every step searches 1022 trail points, plus the drawing of a step on memory bitmaps.
#include <allegro.h>

#include "play/game.h"
#include "platform/shared.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>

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
    collide(game.s, 0);
    benchmark::ClobberMemory();
  }
  game.s.sprites = pictures;
}

// What a tick draws at two players, in full (argument 1) or only what changed (0): the worms at
// different lengths, so that the rate line changes twice a tick, and the items spread over the
// field, two of them lying on each other, out of the worms' reach.
void drawing(benchmark::State &st)
{
  circling game(2);
  game.s.paint.whole = st.range(0) != 0;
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
  canvas before = game.s.paint;
  for (auto _ : st) {
    game_tick(game.s);
    benchmark::ClobberMemory();
  }
  const canvas &after = game.s.paint;
  auto per_tick = [&](long n) { return benchmark::Counter(double(n), benchmark::Counter::kAvgIterations); };
  st.counters["copies"] = per_tick(after.blits - before.blits);
  st.counters["pixels"] = per_tick(after.pixels - before.pixels);
  st.counters["glyphs"] = per_tick(after.glyphs - before.glyphs);
}

void two_players(benchmark::State &st) { tick(st, 2); }
void one_player(benchmark::State &st) { tick(st, 1); }

} // namespace

BENCHMARK(two_players);
BENCHMARK(one_player);
BENCHMARK(checks);
BENCHMARK(drawing)->ArgName("whole")->Arg(1)->Arg(0);

BENCHMARK_MAIN();
