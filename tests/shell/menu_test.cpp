#include "shell/shell.h"
#include "platform/sound.h"
#include "platform/shared.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int W = 640, mid = W / 2;

// Where the menu writes its entries: text, left edge, bottom edge.
struct placed {
  const char *text;
  int x, y;
};
const placed entry_texts[8] = {
    {"one player game", mid - 150, 100}, {"two player game", mid - 150, 140},
    {"help", mid - 40, 180},             {"high scores", mid - 110, 220},
    {"set speed:", mid - 100, 260},      {"music:", mid - 60, 300},
    {"sound volume:", mid - 140, 340},   {"exit", mid - 40, 380},
};

// The three value fields: text position and the patch of background that wipes them.
struct value_field {
  int x, y;
  int ex, ey, ew, eh;
};
const value_field speed_f{mid + 130, 260, mid + 130, 230, 30, 30};
const value_field music_f{mid + 130, 300, mid + 130, 270, 30, 30};
const value_field volume_f{mid + 130, 340, mid + 130, 310, 41, 30};
const value_field *const fields[3] = {&speed_f, &music_f, &volume_f};
enum { SPEED = 1, MUSIC = 2, VOLUME = 4 }; // which fields a key rewrites

BITMAP *copy_of(BITMAP *b)
{
  BITMAP *c = create_bitmap(b->w, b->h);
  blit(b, c, 0, 0, 0, 0, b->w, b->h);
  return c;
}

// Pixels in which two bitmaps differ, with the first one found for the failure message.
struct difference {
  int count = 0;
  int x = -1, y = -1;
};
difference compare(BITMAP *a, BITMAP *b)
{
  difference d;
  for (int y = 0; y < a->h; y++)
    for (int x = 0; x < a->w; x++)
      if (rgb_at(a, x, y) != rgb_at(b, x, y) && d.count++ == 0) {
        d.x = x;
        d.y = y;
      }
  return d;
}

// Whether any pixel of the rectangle differs between two bitmaps.
bool changed(BITMAP *a, BITMAP *b, int x0, int y0, int w, int h)
{
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++)
      if (rgb_at(a, x, y) != rgb_at(b, x, y))
        return true;
  return false;
}

std::string shown(int v) { return std::to_string(v); }

// Paints the three wiping patches of board, so that a field the menu rewrites shows the paint
// under its digits and a field it leaves alone keeps its old picture.
void paint_patches()
{
  for (const value_field *f : fields) {
    BITMAP *patch = create_sub_bitmap(board, f->ex, f->ey, f->ew, f->eh);
    clear_to_color(patch, makecol(0, 255, 0));
    destroy_bitmap(patch);
  }
}

// The menu as it should look: background, entries, the values first shown, the values rewritten
// over the painted patches, and the marker at entry n.
struct expected_menu {
  BITMAP *bg;          // board when the menu opened
  BITMAP *marker;      // the marker picture, or null for none
  int opened_values[3];
  BITMAP *draw(BITMAP *painted, int redrawn, const int values[3], int n) const
  {
    BITMAP *e = copy_of(bg);
    for (const placed &p : entry_texts)
      writer(p.text, e, p.x, p.y);
    for (int i = 0; i < 3; i++)
      writer(shown(opened_values[i]).c_str(), e, fields[i]->x, fields[i]->y);
    for (int i = 0; i < 3; i++)
      if (redrawn & (1 << i)) {
        const value_field *f = fields[i];
        blit(painted, e, f->ex, f->ey, f->ex, f->ey, f->ew, f->eh);
        writer(shown(values[i]).c_str(), e, f->x, f->y);
      }
    if (marker)
      masked_blit(marker, e, 0, 0, (W - marker->w) / 2, 40 * n + 55, marker->w, marker->h);
    return e;
  }
};

class Menu : public ::testing::Test {
protected:
  BITMAP *marker = nullptr;
  BITMAP *bg = nullptr;

