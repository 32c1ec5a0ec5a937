#include "platform/shared.h"
#include "play/board.h"
#include "play/random.h"
#include "shell/intro.h"
#include "tests/play/plates.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

std::ostream &operator<<(std::ostream &o, const area &a)
{
  return o << a.w << " x " << a.h << " at (" << a.x << ", " << a.y << ")";
}

namespace {

// A 32 x 32 tile whose every pixel tells where in the tile it is.
int tile_rgb(int x, int y) { return rgb(8 * x, 100, 8 * y); }
BITMAP *make_tile()
{
  BITMAP *t = create_bitmap(32, 32);
  solid([&] {
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++)
        putpixel(t, x, y, colour(tile_rgb(x, y)));
  });
  return t;
}

// A 64 x 48 logo (ten times smaller than the screen), mask colour but for one bar and one dot:
// the bar covers logo rows 0..3 entirely, the dot is the logo pixel (32, 24), the very centre.
const int logo_bar = rgb(250, 20, 20);
const int logo_dot = rgb(20, 250, 20);
BITMAP *make_logo()
{
  BITMAP *l = create_bitmap(64, 48);
  solid([&] {
    clear_to_color(l, colour(magenta));
    rectfill(l, 0, 0, 63, 3, colour(logo_bar));
    putpixel(l, 32, 24, colour(logo_dot));
  });
  return l;
}



TEST(TitleZoom, WindowsGrowFromTheCentre)
{
  auto z = zoom_windows(640, 480);
  ASSERT_EQ(z.size(), 79u);
  EXPECT_EQ(z.front(), (area{316, 237, 8, 6}));
  EXPECT_EQ(z.back(), (area{4, 3, 632, 474}));
  EXPECT_EQ(z[1], (area{312, 234, 16, 12}));
  EXPECT_EQ(z[2], (area{308, 231, 24, 18}));
  EXPECT_EQ(z[39], (area{160, 120, 320, 240}));
  for (std::size_t i = 1; i < z.size(); i++) {
    const area &a = z[i], &b = z[i - 1];
    EXPECT_EQ(a, (area{b.x - 4, b.y - 3, b.w + 8, b.h + 6}))
        << "step " << i << ": 8 x 6 more, about the centre";
    EXPECT_LE(a.x + a.w, 640) << "the window reaches into the background half at step " << i;
  }
}

TEST(TitleScroll, SixteenPixelsATick)
{
  struct {
    int w;
    std::vector<int> xs;
  } cases[] = {
      {100, {0, 16, 32, 48, 64, 80, 96}},
      {96, {0, 16, 32, 48, 64, 80}},
      {16, {0}},
  };
  for (auto &c : cases)
    EXPECT_EQ(scroll_steps(c.w), c.xs) << "width " << c.w;
  auto s = scroll_steps(640);
  ASSERT_EQ(s.size(), 40u);
  EXPECT_EQ(s.front(), 0);
  EXPECT_EQ(s.back(), 624);
}

TEST(TitlePicture, TilesShowWhereTheLogoIsMaskColour)
{
  fresh_world();
  plain_board();
  BITMAP *tile = make_tile();
  BITMAP *logo = make_logo();
  BITMAP *work = create_bitmap(1280, 480);
  const int junk = rgb(1, 2, 3);
  struct {
    bool tile, logo;
    const char *what;
  } cases[] = {
      {true, true, "tiles and logo"},
      {true, false, "no logo"},
      {false, true, "no tile"},
      {false, false, "neither"},
  };
  for (auto &c : cases) {
    solid([&] { clear_to_color(work, colour(junk)); });
    title_picture(work, c.tile ? tile : nullptr, c.logo ? logo : nullptr, board);
    // Points of the title half: the tile pixel that shows there, and the logo's colour where the
    // logo (ten times enlarged) covers it; with neither, black.
    struct {
      int x, y;
      int tx, ty; // the tile's pixel
      int logo;   // the logo's colour there, or -1 for its mask colour
    } points[] = {
        {0, 100, 0, 4, -1},
        {37, 77, 5, 13, -1},
        {639, 479, 31, 31, -1},
        {319, 239, 31, 15, -1},
        {320, 240, 0, 16, logo_dot},
        {329, 249, 9, 25, logo_dot},
        {330, 250, 10, 26, -1},
        {5, 5, 5, 5, logo_bar},
        {639, 39, 31, 7, logo_bar},
        {600, 40, 24, 8, -1},
    };
    for (auto &p : points) {
      const int want = c.logo && p.logo >= 0 ? p.logo : c.tile ? tile_rgb(p.tx, p.ty) : 0;
      EXPECT_EQ(rgb_at(work, p.x, p.y), want) << c.what << " at (" << p.x << ", " << p.y << ")";
    }
    // The other half is the background.
    EXPECT_EQ(rgb_at(work, 640, 0), field) << c.what;
    EXPECT_EQ(rgb_at(work, 1279, 479), field) << c.what;
  }
  destroy_bitmap(work);
  destroy_bitmap(logo);
  destroy_bitmap(tile);
}

