// The data files as the game uses them: picture sizes and the places the code draws from,
// clean mask edges, a glyph for every character the game writes, text pages that fit the
// screen, and sounds and tunes that load.
#include "platform/shared.h"
#include "tests/support/harness.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct bitmap_deleter {
  void operator()(BITMAP *b) const { destroy_bitmap(b); }
};
using picture = std::unique_ptr<BITMAP, bitmap_deleter>;

picture load(const std::string &name)
{
  fresh_world();
  return picture(load_pcx(name.c_str(), nullptr));
}

constexpr int mask_rgb = 0xff00ff;

bool is_mask(BITMAP *b, int x, int y) { return rgb_at(b, x, y) == mask_rgb; }

int channel_gap(int a, int b)
{
  int g = 0;
  for (int s = 0; s < 24; s += 8)
    g = std::max(g, std::abs(((a >> s) & 0xff) - ((b >> s) & 0xff)));
  return g;
}

int opaque_in(BITMAP *b, int x0, int y0, int w, int h)
{
  int n = 0;
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++)
      n += !is_mask(b, x, y);
  return n;
}

struct mean_colour {
  double r = 0, g = 0, b = 0;
  double gap(const mean_colour &o) const { return std::sqrt((r - o.r) * (r - o.r) + (g - o.g) * (g - o.g) + (b - o.b) * (b - o.b)); }
};

// Average colour of the opaque pixels of a block, and their spread in brightness.
mean_colour average(BITMAP *bmp, int x0, int y0, int w, int h, double *spread = nullptr)
{
  mean_colour m;
  double n = 0, l = 0, ll = 0;
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++) {
      int c = rgb_at(bmp, x, y);
      if (c == mask_rgb)
        continue;
      double r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
      m.r += r, m.g += g, m.b += b, n++;
      double lum = 0.3 * r + 0.59 * g + 0.11 * b;
      l += lum, ll += lum * lum;
    }
  if (n > 0) {
    m.r /= n, m.g /= n, m.b /= n;
    if (spread)
      *spread = std::sqrt(std::max(0.0, ll / n - (l / n) * (l / n)));
  }
  return m;
}

TEST(Pictures, SizesAndNoPinkFringe)
{
  struct { const char *file; int w, h; bool exact; bool masked; } cases[] = {
      {"graphics/board.pcx", 640, 480, true, false},  // copied whole: no transparent pixel at all
      {"graphics/kelpo.pcx", 32, 32, true, false},
      {"graphics/logo2.pcx", 640, 480, true, true},
      {"graphics/boards.pcx", 202, 35, true, true},
      {"graphics/sprites.pcx", 189, 33, false, true},  // at least this big
      {"graphics/select.pcx", 0, 0, false, true},
      {"graphics/font.pcx", 41 * 30, 30, false, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.file);
    picture p = load(c.file);
    ASSERT_TRUE(p) << "does not load";
    if (c.exact) {
      EXPECT_EQ(p->w, c.w);
      EXPECT_EQ(p->h, c.h);
    } else {
      EXPECT_GE(p->w, c.w);
      EXPECT_GE(p->h, c.h);
    }
    int masks = 0, fringe = 0;
    for (int y = 0; y < p->h; y++)
      for (int x = 0; x < p->w; x++) {
        int c2 = rgb_at(p.get(), x, y);
        if (c2 == mask_rgb)
          masks++;
        else if (channel_gap(c2, mask_rgb) < 64)
          fringe++;
      }
    EXPECT_EQ(fringe, 0) << "pixels close to the mask colour show as a pink seam";
    if (c.masked)
      EXPECT_GT(masks, 0) << "a masked picture with nothing transparent";
    else
      EXPECT_EQ(masks, 0) << "mask colour in a picture that is copied without masking";
  }
}