  void SetUp() override
  {
    fresh_world();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(fnt, nullptr);
    marker = load_pcx("graphics/select.pcx", nullptr);
    ASSERT_NE(marker, nullptr) << "the marker picture is part of the game directory";
    bg = copy_of(board);
  }
  void TearDown() override
  {
    if (marker)
      destroy_bitmap(marker);
    if (bg)
      destroy_bitmap(bg);
  }

  std::vector<int> pitches() const
  {
    std::vector<int> p;
    for (const heard &h : sounds_heard)
      p.push_back(h.freq);
    return p;
  }
};

TEST_F(Menu, FirstPictureHasMarkerOnFirstEntryAndStartValues)
{
  script_keys({key_gap, press(KEY_ENTER, 13)});
  int choice = 0, speed = 3;
  mmenu(&choice, &speed);

  EXPECT_EQ(choice, 0);
  EXPECT_EQ(speed, 3);
  expected_menu want{bg, marker, {3, 1, 10}};
  BITMAP *e = want.draw(board, 0, want.opened_values, 0);
  difference d = compare(screen, e);
  EXPECT_EQ(d.count, 0) << "first difference at " << d.x << "," << d.y;
  // The comparison only means something if the font really drew the values.
  EXPECT_GT(compare(e, bg).count, 0);
  EXPECT_TRUE(changed(e, bg, volume_f.x + 29, volume_f.y - 30, 20, 30)) << "the volume shows two digits";
  EXPECT_TRUE(sounds_heard.empty()) << "opening the menu and leaving it make no click";
  destroy_bitmap(e);
}

TEST_F(Menu, EnterLeavesOnTheEntriesThatAreActions)
{
  for (int n : {0, 1, 2, 3, 7}) {
    fresh_world();
    script_keys({key_gap, press(KEY_ENTER, 13)});
    int choice = n, speed = 2;
    mmenu(&choice, &speed);
    EXPECT_EQ(choice, n);
    EXPECT_EQ(speed, 2);
    expected_menu want{bg, marker, {2, 1, 10}};
    BITMAP *e = want.draw(board, 0, want.opened_values, n);
    difference d = compare(screen, e);
    EXPECT_EQ(d.count, 0) << "opened on " << n << ", first difference at " << d.x << "," << d.y;
    destroy_bitmap(e);
  }
}

// One key under test, then the keys that leave the menu again.
struct key_case {
  const char *what;
  int n, speed, music, volume; // when the menu opens
  std::vector<int> keys;       // the first is the key under test
  int choice, end_speed, end_music, end_volume;
  std::vector<int> clicks;
  int redrawn;
};

const int up = press(KEY_UP), down = press(KEY_DOWN), left = press(KEY_LEFT),
          right = press(KEY_RIGHT), enter = press(KEY_ENTER, 13), esc = press(KEY_ESC, 27);

