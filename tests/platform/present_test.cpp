// The picture on big screens: what reaches the real screen, where view_test.cpp has placed it.
// The presenter is checked at every frame of every screen of the game: what it put on the real
// screen must be the game's picture, each pixel an n x n block, black around it.
#include "platform/shared.h"
#include "platform/window/fit.h"
#include "platform/window/present.h"
#include "platform/window/view.h"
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

namespace {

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