// --- The whole sequence, paced by a clock of the test's own --------------------------------

struct moment {
  char what;      // 'e' every, 't' tick, 'h' halt, 'f' fanfare, 'k' komp
  int value;      // the period of 'e', the loop flag of a tune
  std::size_t keys; // keys still waiting in the script at that moment
};
std::vector<moment> moments;
std::vector<std::vector<int>> seen; // what the screen showed at each tick, at a few points

const int probe[][2] = {{100, 100}, {400, 300}, {0, 0}, {325, 245}, {639, 479}};

void record_every(int ms) { moments.push_back({'e', ms, keys_left()}); }
void record_halt() { moments.push_back({'h', 0, keys_left()}); }
void record_tick()
{
  moments.push_back({'t', 0, keys_left()});
  std::vector<int> px;
  for (auto &p : probe)
    px.push_back(rgb_at(screen, p[0], p[1]));
  seen.push_back(px);
}
void record_tune(MIDI *m, bool loop) { moments.push_back({m == komp ? 'k' : 'f', loop, keys_left()}); }
const title_clock test_clock = {record_every, record_tick, record_halt, record_tune};

// A scratch run directory holding the title's files of the test's own (or none of them), worked
// in until the test goes back to the game directory.
struct scratch_dir : scratch_room {
  explicit scratch_dir(bool with_files) : scratch_room("worm-title", game_dir())
  {
    std::string g = dir / "graphics", s = dir / "sound";
    mkdir(g.c_str(), 0755);
    mkdir(s.c_str(), 0755);
    if (with_files) {
      BITMAP *t = make_tile(), *l = make_logo(), *p = make_plates();
      save_pcx((g + "/kelpo.pcx").c_str(), t, nullptr);
      save_pcx((g + "/logo2.pcx").c_str(), l, nullptr);
      save_pcx((g + "/boards.pcx").c_str(), p, nullptr);
      destroy_bitmap(t);
      destroy_bitmap(l);
      destroy_bitmap(p);
      spill(s + "/fanfar.mid", one_note_midi());
    }
    spill(dir / "bgm.mid", one_note_midi());
  }
};

struct title_run {
  std::vector<moment> moments;
  std::vector<std::vector<int>> seen;
  std::size_t keys_after;
  int shown_after[4];
};

title_run run_title(bool with_files, int music_on)
{
  fresh_world();
  plain_board();
  scratch_dir dir(with_files);
  komp = load_midi((dir / "bgm.mid").c_str());
  music = static_cast<std::uint8_t>(music_on);
  moments.clear();
  seen.clear();
  program_draws() = draws(1);
  script_keys({press(KEY_SPACE, ' ')}); // typed during the zoom
  title(test_clock);
  title_run r{moments, seen, keys_left(), {}};
  int pts[4][2] = {{0, 0}, {639, 34}, {320, 240}, {50, 27}};
  for (int i = 0; i < 4; i++)
    r.shown_after[i] = rgb_at(screen, pts[i][0], pts[i][1]);
  destroy_midi(komp);
  komp = nullptr;
  return r;
}