TEST(Pictures, SpritesSitWhereTheGameCutsThem)
{
  picture s = load("graphics/sprites.pcx");
  ASSERT_TRUE(s);
  struct { const char *what; int x, size; } cases[] = {
      {"wobble item", 68, 33}, {"worm 1", 102, 9}, {"worm 2", 112, 9}, {"good item", 122, 33}, {"bad item", 156, 33},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    int mid = c.size / 2;
    EXPECT_FALSE(is_mask(s.get(), c.x + mid, mid)) << "the picture's centre is transparent";
    EXPECT_GT(opaque_in(s.get(), c.x, 0, c.size, c.size), c.size * c.size / 2) << "less than half filled";
    // The columns beside a picture belong to no picture: a shifted drawing shows up here.
    EXPECT_EQ(opaque_in(s.get(), c.x - 1, 0, 1, 33), 0) << "ink just left of the picture";
    if (c.size == 9) {
      EXPECT_EQ(opaque_in(s.get(), c.x, 9, 9, 24), 0) << "ink below a worm picture";
    }
  }
  EXPECT_EQ(opaque_in(s.get(), 0, 0, 68, 33), 0) << "nothing is cut from left of the wobble item";
  mean_colour w1 = average(s.get(), 102, 0, 9, 9), w2 = average(s.get(), 112, 0, 9, 9);
  EXPECT_GT(w1.gap(w2), 120) << "the two worms must be told apart at a glance";
}

TEST(Pictures, ScorePlatesCarryTheWormColours)
{
  picture p = load("graphics/boards.pcx");
  picture s = load("graphics/sprites.pcx");
  ASSERT_TRUE(p && s);
  // The score is written in the left 75 x 30 of the left plate and the right 75 x 30 of
  // the right one: that area must be solid plate, with no hole to the field beneath.
  EXPECT_EQ(opaque_in(p.get(), 0, 0, 75, 30), 75 * 30);
  EXPECT_EQ(opaque_in(p.get(), 202 - 75, 0, 75, 30), 75 * 30);
  // Each plate sits flush with its screen corner.
  EXPECT_FALSE(is_mask(p.get(), 0, 0));
  EXPECT_FALSE(is_mask(p.get(), 201, 0));
  mean_colour w1 = average(s.get(), 102, 0, 9, 9), w2 = average(s.get(), 112, 0, 9, 9);
  mean_colour left = average(p.get(), 0, 0, 101, 35), right = average(p.get(), 101, 0, 101, 35);
  EXPECT_LT(left.gap(w1), left.gap(w2)) << "left plate is player 1's";
  EXPECT_LT(right.gap(w2), right.gap(w1)) << "right plate is player 2's";
}

TEST(Pictures, BoardShowsGatesAndCalmScoreCorners)
{
  picture b = load("graphics/board.pcx");
  ASSERT_TRUE(b);
  mean_colour field = average(b.get(), 40, 40, 560, 400);
  mean_colour wall_top = average(b.get(), 60, 0, 200, 23), wall_side = average(b.get(), 0, 60, 23, 360);
  mean_colour gate_top = average(b.get(), 305, 0, 31, 23), gate_bottom = average(b.get(), 305, 457, 31, 23);
  for (auto *g : {&gate_top, &gate_bottom})
    EXPECT_LT(g->gap(field), g->gap(wall_top)) << "a gate should look like an opening onto the field";
  EXPECT_GT(field.gap(wall_side), 40) << "the wall should stand apart from the field";
  double lum = 0.3 * field.r + 0.59 * field.g + 0.11 * field.b;
  EXPECT_LT(lum, 100) << "light text and bright worms need a dark field";
  for (int x : {0, 565}) {
    double spread = 0;
    mean_colour c = average(b.get(), x, 0, 75, 30, &spread);
    EXPECT_LT(0.3 * c.r + 0.59 * c.g + 0.11 * c.b, 70) << "score corner at x " << x << " is not dark";
    EXPECT_LT(spread, 20) << "score corner at x " << x << " is busy";
  }
}