const key_case key_cases[] = {
    {"down moves to the next entry", 0, 3, 1, 250, {down, enter}, 1, 3, 1, 250, {600}, 0},
    {"up from the top wraps to exit", 0, 3, 1, 250, {up, enter}, 7, 3, 1, 250, {1800}, 0},
    {"down from exit wraps to the top", 7, 3, 1, 250, {down, enter}, 0, 3, 1, 250, {400}, 0},
    {"up moves to the entry above", 2, 3, 1, 250, {up, enter}, 1, 3, 1, 250, {600}, 0},
    {"speed up", 4, 3, 1, 250, {right, up, enter}, 3, 4, 1, 250, {1600, 1000}, SPEED},
    {"speed down", 4, 3, 1, 250, {left, up, enter}, 3, 2, 1, 250, {1000, 1000}, SPEED},
    {"speed held at 5 is still redrawn", 4, 5, 1, 250, {right, up, enter}, 3, 5, 1, 250, {1900, 1000}, SPEED},
    {"speed held at 1 is still redrawn", 4, 1, 1, 250, {left, up, enter}, 3, 1, 1, 250, {700, 1000}, SPEED},
    {"music switched on", 5, 3, 0, 250, {right, up, up, enter}, 3, 3, 1, 250, {1000, 1200, 1000}, MUSIC},
    {"music already on", 5, 3, 1, 250, {right, up, up, enter}, 3, 3, 1, 250, {1000, 1200, 1000}, 0},
    {"music switched off", 5, 3, 1, 250, {left, up, up, enter}, 3, 3, 0, 250, {400, 1200, 1000}, MUSIC},
    {"music already off", 5, 3, 0, 250, {left, up, up, enter}, 3, 3, 0, 250, {400, 1200, 1000}, 0},
    {"volume up", 6, 3, 1, 225, {right, down, enter}, 7, 3, 1, 250, {1500, 1800}, VOLUME},
    {"volume at the top is not redrawn", 6, 3, 1, 250, {right, down, enter}, 7, 3, 1, 250, {1500, 1800}, 0},
    {"volume down", 6, 3, 1, 250, {left, down, enter}, 7, 3, 1, 225, {1400, 1800}, VOLUME},
    {"volume down to silence", 6, 3, 1, 25, {left, down, enter}, 7, 3, 1, 0, {}, VOLUME},
    {"volume already silent", 6, 3, 1, 0, {left, down, enter}, 7, 3, 1, 0, {}, 0},
    {"volume up from silence", 6, 3, 1, 0, {right, down, enter}, 7, 3, 1, 25, {600, 1800}, VOLUME},
    {"enter on speed", 4, 3, 1, 250, {enter, up, enter}, 3, 3, 1, 250, {1000}, 0},
    {"enter on music", 5, 3, 1, 250, {enter, up, up, enter}, 3, 3, 1, 250, {1200, 1000}, 0},
    {"enter on volume", 6, 3, 1, 250, {enter, down, enter}, 7, 3, 1, 250, {1800}, 0},
    {"escape", 4, 3, 1, 250, {esc, up, enter}, 3, 3, 1, 250, {1000}, 0},
    {"left on an action entry", 0, 3, 1, 250, {left, enter}, 0, 3, 1, 250, {}, 0},
    {"right on exit", 7, 3, 1, 250, {right, enter}, 7, 3, 1, 250, {}, 0},
    {"a letter", 4, 3, 1, 250, {press(KEY_A, 'a'), up, enter}, 3, 3, 1, 250, {1000}, 0},
};

TEST_F(Menu, KeysChangeSettingsClickAndRedraw)
{
  for (const key_case &c : key_cases) {
    SCOPED_TRACE(c.what);
    fresh_world();
    volume = static_cast<std::uint8_t>(c.volume);
    music = static_cast<std::uint8_t>(c.music);
    std::vector<typed> keys{key_gap};
    for (int k : c.keys)
      keys.push_back(k);
    keys[1].before = paint_patches;
    script_typed(keys);

    int choice = c.n, speed = c.speed;
    mmenu(&choice, &speed);

    EXPECT_EQ(keys_left(), 0u);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(speed, c.end_speed);
    EXPECT_EQ(music, c.end_music);
    EXPECT_EQ(volume, c.end_volume);
    EXPECT_EQ(pitches(), c.clicks);
    for (const heard &h : sounds_heard) {
      EXPECT_NE(h.s, nullptr);
      EXPECT_EQ(h.s, sounds_heard[0].s) << "every click is the same sample";
      EXPECT_EQ(h.vol, c.end_volume);
      EXPECT_EQ(h.pan, 127);
      EXPECT_FALSE(h.loop);
      EXPECT_FALSE(h.adjust);
    }

    expected_menu want{bg, marker, {c.speed, c.music, c.volume / 25}};
    const int now[3] = {c.end_speed, c.end_music, c.end_volume / 25};
    BITMAP *e = want.draw(board, c.redrawn, now, c.choice);
    difference d = compare(screen, e);
    EXPECT_EQ(d.count, 0) << "first difference at " << d.x << "," << d.y;
    destroy_bitmap(e);
  }
}

