// A step draws only what changed; the screen must not be able to tell. Every game here is played
// twice side by side on screens of its own, once drawing everything in every step and once the
// short way, and after every worm step the two screens must match to the pixel and the two games
// to the last random number.
#include "tests/play/world.h"

#include "platform/services/timers.h"
#include "platform/shared.h"
#include "tests/support/harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// One of the two games, with the screen it is drawn on.
struct twin {
  BITMAP *own = nullptr;
  std::unique_ptr<state> s = std::make_unique<state>();

  twin()
  {
    own = create_bitmap(640, 480);
    clear_bitmap(own);
  }
  ~twin()
  {
    use();
    release_game(*s);
    destroy_bitmap(own);
  }
  void use() const { screen = own; }
};

// Where the two screens first differ, or nothing when they are the same.
std::string differ(BITMAP *a, BITMAP *b)
{
  std::size_t row = std::size_t(a->w) * sizeof(std::uint32_t);
  for (int y = 0; y < a->h; y++)
    if (std::memcmp(a->line[y], b->line[y], row) != 0)
      for (int x = 0; x < a->w; x++)
        if (getpixel(a, x, y) != getpixel(b, x, y)) {
          char at[96];
          std::snprintf(at, sizeof at, "(%d, %d): %06x drawn in full, %06x the short way", x, y,
                        rgb_at(a, x, y), rgb_at(b, x, y));
          return at;
        }
  return "";
}

