#include "platform/services/sound.h"
#include "platform/shared.h"
#include "shell/shell.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"
#include "tests/text/drawn.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every place below is written out as the screen shows it: the left edge and the bottom edge of
// each text, the patch of background that wipes a value, and the top left corner of the marker.
// The menu runs over the known background and with the coded font of tests/text/drawn.h, so each
// glyph is a solid cell whose colour names it and every pixel of the expected picture is known.

struct placed {
  const char *text;
  int x, y;
};
const placed entry_texts[8] = {
    {"one player game", 170, 100}, {"two player game", 170, 140}, {"help", 280, 180},
    {"high scores", 210, 220},     {"set speed:", 220, 260},      {"music:", 260, 300},
    {"sound volume:", 180, 340},   {"exit", 280, 380},
};

// The three value fields: where the value is written and the patch of background that wipes it.
struct value_field {
  int x, y;
  int ex, ey, ew, eh;
};
const value_field speed_f{450, 260, 450, 230, 30, 30};
const value_field music_f{450, 300, 450, 270, 30, 30};
const value_field volume_f{450, 340, 450, 310, 41, 30};
const value_field *const fields[3] = {&speed_f, &music_f, &volume_f};
enum { NONE = -1, SPEED, MUSIC, VOLUME }; // the field a key rewrites

// The top edge of the marker on each entry; the game's marker (420 x 44) stands 110 from the
// left, a marker 440 wide 100 from the left.
const int marker_top[8] = {55, 95, 135, 175, 215, 255, 295, 335};

BITMAP *copy_of(BITMAP *b)
{
  BITMAP *c = create_bitmap(b->w, b->h);
  blit(b, c, 0, 0, 0, 0, b->w, b->h);
  return c;
}

