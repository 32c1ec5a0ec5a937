/*
 * Checks a closing sequence at two levels: first the frames that shrink_frames lists and the
 * picture shrink_frame makes of one, then a whole farewell() run with a page of the test's own.
 * That page is four coloured quadrants, so a single pixel tells which part of it landed where.
 * run_farewell sets the shared globals, files and key script, calls farewell, and copies what it
 * left in screen, board, komp and sounds_heard into a farewell_run, because the next run replaces
 * board.
 */
#include "platform/services/sound.h"
#include "platform/shared.h"
#include "shell/extro.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

std::ostream &operator<<(std::ostream &o, const shrunk &f)
{
  // Size goes first here, while the initialisers below run x, y, w, h, pitch.
  return o << f.w << " x " << f.h << " at (" << f.x << ", " << f.y << ") pitch " << f.freq;
}

namespace {

int rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }
// Turns the packed value into the pixel format in use; expectations stay packed, as rgb_at gives
// them.
int colour(int packed) { return makecol(packed >> 16, (packed >> 8) & 0xff, packed & 0xff); }

// A page whose four quadrants have their own colours.
const int quad[4] = {rgb(250, 0, 0), rgb(0, 250, 0), rgb(0, 0, 250), rgb(250, 250, 0)};
void draw_quadrants(BITMAP *bmp)
{
  int w = bmp->w, h = bmp->h;
  // Solid, so the fills replace what is there instead of blending with it; the mode is global,
  // hence the switch back at the end.
  drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
  rectfill(bmp, 0, 0, w / 2 - 1, h / 2 - 1, colour(quad[0]));
  rectfill(bmp, w / 2, 0, w - 1, h / 2 - 1, colour(quad[1]));
  rectfill(bmp, 0, h / 2, w / 2 - 1, h - 1, colour(quad[2]));
  rectfill(bmp, w / 2, h / 2, w - 1, h - 1, colour(quad[3]));
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
}

TEST(FarewellShrink, FramesShrinkToTheCentreWithFallingPitch)
{
  auto f = shrink_frames(640, 480);
  // Stops the test here on a wrong count, before f[60] is read.
  ASSERT_EQ(f.size(), 120u);
  EXPECT_EQ(f.front(), (shrunk{0, 0, 640, 480, 2440}));
  EXPECT_EQ(f[60], (shrunk{160, 120, 320, 240, 1480}));
  EXPECT_EQ(f.back(), (shrunk{318, 238, 5, 4, 536}));
  for (std::size_t i = 1; i < f.size(); i++) {
    EXPECT_EQ(f[i].freq, f[i - 1].freq - 16) << "step " << i;
    EXPECT_EQ(f[i].y, f[i - 1].y + 2) << "two rows off the top each step";
    EXPECT_EQ(f[i].h, f[i - 1].h - 4) << "and two off the bottom";
  }
}

TEST(FarewellShrink, OddHalfHeightEndsWithOne)
{
  // The count is a quarter of the height rounded up, and the last frame is two rows high. The
  // pitches fit 1000 + 3 * height, less 16 a step: for 478 rows, 1000 + 1434 - 16 * 119 = 530.
  struct {
    int w, h;
    std::size_t steps;
    shrunk last;
  } cases[] = {
      {640, 478, 120, {319, 238, 2, 2, 530}},
      {640, 482, 121, {319, 240, 2, 2, 526}},
      {100, 6, 2, {34, 2, 33, 2, 1002}},
  };
  for (auto &c : cases) {
    auto f = shrink_frames(c.w, c.h);
    ASSERT_EQ(f.size(), c.steps) << c.w << " x " << c.h;
    EXPECT_EQ(f.back(), c.last) << c.w << " x " << c.h;
  }
}

TEST(FarewellShrink, FrameIsThePageScaledIntoBlack)
{
  fresh_world();
  BITMAP *page = create_bitmap(640, 480);
  draw_quadrants(page);
  BITMAP *picture = create_bitmap(640, 480);
  // Points lie just inside and just outside each edge: 160 + 320 = 480, so column 479 is page and
  // 480 is black. Within the half-size frame, (200, 340) shows page pixel (80, 440), in the lower
  // left quadrant.
  struct {
    shrunk f;
    int x, y, want;
  } cases[] = {
      {{0, 0, 640, 480, 2440}, 0, 0, quad[0]},
      {{0, 0, 640, 480, 2440}, 639, 479, quad[3]},
      {{0, 0, 640, 480, 2440}, 320, 0, quad[1]},
      {{160, 120, 320, 240, 1480}, 159, 119, 0},
      {{160, 120, 320, 240, 1480}, 160, 120, quad[0]},
      {{160, 120, 320, 240, 1480}, 479, 359, quad[3]},
      {{160, 120, 320, 240, 1480}, 480, 360, 0},
      {{160, 120, 320, 240, 1480}, 200, 340, quad[2]},
      {{318, 238, 5, 4, 536}, 318, 238, quad[0]},
      {{318, 238, 5, 4, 536}, 322, 241, quad[3]},
      {{318, 238, 5, 4, 536}, 317, 238, 0},
      {{318, 238, 5, 4, 536}, 323, 241, 0},
      {{318, 238, 5, 4, 536}, 320, 242, 0},
      {{318, 238, 5, 4, 536}, 0, 0, 0},
  };
  for (auto &c : cases) {
    drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
    clear_to_color(picture, makecol(90, 90, 90)); // what the frame before left
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    shrink_frame(picture, page, c.f);
    EXPECT_EQ(rgb_at(picture, c.x, c.y), c.want)
        << "frame " << c.f.w << " x " << c.f.h << " at (" << c.x << ", " << c.y << ")";
  }
  destroy_bitmap(picture);
  destroy_bitmap(page);
}