TEST(Pictures, MenuMarkerFramesTheEntryWithoutHidingIt)
{
  picture m = load("graphics/select.pcx");
  ASSERT_TRUE(m);
  EXPECT_LE(m->h, 45) << "entries are 40 pixels apart";
  EXPECT_LE(m->w, 640);
  // The marker's left edge lands at (640 - w) / 2; the widest entry, 15 characters, spans
  // x 170..469 and glyph rows 15..44 of the marker. That band must stay clear.
  int left = (640 - m->w) / 2;
  int clear_from = 170 - left, clear_to = 470 - left;
  ASSERT_GT(clear_from, 0) << "marker narrower than the widest entry";
  EXPECT_EQ(opaque_in(m.get(), clear_from, 15, clear_to - clear_from, std::min(30, m->h - 15)), 0);
  EXPECT_GT(opaque_in(m.get(), 0, 0, clear_from, m->h), 0) << "nothing marks the left side";
  EXPECT_GT(opaque_in(m.get(), clear_to, 0, m->w - clear_to, m->h), 0) << "nothing marks the right side";
}

// --- the font ---------------------------------------------------------------------------

bool blank_cell(int g)
{
  for (int y = 0; y < 30; y++)
    for (int x = 30 * g; x < 30 * g + 29; x++)
      if (x < fnt->w && !is_mask(fnt, x, y))
        return false;
  return true;
}

// What the game puts through writer(): each must draw with a glyph of its own.
std::vector<std::string> game_texts()
{
  std::vector<std::string> t = {
      "one player game", "two player game", "help", "high scores", "set speed:", "music:", "sound volume:", "exit",
      "0123456789", "-", "enter your name", "<<< press any key >>>", "player 1 wins", "player 2 wins", "stalemate",
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
  };
  // A high-score row line: rank, name with its line feed, score.
  t.push_back("10 wormer\n         -12345");
  return t;
}

std::vector<std::string> page_lines(const char *path)
{
  std::vector<std::string> lines;
  std::FILE *f = std::fopen(path, "r");
  if (!f)
    return lines;
  char buf[100];
  while (std::fgets(buf, sizeof buf, f))
    lines.emplace_back(buf);
  std::fclose(f);
  return lines;
}

void expect_drawable(const std::string &text, const std::string &where)
{
  for (unsigned char c : text) {
    int g = glyph(c);
    SCOPED_TRACE(where + ": byte " + std::to_string(c));
    if (c == '\n' || c == ' ') {
      EXPECT_NE(g, 40) << "falls back to the unknown mark";
      EXPECT_TRUE(blank_cell(g)) << "should draw nothing";
    } else {
      EXPECT_NE(g, 40) << "falls back to the unknown mark";
      EXPECT_FALSE(blank_cell(g)) << "draws an empty cell";
    }
  }
}

TEST(Font, EveryCharacterTheGameWritesHasAGlyph)
{
  fresh_world();
  ASSERT_TRUE(fnt);
  ASSERT_GT(std::strlen(mark), 40u);
  EXPECT_GE(fnt->w, 30 * static_cast<int>(std::strlen(mark)) - 1) << "the map names cells the strip lacks";
  EXPECT_EQ(mark[40], '?');
  EXPECT_FALSE(blank_cell(40)) << "unknown characters must show";
  for (auto &t : game_texts())
    expect_drawable(t, t);
  for (const char *page : {"help.txt", "contact.txt"})
    for (auto &line : page_lines(page))
      expect_drawable(line, page);
}

TEST(Font, GlyphsKeepToTheirAdvance)
{
  fresh_world();
  ASSERT_TRUE(fnt);
  // Letters are 20 pixels apart; ink beyond column 21 of a cell would run into the next one.
  int cells = std::min(fnt->w / 30, static_cast<int>(std::strlen(mark)));
  for (int g = 0; g < cells; g++) {
    if (g == 40)
      continue;
    EXPECT_EQ(opaque_in(fnt, 30 * g + 21, 0, 8, 30), 0) << "cell " << g << " spills into its neighbour";
  }
  // The dark rim: every glyph has both light fill and dark outline so it reads anywhere.
  for (int g : {0, 8, 10, 22, 35}) {
    int light = 0, dark = 0;
    for (int y = 0; y < 30; y++)
      for (int x = 30 * g; x < 30 * g + 29; x++) {
        int c = rgb_at(fnt, x, y);
        if (c == mask_rgb)
          continue;
        int sum = ((c >> 16) & 0xff) + ((c >> 8) & 0xff) + (c & 0xff);
        light += sum > 500, dark += sum < 150;
      }
    EXPECT_GT(light, 30) << "cell " << g;
    EXPECT_GT(dark, 30) << "cell " << g;
  }
}

