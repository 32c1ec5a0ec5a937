// How the picture goes on the player's screen, from the settings alone: where the window and the
// picture go on each monitor and in a window of any size, and what the settings' values say.
#include "platform/window/view.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Kept outside the unnamed namespace below: gtest streams a value from inside its own templates,
// which look for the operator in the namespace of area and would not find it in there.
std::ostream &operator<<(std::ostream &o, const area &b)
{
  return o << b.w << " x " << b.h << " at (" << b.x << ", " << b.y << ")";
}

namespace {

// All four numbers are compared at once, so a wrong window gives one failure that prints the whole
// area instead of up to four separate numbers.
bool same(const area &a, const area &b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// The picture's scale, corner and size, a layout's or a placement's, against a case's.
template <class placed, class wanted>
void expect_picture(const placed &got, const wanted &want, const char *what)
{
  // The members are matched by name alone, so a case struct can be passed as it is if it has n, x,
  // y, w and h. EXPECT rather than ASSERT lets one run report every number that is off.
  EXPECT_EQ(got.n, want.n) << what;
  EXPECT_EQ(got.x, want.x) << what;
  EXPECT_EQ(got.y, want.y) << what;
  EXPECT_EQ(got.w, want.w) << what;
  EXPECT_EQ(got.h, want.h) << what;
}

// ---- Where the window and the picture go ----

struct placing {
  const char *what;
  bool window;
  int scale; // 0: auto
  area monitor;
  // In the same coordinates as the monitor, so a window on the right monitor starts from x 1920:
  // 1920 + 320 = 2240.
  area expect_window;
  // The picture's whole scale and its corner counted from the window's corner, not the desktop's:
  // full screen on the right monitor it is 320, not 2240. In a window the corner is 0, 0, as the
  // window is just as large as the picture.
  int n, x, y;
  // True only where a chosen scale had to be lowered. Auto on a monitor that is too small plays at
  // 1x without a word.
  bool complains;
};

// Auto on 1920 x 1080: 1920 / 640 is 3 but 1080 / 480 is 2.25, so the scale is 2 and the picture
// 1280 x 960, with (1920 - 1280) / 2 = 320 at its left and (1080 - 960) / 2 = 60 above. The scale
// never goes below 1 here: on a 320 x 200 monitor the window stays 640 x 480 and starts at the
// monitor's own corner, not at a negative offset.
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
    // The braces give only the window and the scale, so fit keeps its default; the fit has its own
    // table in the next test.
    const layout l = lay_out({p.window, p.scale}, p.monitor, 640, 480);
    EXPECT_TRUE(same(l.window, p.expect_window)) << p.what << ": window " << l.window;
    EXPECT_EQ(l.n, p.n) << p.what;
    EXPECT_EQ(l.x, p.x) << p.what;
    EXPECT_EQ(l.y, p.y) << p.what;
    // Only the presence of a complaint is compared here; its wording is checked in
    // ComplaintSaysWhatItPlaysAt.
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
    // With fit, w and h are not n times 640 x 480. The expected n is the true scale rounded up:
    // 1024 / 640 = 1.6 gives 2, 1440 / 640 = 2.25 gives 3, and even 1296 / 640 = 2.025 gives 3.
    int n, x, y, w, h;
  };
  // The tighter side decides. At 1366 x 768 the height does: 768 * 4 / 3 = 1024 wide, with (1366 -
  // 1024) / 2 = 171 at the left. On the portrait monitor the width does: 1080 * 3 / 4 = 810 high,
  // with 555 above. A window stops short of the full height: 972 is nine tenths of 1080.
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
    expect_picture(l, f, f.what);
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
    // The room inside the window is all that place_in learns; it gets no monitor, so the corner is
    // counted from the window's.
    int room_w, room_h;
    int n, x, y, w, h;
  };
  // 3x needs 1920 x 1440, so in 1300 x 1000 it drops to 2x, at (1300 - 1280) / 2 = 10 and (1000 -
  // 960) / 2 = 20. In 500 x 300 centring would give -70 and -90; the corner is held at 0. Fit in
  // 900 x 700 is 675 high, and the 12.5 left above is cut to 12. Fit does not shrink below 640 x
  // 480 either.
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
    expect_picture(place_in(v, c.room_w, c.room_h, 640, 480), c, c.what);
  }
}

// 3x would be 1440 high, more than 1080. The line must name the scale asked for, the monitor's
// size and the scale used instead.
TEST(Layout, ComplaintSaysWhatItPlaysAt)
{
  const layout l = lay_out({false, 3}, {0, 0, 1920, 1080}, 640, 480);
  EXPECT_EQ(l.complaint, "scale 3 does not fit the screen on this 1920 x 1080 monitor; playing at 2x");
}

struct reading {
  // A null pointer is a setting that is absent; an empty string must read the same, without a
  // complaint.
  const char *screen, *scale;
  bool window;
  // The scale expected in the settings: 0 for auto, and also for fit and for a value that was
  // refused.
  int n;
  int complaints;
  bool fit = false;
};

// Values match to the letter: another case, a trailing space or a trailing x makes them unknown.
// An unknown value falls back to full screen or auto and costs one complaint, so "big" with "9"
// makes two.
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
    // New for each row, so that the count holds that row's complaints alone.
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
  // ASSERT, because the lines below would read past the end of a shorter list. The screen's
  // complaint comes before the scale's.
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
  // A null, empty or unknown value for the run yields the kept one, even where that is null. The
  // last row holds an escape character: the complaint must spell it as the four characters \x1b,
  // or printing the line could make a terminal clear its screen.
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
    // Compares the text, not the pointers, and takes null: two nulls are equal, null and any text
    // are not.
    EXPECT_STREQ(got, c.want) << what;
    EXPECT_EQ(said, c.said) << what;
  }
}

} // namespace