// --- The whole farewell ----------------------------------------------------------------------

bool page_shown = false;
void test_page()
{
  // The callback takes no argument and returns nothing, so it reports through this global.
  page_shown = true;
  draw_quadrants(screen);
}

// An 8-bit mono tone in a WAV file.
std::string tone_wav()
{
  // The level flips every 25 samples, 72 either side of 128, the middle of unsigned 8-bit sound.
  return wav_bytes(22050, 2205, [](int i) { return (i / 25) % 2 ? 200 : 56; });
}

// Runs the farewell in a scratch directory, with or without the whistle, at a given volume.
struct farewell_run {
  bool page;
  // Also true when no music was loaded to begin with.
  bool komp_gone;
  std::vector<heard> sounds;
  bool black;
  // The corners of board, in the order of quad.
  int captured[4];
};

farewell_run run_farewell(bool whistle, int vol, bool with_komp)
{
  fresh_world();
  if (board)
    destroy_bitmap(board);
  board = create_bitmap(640, 480); // overwritten by the page anyway
  scratch_room dir("worm-farewell", game_dir());
  mkdir((dir / "sound").c_str(), 0755);
  if (whistle)
    spill(dir / "sound/mm.wav", tone_wav());
  spill(dir / "bgm.mid", one_note_midi());
  komp = with_komp ? load_midi("bgm.mid") : nullptr;
  // Without this, a failed load would let komp_gone pass for nothing.
  EXPECT_EQ(komp != nullptr, with_komp);
  volume = static_cast<std::uint8_t>(vol);
  page_shown = false;
  script_keys({}); // the shrink reads no key: reading one would end the test program
  farewell(test_page);

  farewell_run r{page_shown, komp == nullptr, sounds_heard, true, {}};
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 7)
      r.black = r.black && rgb_at(screen, x, y) == 0;
  // The grid ends at (637, 476) and steps over the centre, so these two are read separately.
  r.black = r.black && rgb_at(screen, 320, 240) == 0 && rgb_at(screen, 639, 479) == 0;
  int pts[4][2] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}};
  for (int i = 0; i < 4; i++)
    r.captured[i] = rgb_at(board, pts[i][0], pts[i][1]);
  return r;
}

TEST(Farewell, WhistleStartsSilentThenFallsAtThePlayersVolume)
{
  for (int vol : {250, 25}) {
    farewell_run r = run_farewell(true, vol, true);
    EXPECT_TRUE(r.page);
    EXPECT_TRUE(r.komp_gone);
    EXPECT_TRUE(r.black) << "the screen is left black";
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(r.captured[i], quad[i]) << "the background holds the page as shown";
    // One start and one adjustment for each of the 120 frames.
    ASSERT_EQ(r.sounds.size(), 121u) << "volume " << vol;
    const heard &start = r.sounds.front();
    EXPECT_FALSE(start.adjust);
    EXPECT_EQ(start.vol, 0);
    EXPECT_EQ(start.pan, 127);
    EXPECT_EQ(start.freq, 1000);
    EXPECT_TRUE(start.loop);
    for (std::size_t i = 1; i < r.sounds.size(); i++) {
      const heard &h = r.sounds[i];
      EXPECT_TRUE(h.adjust) << i;
      EXPECT_EQ(h.s, start.s) << i;
      EXPECT_EQ(h.vol, vol) << i;
      EXPECT_EQ(h.pan, 127) << i;
      // Entry 0 is the start, so entry 1 has the first frame's 2440 and entry 120 the last one's
      // 536.
      EXPECT_EQ(h.freq, 2440 - 16 * static_cast<int>(i - 1)) << i;
      EXPECT_TRUE(h.loop) << i;
    }
  }
}

TEST(Farewell, SilentAtVolumeZeroOrWithoutTheWhistle)
{
  struct {
    bool whistle;
    int vol;
    // The last case does sound: the whistle needs no music. At volume 0 not even the silent start
    // is expected.
    bool komp;
  } cases[] = {{true, 0, true}, {false, 250, true}, {false, 250, false}, {true, 250, false}};
  for (auto &c : cases) {
    farewell_run r = run_farewell(c.whistle, c.vol, c.komp);
    EXPECT_TRUE(r.page);
    EXPECT_TRUE(r.komp_gone);
    EXPECT_TRUE(r.black);
    EXPECT_EQ(r.captured[3], quad[3]);
    bool should_sound = c.whistle && c.vol != 0;
    EXPECT_EQ(r.sounds.empty(), !should_sound)
        << "whistle " << c.whistle << ", volume " << c.vol << ", music " << c.komp;
  }
}

} // namespace