TEST(Pages, FitTheScreen)
{
  fresh_world();
  for (const char *page : {"help.txt", "contact.txt"}) {
    SCOPED_TRACE(page);
    auto lines = page_lines(page);
    EXPECT_GT(lines.size(), 3u);
    EXPECT_LE(lines.size(), 15u) << "lines past the 15th fall off the screen";
    for (auto &l : lines) {
      std::string shown = l.substr(0, l.find('\n'));
      EXPECT_LE(shown.size(), 30u) << shown;
      EXPECT_EQ(l.back(), '\n') << "a line without its end";
    }
  }
  std::string help;
  for (auto &l : page_lines("help.txt"))
    help += l;
  for (const char *word : {"left", "right", "space", " a ", " d", "ctrl", "esc", "p ", "enter", "gate"})
    EXPECT_NE(help.find(word), std::string::npos) << "help says nothing of " << word;
}

// --- sounds and tunes ------------------------------------------------------------------

struct sample_deleter {
  void operator()(SAMPLE *s) const { destroy_sample(s); }
};

// The sample's value at i as a signed 16-bit level (Allegro keeps PCM unsigned).
int level(const SAMPLE *s, unsigned long i)
{
  if (s->bits == 16)
    return static_cast<int>(static_cast<const unsigned short *>(s->data)[i]) - 0x8000;
  return (static_cast<int>(static_cast<const unsigned char *>(s->data)[i]) - 0x80) * 256;
}

TEST(Sounds, LoadShortCleanAndAudible)
{
  fresh_world();
  struct { const char *file; double min_s, max_s; bool loops; } cases[] = {
      {"sound/mm2.wav", 0.04, 0.12, false}, {"sound/mmm.wav", 0.15, 0.8, false},
      {"sound/ueh.wav", 0.15, 0.8, false},  {"sound/groovey.wav", 0.3, 1.5, false},
      {"sound/hs.wav", 0.7, 1.5, false},    {"sound/mm.wav", 0.4, 1.2, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<SAMPLE, sample_deleter> s(load_sample(c.file));
    ASSERT_TRUE(s) << "does not load";
    EXPECT_FALSE(s->stereo);
    EXPECT_TRUE(s->freq == 22050 || s->freq == 44100) << s->freq;
    double seconds = static_cast<double>(s->len) / s->freq;
    EXPECT_GE(seconds, c.min_s);
    EXPECT_LE(seconds, c.max_s);
    int peak = 0, step = 0;
    for (unsigned long i = 0; i < s->len; i++) {
      peak = std::max(peak, std::abs(level(s.get(), i)));
      if (i)
        step = std::max(step, std::abs(level(s.get(), i) - level(s.get(), i - 1)));
    }
    EXPECT_GT(peak, 8000) << "too quiet to hear";
    EXPECT_LT(peak, 32000) << "clipped";
    int first = level(s.get(), 0), last = level(s.get(), s->len - 1);
    if (c.loops) {
      // Played in a loop: the jump from the end back to the start is no bigger than the
      // sound's own steps.
      EXPECT_LE(std::abs(first - last), step) << "the loop clicks where it joins";
    } else {
      EXPECT_LT(std::abs(first), 300) << "starts with a click";
      EXPECT_LT(std::abs(last), 300) << "ends with a click";
    }
  }
}

TEST(Tunes, Load)
{
  fresh_world();
  // Their lengths and instruments are read note by note in tunes_test.py: the library's
  // own length count needs the timer, which this world has not got.
  for (const char *file : {"sound/bgm.mid", "sound/fanfar.mid"}) {
    SCOPED_TRACE(file);
    MIDI *m = load_midi(file);
    ASSERT_TRUE(m) << "does not load";
    EXPECT_GT(m->divisions, 0);
    int tracks = 0;
    for (auto &t : m->track)
      tracks += t.len > 0;
    EXPECT_GE(tracks, 2) << "tempo and notes";
    destroy_midi(m);
  }
}

} // namespace