// The events of a run as text: e80 = ticks every 80 ms, t79 = 79 ticks, h = halt, f/k = tunes.
std::string outline(const std::vector<moment> &ms)
{
  std::string out;
  for (std::size_t i = 0; i < ms.size();) {
    const moment &m = ms[i];
    if (m.what == 't') {
      std::size_t j = i;
      while (j < ms.size() && ms[j].what == 't')
        j++;
      // Appended piece by piece: GCC 12 at -O2 takes "t" + std::to_string(n) for an overlapping copy.
      out.append("t").append(std::to_string(j - i)).append(" ");
      i = j;
      continue;
    }
    out += m.what;
    if (m.what == 'e')
      out += std::to_string(m.value);
    if (m.what == 'f' || m.what == 'k')
      out += m.value ? "(loop)" : "(once)";
    out += " ";
    i++;
  }
  return out;
}

TEST(TitleSequence, FanfareZoomKeyMusicScroll)
{
  struct {
    bool files;
    int music;
    const char *want;
  } cases[] = {
      {true, 1, "f(once) e80 t79 k(loop) h e50 t40 h "},
      {true, 0, "e80 t79 h e50 t40 h "},
      {false, 1, "e80 t79 k(loop) h e50 t40 h "},
      {false, 0, "e80 t79 h e50 t40 h "},
  };
  for (auto &c : cases) {
    title_run r = run_title(c.files, c.music);
    EXPECT_EQ(outline(r.moments), c.want) << "files " << c.files << ", music " << c.music;
    EXPECT_EQ(r.keys_after, 0u) << "the key typed during the zoom ends the wait";
    bool scrolling = false;
    for (const moment &m : r.moments) {
      scrolling = scrolling || m.what == 'h';
      if (m.what == 't') {
        EXPECT_EQ(m.keys, scrolling ? 0u : 1u) << "the key is read after the zoom, before the scroll";
      }
      if (m.what == 'k') {
        EXPECT_EQ(m.keys, 0u) << "the music starts after the key";
      }
    }
  }
}

TEST(TitleSequence, ZoomStartsMagnifiedAndTheScrollEndsOnTheBoard)
{
  title_run r = run_title(true, 1);
  ASSERT_EQ(r.seen.size(), 119u);
  // Tick 2 shows the first frame: the 8 x 6 pixels at (316, 237), 80 times enlarged; the logo's
  // centre dot covers the title picture's (320..329, 240..249), the lower right of that window.
  const std::vector<int> &first = r.seen[1];
  EXPECT_EQ(first[0], tile_rgb(29, 14)) << "top left: the tile pixel at (317, 238), enlarged";
  EXPECT_EQ(first[1], logo_dot) << "lower right: the logo's centre, enlarged";
  EXPECT_EQ(first[4], logo_dot);
  // Tick 80 (the first of the scroll) still shows the title picture at its natural size.
  const std::vector<int> &title_shown = r.seen[79];
  EXPECT_EQ(title_shown[2], logo_bar);
  EXPECT_EQ(title_shown[3], logo_dot);
  EXPECT_EQ(title_shown[0], tile_rgb(4, 4)) << "the tile pixel at (100, 100)";
  // After the sequence: the prepared board, tinted and plated.
  EXPECT_EQ(r.shown_after[0], left_plate);
  EXPECT_EQ(r.shown_after[1], right_plate);
  // Red 70 and blue 103, the tint of seed 1, at half strength over the field's (200, 100, 50).
  const int blended = rgb(135, 50, 76);
  EXPECT_TRUE(near(r.shown_after[2], blended, 2)) << std::hex << r.shown_after[2];
  EXPECT_TRUE(near(r.shown_after[3], blended, 2)) << "the plate's hole shows the tint";
}

TEST(TitleSequence, MissingFilesLeaveABlackTitleAndNoPlates)
{
  title_run r = run_title(false, 1);
  ASSERT_EQ(r.seen.size(), 119u);
  for (int px : r.seen[79])
    EXPECT_EQ(px, 0) << "no tile and no logo: the title picture is black";
  EXPECT_EQ(r.shown_after[0], field) << "no plates";
  EXPECT_EQ(r.shown_after[1], field);
  EXPECT_NE(r.shown_after[2], field) << "the tint is drawn all the same";
}

} // namespace