TEST_F(Menu, KeysWaitingBeforeItOpensAreDropped)
{
  script_keys({down, down, right, enter, key_gap, down, enter});
  int choice = 0, speed = 3;
  mmenu(&choice, &speed);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(choice, 1) << "only the keys typed while it was open count";
  EXPECT_EQ(pitches(), std::vector<int>{600});
}

TEST_F(Menu, KeysTypedWhileOpenAreTakenInOrder)
{
  script_keys({key_gap, down, down, down, down, right, right, up, enter});
  int choice = 0, speed = 3;
  mmenu(&choice, &speed);
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(speed, 5);
  EXPECT_EQ(pitches(), (std::vector<int>{600, 800, 1000, 1200, 1600, 1900, 1000}));
}

TEST_F(Menu, AtVolumeZeroEverythingIsSilent)
{
  volume = 0;
  script_keys({key_gap, down, down, down, down, right, down, left, right, up, up, enter});
  int choice = 0, speed = 3;
  mmenu(&choice, &speed);
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(speed, 4);
  EXPECT_EQ(music, 1);
  EXPECT_TRUE(sounds_heard.empty());
}

// Runs the test from a scratch directory of its own, holding only what the test puts there.
struct scratch_dir : scratch_room {
  scratch_dir() : scratch_room("worm-menu") { std::filesystem::create_directories(dir.path / "graphics"); }
};

TEST(MenuWithoutItsFiles, WorksSilentlyWithAPlainFrame)
{
  fresh_world();
  BITMAP *bg = copy_of(board);
  int choice = 0, speed = 3;
  {
    scratch_dir bare;
    script_keys({key_gap, down, down, up, enter});
    mmenu(&choice, &speed);
  }

  EXPECT_EQ(choice, 1);
  EXPECT_TRUE(sounds_heard.empty());
  // A white frame around entry 1, and the places the marker left show the menu again.
  const int fx = (W - 440) / 2, fy = 40 * 1 + 55;
  for (auto [x, y] : {std::pair{fx, fy}, {fx + 439, fy}, {fx, fy + 49}, {fx + 439, fy + 49}, {fx + 1, fy + 20}})
    EXPECT_EQ(rgb_at(screen, x, y), 0xffffff) << x << "," << y;
  expected_menu want{bg, nullptr, {3, 1, 10}};
  BITMAP *e = want.draw(board, 0, want.opened_values, 1);
  int off_frame = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < W; x++) {
      bool on_frame = x >= fx && x < fx + 440 && y >= fy && y < fy + 50 &&
                      (x < fx + 2 || x >= fx + 438 || y < fy + 2 || y >= fy + 48);
      if (!on_frame && rgb_at(screen, x, y) != rgb_at(e, x, y))
        off_frame++;
    }
  EXPECT_EQ(off_frame, 0);
  destroy_bitmap(e);
  destroy_bitmap(bg);
}

// A tall marker on "sound volume:" covers its value and the bottom of the music value; moving
// it away must leave both values whole.
TEST(MenuWithATallMarker, MovingOffAFieldLeavesItsDigits)
{
  fresh_world();
  BITMAP *bg = copy_of(board);
  BITMAP *tall = create_bitmap(440, 60);
  clear_to_color(tall, bitmap_mask_color(tall));
  BITMAP *bar = create_sub_bitmap(tall, 0, 0, 440, 4);
  clear_to_color(bar, makecol(255, 255, 0));
  destroy_bitmap(bar);
  int choice = 6, speed = 3;
  {
    scratch_dir dir;
    save_pcx("graphics/select.pcx", tall, nullptr);
    script_keys({key_gap, up, up, up, enter});
    mmenu(&choice, &speed);
  }
  EXPECT_EQ(choice, 3);
  expected_menu want{bg, tall, {3, 1, 10}};
  BITMAP *e = want.draw(board, 0, want.opened_values, 3);
  difference d = compare(screen, e);
  EXPECT_EQ(d.count, 0) << "first difference at " << d.x << "," << d.y;
  destroy_bitmap(e);
  destroy_bitmap(tall);
  destroy_bitmap(bg);
}

} // namespace