// A rectangle of colour, drawn solid whatever mode the game left on.
void paint_rect(BITMAP *b, int x, int y, int w, int h, int rgb)
{
  drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
  rectfill(b, x, y, x + w - 1, y + h - 1, makecol(rgb >> 16, (rgb >> 8) & 255, rgb & 255));
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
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

const int paint = 0x00ff00;

// Paints the three wiping patches of board, so that a field the menu rewrites shows the paint
// under its digits and a field it leaves alone keeps its old picture.
void paint_patches()
{
  for (const value_field *f : fields)
    paint_rect(board, f->ex, f->ey, f->ew, f->eh, paint);
}

// A menu world: the known background and the coded font in place of the game's own.
struct menu_world {
  std::unique_ptr<coded_font> font;
  menu_world()
  {
    fresh_world();
    font = std::make_unique<coded_font>();
    use_known_board();
  }
  // For each case of a table: the world as it starts, the coded font staying on.
  static void again()
  {
    fresh_world();
    use_known_board();
  }
};

// The menu as it should look: the known background, the entries, the values first shown, one
// value rewritten over its painted patch, and the marker (if any) on entry n.
struct expected_menu {
  BITMAP *bg;            // board when the menu opened
  BITMAP *marker;        // the game's marker picture, or null for none
  const char *opened[3]; // the values as the menu first shows them
  int redrawn = NONE;    // the field a key rewrote
  const char *now = "";  // and what it shows then
  BITMAP *draw(int n) const
  {
    BITMAP *e = copy_of(bg);
    for (const placed &p : entry_texts)
      writer(p.text, e, p.x, p.y);
    for (int i = 0; i < 3; i++)
      writer(opened[i], e, fields[i]->x, fields[i]->y);
    if (redrawn != NONE) {
      const value_field *f = fields[redrawn];
      paint_rect(e, f->ex, f->ey, f->ew, f->eh, paint);
      writer(now, e, f->x, f->y);
    }
    if (marker)
      masked_blit(marker, e, 0, 0, 110, marker_top[n], 420, 44);
    return e;
  }
};

class Menu : public ::testing::Test {
protected:
  menu_world world;
  BITMAP *marker = nullptr;
  BITMAP *bg = nullptr;

  void SetUp() override
  {
    ASSERT_NE(board, nullptr);
    marker = load_pcx("graphics/select.pcx", nullptr);
    ASSERT_NE(marker, nullptr) << "the marker picture is part of the game directory";
    ASSERT_EQ(marker->w, 420);
    ASSERT_EQ(marker->h, 44);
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
  BITMAP *e = expected_menu{bg, marker, {"3", "1", "10"}}.draw(0);
  difference d = compare(screen, e);
  EXPECT_EQ(d.count, 0) << "first difference at " << d.x << "," << d.y;
  destroy_bitmap(e);
  // The same read glyph by glyph, where the marker on the first entry covers none of them.
  for (int i = 1; i < 8; i++) {
    const placed &p = entry_texts[i];
    EXPECT_EQ(glyphs_at(screen, p.x, p.y, int(std::strlen(p.text))), glyphs_of(p.text)) << p.text;
  }
  EXPECT_EQ(glyphs_at(screen, 450, 260, 1), glyphs_of("3"));
  EXPECT_EQ(glyphs_at(screen, 450, 300, 1), glyphs_of("1"));
  EXPECT_EQ(glyphs_at(screen, 450, 340, 2), glyphs_of("10"));
  EXPECT_TRUE(sounds_heard.empty()) << "opening the menu and leaving it make no click";
}

TEST_F(Menu, EnterLeavesOnTheEntriesThatAreActions)
{
  for (int n : {0, 1, 2, 3, 7}) {
    menu_world::again();
    script_keys({key_gap, press(KEY_ENTER, 13)});
    int choice = n, speed = 2;
    mmenu(&choice, &speed);
    EXPECT_EQ(choice, n);
    EXPECT_EQ(speed, 2);
    BITMAP *e = expected_menu{bg, marker, {"2", "1", "10"}}.draw(n);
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
  const char *opened[3]; // the values the menu first shows
  int redrawn;           // the field the key rewrote, NONE for none
  const char *now;       // what that field shows afterwards
};

const int up = press(KEY_UP), down = press(KEY_DOWN), left = press(KEY_LEFT),
          right = press(KEY_RIGHT), enter = press(KEY_ENTER, 13), esc = press(KEY_ESC, 27);

const key_case key_cases[] = {
    {"down moves to the next entry", 0, 3, 1, 250, {down, enter}, 1, 3, 1, 250, {600}, {"3", "1", "10"}, NONE, ""},
    {"up from the top wraps to exit", 0, 3, 1, 250, {up, enter}, 7, 3, 1, 250, {1800}, {"3", "1", "10"}, NONE, ""},
    {"down from exit wraps to the top", 7, 3, 1, 250, {down, enter}, 0, 3, 1, 250, {400}, {"3", "1", "10"}, NONE, ""},
    {"up moves to the entry above", 2, 3, 1, 250, {up, enter}, 1, 3, 1, 250, {600}, {"3", "1", "10"}, NONE, ""},
    {"speed up", 4, 3, 1, 250, {right, up, enter}, 3, 4, 1, 250, {1600, 1000}, {"3", "1", "10"}, SPEED, "4"},
    {"speed down", 4, 3, 1, 250, {left, up, enter}, 3, 2, 1, 250, {1000, 1000}, {"3", "1", "10"}, SPEED, "2"},
    {"speed held at 5 is still redrawn", 4, 5, 1, 250, {right, up, enter}, 3, 5, 1, 250, {1900, 1000}, {"5", "1", "10"}, SPEED, "5"},
    {"speed held at 1 is still redrawn", 4, 1, 1, 250, {left, up, enter}, 3, 1, 1, 250, {700, 1000}, {"1", "1", "10"}, SPEED, "1"},
    {"music switched on", 5, 3, 0, 250, {right, up, up, enter}, 3, 3, 1, 250, {1000, 1200, 1000}, {"3", "0", "10"}, MUSIC, "1"},
    {"music already on", 5, 3, 1, 250, {right, up, up, enter}, 3, 3, 1, 250, {1000, 1200, 1000}, {"3", "1", "10"}, NONE, ""},
    {"music switched off", 5, 3, 1, 250, {left, up, up, enter}, 3, 3, 0, 250, {400, 1200, 1000}, {"3", "1", "10"}, MUSIC, "0"},
    {"music already off", 5, 3, 0, 250, {left, up, up, enter}, 3, 3, 0, 250, {400, 1200, 1000}, {"3", "0", "10"}, NONE, ""},
    {"volume up", 6, 3, 1, 225, {right, down, enter}, 7, 3, 1, 250, {1500, 1800}, {"3", "1", "9"}, VOLUME, "10"},
    {"volume at the top is not redrawn", 6, 3, 1, 250, {right, down, enter}, 7, 3, 1, 250, {1500, 1800}, {"3", "1", "10"}, NONE, ""},
    // The patch is 41 wide: the cell of the old second digit reaches past it and stays.
    {"volume down", 6, 3, 1, 250, {left, down, enter}, 7, 3, 1, 225, {1400, 1800}, {"3", "1", "10"}, VOLUME, "9"},
    {"volume down to silence", 6, 3, 1, 25, {left, down, enter}, 7, 3, 1, 0, {}, {"3", "1", "1"}, VOLUME, "0"},
    {"volume already silent", 6, 3, 1, 0, {left, down, enter}, 7, 3, 1, 0, {}, {"3", "1", "0"}, NONE, ""},
    {"volume up from silence", 6, 3, 1, 0, {right, down, enter}, 7, 3, 1, 25, {600, 1800}, {"3", "1", "0"}, VOLUME, "1"},
    {"enter on speed", 4, 3, 1, 250, {enter, up, enter}, 3, 3, 1, 250, {1000}, {"3", "1", "10"}, NONE, ""},
    {"enter on music", 5, 3, 1, 250, {enter, up, up, enter}, 3, 3, 1, 250, {1200, 1000}, {"3", "1", "10"}, NONE, ""},
    {"enter on volume", 6, 3, 1, 250, {enter, down, enter}, 7, 3, 1, 250, {1800}, {"3", "1", "10"}, NONE, ""},
    {"escape", 4, 3, 1, 250, {esc, up, enter}, 3, 3, 1, 250, {1000}, {"3", "1", "10"}, NONE, ""},
    {"left on an action entry", 0, 3, 1, 250, {left, enter}, 0, 3, 1, 250, {}, {"3", "1", "10"}, NONE, ""},
    {"right on exit", 7, 3, 1, 250, {right, enter}, 7, 3, 1, 250, {}, {"3", "1", "10"}, NONE, ""},
    {"a letter", 4, 3, 1, 250, {press(KEY_A, 'a'), up, enter}, 3, 3, 1, 250, {1000}, {"3", "1", "10"}, NONE, ""},
};

TEST_F(Menu, KeysChangeSettingsClickAndRedraw)
{
  for (const key_case &c : key_cases) {
    SCOPED_TRACE(c.what);
    menu_world::again();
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

    expected_menu want{bg, marker, {c.opened[0], c.opened[1], c.opened[2]}, c.redrawn, c.now};
    BITMAP *e = want.draw(c.choice);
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
  menu_world world;
  BITMAP *bg = copy_of(board);
  int choice = 0, speed = 3;
  {
    scratch_dir bare;
    script_keys({key_gap, down, down, up, enter});
    mmenu(&choice, &speed);
  }

  EXPECT_EQ(choice, 1);
  EXPECT_TRUE(sounds_heard.empty());
  // A white frame 440 x 50, two pixels thick, around entry 1; the places the marker left show
  // the menu again.
  BITMAP *e = expected_menu{bg, nullptr, {"3", "1", "10"}}.draw(1);
  paint_rect(e, 100, 95, 440, 2, 0xffffff);
  paint_rect(e, 100, 143, 440, 2, 0xffffff);
  paint_rect(e, 100, 95, 2, 50, 0xffffff);
  paint_rect(e, 538, 95, 2, 50, 0xffffff);
  difference d = compare(screen, e);
  EXPECT_EQ(d.count, 0) << "first difference at " << d.x << "," << d.y;
  destroy_bitmap(e);
  destroy_bitmap(bg);
}

// A tall marker on "sound volume:" covers its value and the bottom of the music value; moving
// it away must leave both values whole.
TEST(MenuWithATallMarker, MovingOffAFieldLeavesItsDigits)
{
  menu_world world;
  BITMAP *bg = copy_of(board);
  BITMAP *tall = create_bitmap(440, 60);
  clear_to_color(tall, bitmap_mask_color(tall));
  paint_rect(tall, 0, 0, 440, 4, 0xffff00);
  int choice = 6, speed = 3;
  {
    scratch_dir dir;
    save_pcx("graphics/select.pcx", tall, nullptr);
    script_keys({key_gap, up, up, up, enter});
    mmenu(&choice, &speed);
  }
  EXPECT_EQ(choice, 3);
  // Only its yellow bar shows, along the top of its place on entry 3.
  BITMAP *e = expected_menu{bg, nullptr, {"3", "1", "10"}}.draw(3);
  paint_rect(e, 100, 175, 440, 4, 0xffff00);
  difference d = compare(screen, e);
  EXPECT_EQ(d.count, 0) << "first difference at " << d.x << "," << d.y;
  destroy_bitmap(e);
  destroy_bitmap(tall);
  destroy_bitmap(bg);
}

} // namespace