bool same_game(const state &a, const state &b)
{
  auto same = [](const auto &x, const auto &y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return same(a.worm, b.worm) && same(a.dir, b.dir) && same(a.slot, b.slot) &&
         same(a.maxlen, b.maxlen) && same(a.trail, b.trail) && same(a.item, b.item) &&
         a.ended == b.ended;
}

area square_of(const entity &it) { return {it.x - 16 + 23, it.y - 16 + 23, 33, 33}; }

bool meets(area a, area b)
{
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// How a game is played: how often the held keys change (per mille a tick), how often a turn is
// held rather than none, and whether the items start piled up where the worms run.
struct style {
  const char *what;
  int change, turning;
  bool crowd;
};

const style styles[] = {
    {"restless", 300, 700, false},
    {"wandering", 60, 500, false},
    {"calm, through the gates", 15, 150, false},
    {"into a pile of items", 40, 300, true},
};

// Items in overlapping chains across both worms' starting paths, and under both score plates.
void pile_up(state &s, std::mt19937 &rng)
{
  int jig = int(rng() % 9) - 4;
  const point at[item_count] = {
      {297 + jig, 380},       {310 + jig, 360},        {290, 345 + jig}, {30 + jig / 2, 21},
      {50, 20 + (jig & 1)},   {560 + jig, 20},         {300, 60 + jig},
  };
  for (int m = 0; m < item_count; m++)
    s.item[m].x = at[m].x, s.item[m].y = at[m].y;
}

// What the run saw happen, so that it can tell it really played what it set out to.
struct seen {
  long steps = 0, pickups = 0, wobbling = 0, gates = 0, crashes = 0;
  long chains = 0, plates_over_items = 0, rate_changes = 0;
  long blits[2] = {}, pixels[2] = {}, glyphs[2] = {}; // full order, short way
  long ticks = 0;
};

// Plays one game twice, comparing after setup and after every worm step. Returns false at the
// first difference, which it reports.
// The two screens go on from game to game, as the real one does: each game starts over what the
// last one left.
bool play_twice(twin &full, twin &brief, int players, const style &how, unsigned seed, seen &saw)
{
  std::mt19937 rng(seed);
  for (twin *t : {&full, &brief}) {
    t->use();
    release_game(*t->s);
    program_draws() = draws(seed);
    setup_game(*t->s, players, 1 + int(seed % 5));
  }
  full.s->known.whole = true;
  if (how.crowd) {
    std::mt19937 again = rng;
    pile_up(*full.s, rng);
    pile_up(*brief.s, again);
  }
  std::string where = std::to_string(players) + " players, " + how.what + ", seed " +
                      std::to_string(seed);
  std::string d = differ(full.own, brief.own);
  EXPECT_EQ(d, "") << where << ", after setup";
  if (!d.empty())
    return false;

  int turn[2] = {}, fast[2] = {};
  for (int t = 0; t < 700 && !full.s->ended; t++) {
    saw.ticks++;
    for (int i = 0; i < players; i++)
      if (int(rng() % 1000) < how.change) {
        turn[i] = int(rng() % 1000) < how.turning ? 1 + int(rng() % 2) : 0;
        fast[i] = int(rng() % 3) == 0;
      }
    if (t % 37 == 0) {
      fps = int(rng() % 130); // the once-a-second figure changes now and then
      saw.rate_changes++;
    }

    for (int i = 0; i < players; i++) {
      state &a = *full.s;
      const steering keys{turn[i] == 1, turn[i] == 2, fast[i] != 0};
      entity before = a.worm[i];
      entity items[item_count];
      std::memcpy(items, a.item, sizeof items);
      long b0[2] = {full.s->known.counts.blits, brief.s->known.counts.blits};
      long p0[2] = {full.s->known.counts.pixels, brief.s->known.counts.pixels};
      long g0[2] = {full.s->known.counts.glyphs, brief.s->known.counts.glyphs};

      unsigned r = unsigned(rng());
      int next[2];
      int k = 0;
      for (twin *w : {&full, &brief}) {
        w->use();
        w->s->rng = draws(r);
        worm_step(*w->s, i, keys);
        next[k++] = w->s->rng.next();
      }
      saw.steps++;
      for (int q = 0; q < 2; q++) {
        twin &w = q ? brief : full;
        saw.blits[q] += w.s->known.counts.blits - (b0[q]);
        saw.pixels[q] += w.s->known.counts.pixels - (p0[q]);
        saw.glyphs[q] += w.s->known.counts.glyphs - (g0[q]);
      }

      std::string step = where + ", tick " + std::to_string(t) + ", player " +
                         std::to_string(i + 1);
      d = differ(full.own, brief.own);
      EXPECT_EQ(d, "") << step;
      EXPECT_EQ(next[0], next[1]) << step << ": the two ways drew different random numbers";
      EXPECT_TRUE(same_game(*full.s, *brief.s)) << step << ": the two games went apart";
      if (!d.empty() || next[0] != next[1] || !same_game(*full.s, *brief.s))
        return false;

      // What this step did, from the game that drew everything.
      const entity &w = a.worm[i];
      if (std::abs(w.y - before.y) > 8)
        saw.gates++;
      if (w.wobble > 0)
        saw.wobbling++;
      bool ate = std::memcmp(items, a.item, sizeof items) != 0;
      saw.pickups += ate;
      for (int m = 0; m < item_count && ate; m++)
        if (meets(square_of(a.item[m]), {565 * i, 0, 75, 30}) ||
            meets(square_of(items[m]), {565 * i, 0, 75, 30}))
          saw.plates_over_items++;
      unsigned drew = brief.s->known.redrawn;
      for (int j = 0; j < item_count; j++)
        for (int m = j + 1; m < item_count; m++)
          if ((drew >> j & 1) && (drew >> m & 1) && meets(square_of(a.item[j]), square_of(a.item[m])))
            saw.chains++;
    }
  }
  saw.crashes += full.s->ended != 0;
  return true;
}

TEST_F(play_test, DrawingOnlyWhatChangedLeavesTheSameScreen)
{
  BITMAP *real = screen;
  seen saw[2];
  bool ok = true;
  {
    twin full, brief;
    for (unsigned seed = 1; seed <= 160 && ok; seed++) {
      int players = 1 + int(seed % 2);
      const style &how = styles[seed / 2 % (sizeof styles / sizeof *styles)];
      ok = play_twice(full, brief, players, how, seed, saw[players - 1]);
    }
  }
  screen = real;
  fps = 0;
  ASSERT_TRUE(ok);

  for (int p = 0; p < 2; p++) {
    const seen &v = saw[p];
    std::string who = std::to_string(p + 1) + " players";
    // The scripts must really have reached what they are meant to cover.
    EXPECT_GT(v.pickups, 0) << who;
    EXPECT_GT(v.wobbling, 0) << who;
    EXPECT_GT(v.gates, 0) << who;
    EXPECT_GT(v.crashes, 0) << who;
    EXPECT_GT(v.chains, 0) << who << ": no step redrew items lying on each other";
    EXPECT_GT(v.plates_over_items, 0) << who << ": no plate was drawn over an item";
    // The short way never draws more than the full order.
    EXPECT_LT(v.pixels[1], v.pixels[0]) << who;
    EXPECT_LT(v.glyphs[1], v.glyphs[0]) << who;
    std::printf("%s: %ld ticks, %ld steps, %ld pickups, %ld wobbling steps, %ld gate passes, "
                "%ld crashes, %ld redrawn overlaps, %ld plates over items\n",
                who.c_str(), v.ticks, v.steps, v.pickups, v.wobbling, v.gates, v.crashes,
                v.chains, v.plates_over_items);
    for (int q = 0; q < 2; q++)
      std::printf("  %s: %.1f copies, %.0f pixels, %.1f glyphs a tick\n",
                  q ? "short way" : "full order", double(v.blits[q]) / double(v.ticks),
                  double(v.pixels[q]) / double(v.ticks), double(v.glyphs[q]) / double(v.ticks));
  }
}

// Drawing that play itself never puts there, over an item or the rate line, as a bigger screen
// or another caller might: once told, the next step draws the picture again in full.
TEST_F(play_test, WhatIsDrawnOverIsDrawnAgain)
{
  struct {
    const char *what;
    area over;
    int x, y, rgb; // a screen point that must come back, and its colour
  } cases[] = {
      // The items lie at field point (560, 40): their squares cover screen x 567..599, y 47..79.
      {"an item's square", {567, 47, 5, 5}, 569, 49, wobble_rgb},
      {"an item's far corner", {599, 79, 1, 1}, 599, 79, wobble_rgb},
      // The line's 16 characters, 8 pixels each, end at x 127.
      {"the rate line's start", {0, 470, 3, 2}, -1, -1, 0},
      {"the rate line's last cell", {127, 477, 1, 1}, -1, -1, 0},
  };
  const int green = 0x00ff00;
  for (const auto &c : cases) {
    start(1);
    items_away();
    fps = 12;
    tick();
    tick(); // the same line, "12 fps, 3 length", once more; the items stay where they are
    int x = c.x < 0 ? c.over.x : c.x, y = c.y < 0 ? c.over.y : c.y;
    int want = c.x < 0 ? rgb_at(screen, x, y) : c.rgb;
    ASSERT_NE(want, green) << c.what;
    drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
    rectfill(screen, c.over.x, c.over.y, c.over.x + c.over.w - 1, c.over.y + c.over.h - 1,
             makecol(0, 255, 0));
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    touch(s, c.over);
    s.worm[0].len = 2; // the next step grows it to 3 again: the line's text stays the same
    s.slot[0] = 1;
    tick();
    EXPECT_EQ(rgb_at(screen, x, y), want) << c.what << " at (" << x << ", " << y << ")";
    release_game(s);
  }
  fps = 0;
}

} // namespace
