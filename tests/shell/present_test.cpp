// The picture on big screens: where the window and the picture go, and what reaches the real
// screen. The presenter is checked at every frame of every screen of the game: what it put on
// the real screen must be the game's picture, each pixel an n x n block, black around it.
#include "scores/scores.h"
#include "shell/extro.h"
#include "shell/intro.h"
#include "platform/present.h"
#include "shell/shell.h"
#include "platform/view.h"
#include "platform/shared.h"
#include "tests/support/harness.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

std::ostream &operator<<(std::ostream &o, const box &b)
{
  return o << b.w << " x " << b.h << " at (" << b.x << ", " << b.y << ")";
}

namespace {

bool same(const box &a, const box &b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// ---- Where the window and the picture go ----

struct placing {
  const char *what;
  bool window;
  int scale; // 0: auto
  box monitor;
  box expect_window;
  int n, x, y;
  bool complains;
};

const placing placings[] = {
    {"the game's own size, full", false, 0, {0, 0, 640, 480}, {0, 0, 640, 480}, 1, 0, 0, false},
    {"1920 x 1080 full", false, 0, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 2, 320, 60, false},
    {"3840 x 2160 full", false, 0, {0, 0, 3840, 2160}, {0, 0, 3840, 2160}, 4, 640, 120, false},
    {"the right of two monitors, full", false, 0, {1920, 0, 1920, 1080}, {1920, 0, 1920, 1080},
     2, 320, 60, false},
    {"1920 x 1080 window", true, 0, {0, 0, 1920, 1080}, {320, 60, 1280, 960}, 2, 0, 0, false},
    {"1366 x 768 window", true, 0, {0, 0, 1366, 768}, {363, 144, 640, 480}, 1, 0, 0, false},
    {"a window on the right monitor", true, 0, {1920, 0, 1920, 1080}, {2240, 60, 1280, 960}, 2,
     0, 0, false},
    {"1x chosen on 3840 x 2160", false, 1, {0, 0, 3840, 2160}, {0, 0, 3840, 2160}, 1, 1600, 840,
     false},
    {"3x chosen, 2x is the most that fits", false, 3, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 2,
     320, 60, true},
    {"8x chosen for a window on 3840 x 2160", true, 8, {0, 0, 3840, 2160},
     {640, 120, 2560, 1920}, 4, 0, 0, true},
    {"a monitor smaller than the picture", false, 0, {0, 0, 320, 200}, {0, 0, 640, 480}, 1, 0, 0,
     false},
    {"a window on a monitor smaller than it", true, 0, {100, 50, 320, 200}, {100, 50, 640, 480},
     1, 0, 0, false},
};

TEST(Layout, WindowScaleAndPlaceOnEachMonitor)
{
  for (const placing &p : placings) {
    const layout l = lay_out({p.window, p.scale}, p.monitor, 640, 480);
    EXPECT_TRUE(same(l.window, p.expect_window)) << p.what << ": window " << l.window;
    EXPECT_EQ(l.n, p.n) << p.what;
    EXPECT_EQ(l.x, p.x) << p.what;
    EXPECT_EQ(l.y, p.y) << p.what;
    EXPECT_EQ(!l.complaint.empty(), p.complains) << p.what << ": " << l.complaint;
  }
}

TEST(Layout, ComplaintSaysWhatItPlaysAt)
{
  const layout l = lay_out({false, 3}, {0, 0, 1920, 1080}, 640, 480);
  EXPECT_EQ(l.complaint, "scale 3 does not fit the screen on this 1920 x 1080 monitor; playing at 2x");
}

struct reading {
  const char *screen, *scale;
  bool window;
  int n;
  int complaints;
};

const reading readings[] = {
    {nullptr, nullptr, false, 0, 0}, {"full", "auto", false, 0, 0}, {"window", nullptr, true, 0, 0},
    {"window", "3", true, 3, 0},     {nullptr, "1", false, 1, 0},   {nullptr, "8", false, 8, 0},
    {"", "", false, 0, 0},           {"Window", nullptr, false, 0, 1}, {"big", "9", false, 0, 2},
    {nullptr, "0", false, 0, 1},     {nullptr, "2x", false, 0, 1}, {nullptr, "-2", false, 0, 1},
    {nullptr, "12", false, 0, 1},
};

TEST(Settings, KnownValuesAndOneLineForEachUnknownOne)
{
  for (const reading &r : readings) {
    std::vector<std::string> said;
    const view_settings v = read_view(r.screen, r.scale, said);
    const std::string what = std::string(r.screen ? r.screen : "(none)") + " / " +
                             (r.scale ? r.scale : "(none)");
    EXPECT_EQ(v.window, r.window) << what;
    EXPECT_EQ(v.scale, r.n) << what;
    EXPECT_EQ(int(said.size()), r.complaints) << what;
  }
  std::vector<std::string> said;
  read_view("big", "x", said);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "screen = big in allegro.cfg is neither full nor window; playing full screen");
  EXPECT_EQ(said[1],
            "scale = x in allegro.cfg is neither auto nor a whole number from 1 to 8; using auto");
}

// ---- What reaches the real screen ----

int bytes_of(BITMAP *b) { return (bitmap_color_depth(b) + 7) / 8; }

// Where the real screen first differs from the canvas in n x n blocks at (x, y) with black
// all around; empty when it does not.
std::string mismatch(BITMAP *real, BITMAP *canvas, placement at)
{
  const int bytes = bytes_of(real);
  std::vector<unsigned char> row(std::size_t(real->w) * bytes);
  for (int ry = 0; ry < real->h; ry++) {
    const int cy = ry - at.y;
    std::fill(row.begin(), row.end(), 0);
    if (cy >= 0 && cy < canvas->h * at.n)
      for (int cx = 0; cx < canvas->w; cx++)
        for (int k = 0; k < at.n; k++)
          std::memcpy(&row[std::size_t(at.x + cx * at.n + k) * bytes],
                      canvas->line[cy / at.n] + cx * bytes, bytes);
    if (std::memcmp(real->line[ry], row.data(), row.size()) != 0) {
      for (int x = 0; x < real->w; x++)
        if (std::memcmp(real->line[ry] + x * bytes, &row[std::size_t(x) * bytes], bytes) != 0)
          return "(" + std::to_string(x) + ", " + std::to_string(ry) + ") of the real screen";
    }
  }
  return "";
}

// Every present is checked as it is pushed, and the canvas's picture is kept for comparing
// runs at different scales.
struct frames {
  std::vector<std::uint64_t> pictures; // a fingerprint of each frame's canvas
  int wrong = 0;
  std::string first_wrong;
};
frames *seen = nullptr;

std::uint64_t fingerprint(BITMAP *b)
{
  std::uint64_t h = 1469598103934665603ull;
  const int n = b->w * bytes_of(b);
  for (int y = 0; y < b->h; y++)
    for (int i = 0; i < n; i++)
      h = (h ^ b->line[y][i]) * 1099511628211ull;
  return h;
}

void check_frame()
{
  BITMAP *real = presented_on();
  const std::string where = mismatch(real, screen, presented_at());
  if (!where.empty() && seen->wrong++ == 0)
    seen->first_wrong = "frame " + std::to_string(seen->pictures.size()) + " at " + where;
  seen->pictures.push_back(fingerprint(screen));
}

void tick_now() {}
void every_none(int) {}
void no_tune(MIDI *, bool) {}
const title_clock quick = {every_none, tick_now, tick_now, no_tune};

void contact_page() { display("contact.txt"); }

} // namespace

