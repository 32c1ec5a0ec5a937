// The picture on big screens: where the window and the picture go, and what reaches the real
// screen. The presenter is checked at every frame of every screen of the game: what it put on
// the real screen must be the game's picture, each pixel an n x n block, black around it.
#include "platform/fit.h"
#include "platform/present.h"
#include "platform/shared.h"
#include "platform/view.h"
#include "play/random.h"
#include "scores/scores.h"
#include "shell/extro.h"
#include "shell/intro.h"
#include "shell/shell.h"
#include "tests/support/harness.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

std::ostream &operator<<(std::ostream &o, const area &b)
{
  return o << b.w << " x " << b.h << " at (" << b.x << ", " << b.y << ")";
}

namespace {

bool same(const area &a, const area &b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// ---- Where the window and the picture go ----

struct placing {
  const char *what;
  bool window;
  int scale; // 0: auto
  area monitor;
  area expect_window;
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

// The fit picture fills the monitor's height (or width) in the picture's proportions.
TEST(Layout, FitTakesTheLargestPictureThatFits)
{
  struct fitting {
    const char *what;
    bool window;
    area monitor;
    area expect_window;
    int n, x, y, w, h;
  };
  const fitting fits[] = {
      {"a 1366 x 768 laptop", false, {0, 0, 1366, 768}, {0, 0, 1366, 768}, 2, 171, 0, 1024, 768},
      {"1920 x 1080", false, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 3, 240, 0, 1440, 1080},
      {"a portrait monitor", false, {0, 0, 1080, 1920}, {0, 0, 1080, 1920}, 2, 0, 555, 1080, 810},
      {"the right of two, full", false, {1920, 0, 1920, 1080}, {1920, 0, 1920, 1080}, 3, 240, 0,
       1440, 1080},
      {"a window on 1920 x 1080", true, {0, 0, 1920, 1080}, {312, 54, 1296, 972}, 3, 0, 0, 1296,
       972},
      {"the game's own size", false, {0, 0, 640, 480}, {0, 0, 640, 480}, 1, 0, 0, 640, 480},
  };
  for (const fitting &f : fits) {
    view_settings v;
    v.window = f.window;
    v.fit = true;
    const layout l = lay_out(v, f.monitor, 640, 480);
    EXPECT_TRUE(same(l.window, f.expect_window)) << f.what << ": window " << l.window;
    EXPECT_EQ(l.n, f.n) << f.what;
    EXPECT_EQ(l.x, f.x) << f.what;
    EXPECT_EQ(l.y, f.y) << f.what;
    EXPECT_EQ(l.w, f.w) << f.what;
    EXPECT_EQ(l.h, f.h) << f.what;
  }
}

// As the window changes its size, the picture takes the largest whole scale that fits it, the
// chosen one while it fits, centred; a window smaller than the picture shows its top left.
TEST(Layout, ThePictureFollowsTheWindowsSize)
{
  struct following {
    const char *what;
    int scale;
    bool fit;
    int room_w, room_h;
    int n, x, y, w, h;
  };
  const following cases[] = {
      {"made full screen on 1920 x 1080", 0, false, 1920, 1080, 2, 320, 60, 1280, 960},
      {"resized to 900 x 700", 0, false, 900, 700, 1, 130, 110, 640, 480},
      {"maximised on 3840 x 2160", 0, false, 3840, 2100, 4, 640, 90, 2560, 1920},
      {"3x chosen, and it fits", 3, false, 2000, 1500, 3, 40, 30, 1920, 1440},
      {"3x chosen, but the window shrank", 3, false, 1300, 1000, 2, 10, 20, 1280, 960},
      {"smaller than the picture", 0, false, 500, 300, 1, 0, 0, 640, 480},
      {"fit in 900 x 700", 0, true, 900, 700, 2, 0, 12, 900, 675},
      {"fit in a window smaller than the picture", 0, true, 600, 400, 1, 0, 0, 640, 480},
      {"fit that is a whole scale", 0, true, 1280, 960, 2, 0, 0, 1280, 960},
  };
  for (const following &c : cases) {
    view_settings v;
    v.scale = c.scale;
    v.fit = c.fit;
    const placement p = place_in(v, c.room_w, c.room_h, 640, 480);
    EXPECT_EQ(p.n, c.n) << c.what;
    EXPECT_EQ(p.x, c.x) << c.what;
    EXPECT_EQ(p.y, c.y) << c.what;
    EXPECT_EQ(p.w, c.w) << c.what;
    EXPECT_EQ(p.h, c.h) << c.what;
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
  bool fit = false;
};

const reading readings[] = {
    {nullptr, nullptr, false, 0, 0}, {"full", "auto", false, 0, 0}, {"window", nullptr, true, 0, 0},
    {"window", "3", true, 3, 0},     {nullptr, "1", false, 1, 0},   {nullptr, "8", false, 8, 0},
    {"", "", false, 0, 0},           {"Window", nullptr, false, 0, 1}, {"big", "9", false, 0, 2},
    {nullptr, "0", false, 0, 1},     {nullptr, "2x", false, 0, 1}, {nullptr, "-2", false, 0, 1},
    {nullptr, "12", false, 0, 1},    {nullptr, "fit", false, 0, 0, true},
    {"window", "fit", true, 0, 0, true}, {nullptr, "Fit", false, 0, 1}, {nullptr, "fit ", false, 0, 1},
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
    EXPECT_EQ(v.fit, r.fit) << what;
    EXPECT_EQ(int(said.size()), r.complaints) << what;
  }
  std::vector<std::string> said;
  read_view("big", "x", said);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "screen = big in allegro.cfg is neither full nor window; playing full screen");
  EXPECT_EQ(said[1],
            "scale = x in allegro.cfg is neither auto, fit nor a whole number from 1 to 8; "
            "using auto");
}

// The launcher's --window and --fullscreen reach the game for one run in WORM_SCREEN, over the
// screen allegro.cfg keeps; a value of it the game does not know is named, and the kept one plays.
TEST(Settings, TheScreenForOneRun)
{
  struct {
    const char *once, *kept, *want;
    std::vector<std::string> said;
  } cases[] = {
      {"window", "full", "window", {}},
      {"full", "window", "full", {}},
      {"window", nullptr, "window", {}},
      {nullptr, "window", "window", {}},
      {"", "window", "window", {}},
      {"Window", "full", "full",
       {"WORM_SCREEN=Window is neither full nor window; the screen is the one allegro.cfg keeps"}},
      {"\x1b[2Jbig", nullptr, nullptr,
       {"WORM_SCREEN=\\x1b[2Jbig is neither full nor window; the screen is the one allegro.cfg "
        "keeps"}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> said;
    const char *got = screen_for_run(c.once, c.kept, said);
    const std::string what = std::string(c.once ? c.once : "(none)") + " over " +
                             (c.kept ? c.kept : "(none)");
    EXPECT_STREQ(got, c.want) << what;
    EXPECT_EQ(said, c.said) << what;
  }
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
  program_draws() = draws(1);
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
  // WORM_FRAME_PRINTS=FILE keeps the fingerprints there, one a line, so that two builds of the
  // game can be shown to draw the same frames: diff the files of both.
  if (const char *keep = std::getenv("WORM_FRAME_PRINTS")) {
    std::FILE *f = std::fopen(keep, "w");
    ASSERT_NE(f, nullptr) << keep;
    for (std::uint64_t p : one.pictures)
      std::fprintf(f, "%016llx\n", static_cast<unsigned long long>(p));
    std::fclose(f);
  }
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

// ---- Frames of the game's own, in a window that changes its size ----

// A window in memory, as a frame sink shows into it: W x H pixels of the frame's own order,
// which is not the canvas's, in rows wider than the frame.
struct memory_window {
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint32_t> frame_pixels;
  frame made;
  int shows = 0;
  std::string first_wrong;
  bool check_each = true;
};
memory_window *win = nullptr;

bool make_memory_frame(int w, int h, frame &f)
{
  f.pitch = w + 3;
  f.w = w;
  f.h = h;
  f.r_shift = 8, f.g_shift = 16, f.b_shift = 0;
  win->frame_pixels.assign(std::size_t(f.pitch) * h, 0xdeadbeef);
  f.pixels = win->frame_pixels.data();
  win->made = f;
  return true;
}

// The canvas's colour at (x, y) in the frame's order.
std::uint32_t canvas_colour(const frame &f, int x, int y)
{
  const int c = getpixel(screen, x, y);
  const int d = bitmap_color_depth(screen);
  return f.pixel(getr_depth(d, c), getg_depth(d, c), getb_depth(d, c));
}

// Where the memory window first differs from the canvas in n x n blocks at (x, y), black all
// around; empty when it does not.
std::string window_mismatch(placement at)
{
  const frame &f = win->made;
  std::vector<std::uint32_t> want(std::size_t(win->w));
  int made_for = -1; // the canvas row that want holds, -1 for black
  for (int y = 0; y < win->h; y++) {
    const int py = y - at.y;
    const int row = py >= 0 && py < 480 * at.n ? py / at.n : -1;
    if (row != made_for)
      std::fill(want.begin(), want.end(), 0);
    if (row >= 0 && row != made_for)
      for (int cx = 0; cx < 640; cx++) {
        const std::uint32_t c = canvas_colour(f, cx, py / at.n);
        for (int k = 0; k < at.n; k++)
          if (at.x + cx * at.n + k < win->w)
            want[std::size_t(at.x + cx * at.n + k)] = c;
      }
    made_for = row;
    const std::uint32_t *got = &win->pixels[std::size_t(y) * win->w];
    for (int x = 0; x < win->w; x++)
      if (got[x] != want[std::size_t(x)])
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") of the window";
  }
  return "";
}

void show_in_memory(const frame &f, const area *rects, int count, int x, int y)
{
  for (int i = 0; i < count; i++)
    for (int ry = rects[i].y; ry < rects[i].y + rects[i].h; ry++)
      for (int rx = rects[i].x; rx < rects[i].x + rects[i].w; rx++)
        win->pixels[std::size_t(y + ry) * win->w + x + rx] = f.row(ry)[rx];
  win->shows++;
  if (win->check_each && win->first_wrong.empty()) {
    const std::string where = window_mismatch(presented_at());
    if (!where.empty())
      win->first_wrong = "show " + std::to_string(win->shows) + " at " + where;
  }
}

void clear_memory_around(int x, int y, int w, int h)
{
  for (int wy = 0; wy < win->h; wy++)
    for (int wx = 0; wx < win->w; wx++)
      if (wx < x || wy < y || wx >= x + w || wy >= y + h)
        win->pixels[std::size_t(wy) * win->w + wx] = 0;
}

const frame_sink memory_sink{make_memory_frame, show_in_memory, clear_memory_around};

// The window takes a new size, left holding whatever it showed, as a window manager leaves it.
void resize_window(int w, int h)
{
  std::vector<std::uint32_t> kept(std::size_t(w) * h, 0x00777777);
  for (int y = 0; y < std::min(h, win->h); y++)
    for (int x = 0; x < std::min(w, win->w); x++)
      kept[std::size_t(y) * w + x] = win->pixels[std::size_t(y) * win->w + x];
  win->w = w, win->h = h;
  win->pixels = kept;
}

TEST(Frames, EveryFrameOfEveryScreenReachesTheWindowBlockForBlock)
{
  for (int n : {1, 2}) {
    fresh_world();
    memory_window mw;
    win = &mw;
    resize_window(640 * n + 40, 480 * n + 20);
    BITMAP *memory = screen;
    ASSERT_TRUE(start_presenting(memory_sink, 640, 480, {n, 20, 10}));
    every_screen();
    stop_presenting();
    EXPECT_EQ(screen, memory) << "the screen given back";
    EXPECT_GT(mw.shows, 500) << n << "x";
    EXPECT_EQ(mw.first_wrong, "") << n << "x";
    win = nullptr;
  }
}

// A window resized in the middle of the menu: the picture moves and changes its scale at once,
// with nothing of the old picture left around it.
TEST(Frames, ThePictureFollowsTheWindowToEachNewPlaceAndScale)
{
  fresh_world();
  memory_window mw;
  win = &mw;
  resize_window(1400, 1000);
  ASSERT_TRUE(start_presenting(memory_sink, 640, 480, place_in({}, 1400, 1000, 640, 480)));
  const struct {
    int w, h;
  } sizes[] = {{900, 700}, {1920, 1080}, {700, 500}, {1920, 1080}};
  std::vector<typed> keys{key_gap, press(KEY_DOWN)};
  int up = 0;
  for (const auto &size : sizes)
    keys.push_back(typed(press(up++ % 2 ? KEY_DOWN : KEY_UP), [size] {
      resize_window(size.w, size.h);
      present_in(place_in({}, size.w, size.h, 640, 480));
      EXPECT_EQ(window_mismatch(presented_at()), "") << "at once in " << size.w << " x " << size.h;
    }));
  keys.push_back(press(KEY_ENTER));
  script_typed(keys);
  int choice = 0, speed = 3;
  mmenu(&choice, &speed);
  EXPECT_EQ(mw.first_wrong, "");
  EXPECT_EQ(presented_at().n, 2);
  EXPECT_EQ(presented_at().x, 320);
  stop_presenting();
  win = nullptr;
}

// A fit picture is drawn piece by piece, only where the canvas changed: after every frame the
// window holds what drawing the whole canvas afresh gives.
TEST(Frames, AFitPictureDrawnPieceByPieceIsTheWholePictureDrawnAfresh)
{
  fresh_world();
  memory_window mw;
  mw.check_each = false;
  win = &mw;
  resize_window(1366, 768);
  view_settings fit;
  fit.fit = true;
  const placement at = place_in(fit, 1366, 768, 640, 480);
  ASSERT_EQ(at.w, 1024);
  ASSERT_TRUE(start_presenting(memory_sink, 640, 480, at));
  const fit_plan plan = plan_fit(640, 480, at.w, at.h);
  std::vector<std::uint32_t> fresh;
  int frames_checked = 0;
  std::string first_wrong;
  auto compare = [&] {
    frame f = mw.made;
    fresh.assign(std::size_t(f.pitch) * f.h, 0);
    f.pixels = fresh.data();
    ASSERT_TRUE(fit_draw(plan, screen, {0, 0, f.w, f.h}, f));
    for (int y = 0; y < f.h && first_wrong.empty(); y++)
      for (int x = 0; x < f.w; x++)
        if (mw.pixels[std::size_t(at.y + y) * mw.w + at.x + x] != f.row(y)[x]) {
          first_wrong = "frame " + std::to_string(frames_checked) + " at (" +
                        std::to_string(x) + ", " + std::to_string(y) + ") of the picture";
          break;
        }
    frames_checked++;
  };
  // The menu's keys and a game: small changes, each one marked.
  std::vector<typed> keys{key_gap};
  for (int k : {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_RIGHT, KEY_LEFT, KEY_DOWN, KEY_LEFT,
                KEY_UP, KEY_UP, KEY_UP, KEY_UP})
    keys.push_back(typed(press(k), compare));
  keys.push_back(typed(press(KEY_ENTER), compare));
  script_typed(keys);
  int choice = 0, speed = 3;
  mmenu(&choice, &speed);
  compare();
  EXPECT_EQ(frames_checked, 14);
  EXPECT_EQ(first_wrong, "");
  stop_presenting();
  win = nullptr;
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