// In a file of its own, which may see the game's state: present_play.cpp.
void two_players();

namespace {

// Every screen of the game in turn, with the keys a player would press.
void every_screen()
{
  srand(1);
  script_keys({key_gap, press(KEY_SPACE)});
  title(quick);
  int choice = 0, speed = 3;
  script_keys({key_gap, press(KEY_DOWN), press(KEY_DOWN), press(KEY_DOWN), press(KEY_DOWN),
               press(KEY_RIGHT), press(KEY_RIGHT), press(KEY_DOWN), press(KEY_LEFT),
               press(KEY_DOWN), press(KEY_LEFT), press(KEY_UP), press(KEY_UP), press(KEY_UP),
               press(KEY_UP), press(KEY_ENTER)});
  mmenu(&choice, &speed);
  script_keys({key_gap, press(KEY_ENTER)});
  display("help.txt");
  char name[14];
  script_keys({key_gap, press(KEY_A, 'a'), press(KEY_N, 'n'), press(KEY_BACKSPACE),
               press(KEY_N, 'n'), press(KEY_SPACE, ' '), press(KEY_Q, 'q'), press(KEY_ENTER)});
  getter("enter your name", 15, name, sizeof name);
  script_keys({key_gap, press(KEY_ENTER)});
  show_hs(0);
  script_keys({key_gap, press(KEY_ENTER)});
  two_players();
  script_keys({key_gap, press(KEY_ENTER)});
  farewell(contact_page);
}

struct on_screen {
  int depth;
  int n;
  int pad_x, pad_y; // the black margins of the real screen, left and top
};

frames run_at(const on_screen &o, void (*play)())
{
  fresh_world();
  frames f;
  seen = &f;
  BITMAP *real = create_bitmap_ex(o.depth, 640 * o.n + 2 * o.pad_x, 480 * o.n + 2 * o.pad_y);
  BITMAP *memory = screen;
  EXPECT_TRUE(start_presenting(real, 640, 480, {o.n, o.pad_x, o.pad_y}, check_frame));
  play();
  stop_presenting();
  EXPECT_EQ(screen, memory) << "the screen given back";
  destroy_bitmap(real);
  seen = nullptr;
  return f;
}

TEST(Presenter, EveryFrameOfEveryScreenReachesTheRealScreenBlockForBlock)
{
  const frames one = run_at({32, 1, 0, 0}, every_screen);
  EXPECT_EQ(one.wrong, 0) << one.first_wrong;
  // The title's zoom and slide, the menu's keys, the game's ticks and the farewell's shrink.
  EXPECT_GT(one.pictures.size(), 500u);
  for (const on_screen o : {on_screen{32, 2, 0, 0}, on_screen{32, 3, 17, 9}}) {
    const frames f = run_at(o, every_screen);
    EXPECT_EQ(f.wrong, 0) << o.n << "x: " << f.first_wrong;
    // The same pictures in the same order as at 1x: the scale changes nothing of the game.
    EXPECT_EQ(f.pictures, one.pictures) << o.n << "x";
  }
}

// A canvas with two squares drawn, only one of them marked as changed.
void two_squares()
{
  drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
  const int d = bitmap_color_depth(screen);
  clear_to_color(screen, makecol_depth(d, 10, 20, 30));
  present_all();
  rectfill(screen, 100, 100, 109, 109, makecol_depth(d, 250, 0, 0));
  rectfill(screen, 300, 200, 309, 209, makecol_depth(d, 0, 250, 0));
  changed(100, 100, 10, 10);
  present();
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
}

TEST(Presenter, PresentsOnlyWhatWasMarked)
{
  for (int depth : {24, 32})
    for (int n : {1, 2, 4}) {
      fresh_world();
      BITMAP *real = create_bitmap_ex(depth, 640 * n + 6, 480 * n + 4);
      frames f;
      seen = &f;
      ASSERT_TRUE(start_presenting(real, 640, 480, {n, 3, 2}, check_frame));
      two_squares();
      const int d = bitmap_color_depth(real);
      auto at = [&](int x, int y) {
        const int c = getpixel(real, 3 + x * n + n - 1, 2 + y * n + n - 1);
        return (getr_depth(d, c) << 16) | (getg_depth(d, c) << 8) | getb_depth(d, c);
      };
      EXPECT_EQ(at(105, 105), 0xfa0000) << depth << " bits, " << n << "x: the marked square";
      EXPECT_EQ(at(305, 205), 0x0a141e) << depth << " bits, " << n << "x: the unmarked one";
      EXPECT_EQ(at(0, 0), 0x0a141e) << depth << " bits, " << n << "x";
      EXPECT_EQ(f.wrong, 1) << "only the second frame lacks the unmarked square";
      stop_presenting();
      destroy_bitmap(real);
      seen = nullptr;
    }
}

TEST(Presenter, WithoutOneEveryCallIsHarmless)
{
  fresh_world();
  BITMAP *memory = screen;
  changed(0, 0, 640, 480);
  present();
  present_all();
  stop_presenting();
  EXPECT_FALSE(presenting());
  EXPECT_EQ(screen, memory);
}

} // namespace
