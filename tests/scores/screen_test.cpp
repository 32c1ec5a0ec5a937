#include "scores/scores.h"
#include "tests/scores/folder.h"
#include "tests/support/harness.h"
#include "tests/text/drawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

hsrow rw(std::int32_t score, const char *name)
{
  hsrow r{};
  r.score = score;
  set_name(r, name);
  return r;
}

TEST(TableScreen, RowLines)
{
  struct { int i; hsrow row; const char *line; } cases[] = {
      // rank from column 0, name and line feed from column 3, score from column 18
      {0, rw(0, "the"), "1  the\n           0     "},
      {9, rw(12345, "wormer"), "10 wormer\n        12345 "},
      {2, rw(-1, "abcdefghijklm"), "3  abcdefghijklm\n -1    "},
      {4, rw(1234567, ""), "5  \n              123456"},
      {8, rw(-123456, "x"), "9  x\n             -12345"},
      {1, rw(INT32_MIN, "min"), "2  min\n           -21474"},
      {6, rw(999999, "six"), "7  six\n           999999"},
  };
  for (const auto &c : cases) {
    std::string got = rowline(c.i, c.row);
    EXPECT_EQ(got, c.line) << "row " << c.i;
    EXPECT_EQ(got.size(), 24u);
  }
}

// The ten lines of the default table as the screen shows them, the line feed of each name
// drawn like any other character.
const char *const fresh_lines[hsrows] = {
    "1  the\n           0     ", "2  very\n          0     ", "3  very\n          0     ",
    "4  very\n          0     ", "5  very\n          0     ", "6  very\n          0     ",
    "7  very\n          0     ", "8  very\n          0     ", "9  best\n          0     ",
    "10 wormer\n        0     ",
};

struct screen_room {
  scratch_room here;
  screen_room()
  {
    fresh_world();
    forget_table();
    use_known_board();
  }
};

TEST(TableScreen, RowsOutsideTheTableShowNothing)
{
  for (int row : {10, 11, 127, -1, -128}) {
    screen_room room;
    clear_to_color(screen, makecol(9, 9, 9));
    script_keys({press(KEY_A, 'a'), key_gap, press(KEY_B, 'b')});
    show_hs(static_cast<std::int8_t>(row));
    EXPECT_EQ(keys_left(), 3u) << "row " << row << ": a key was read or dropped";
    EXPECT_EQ(rgb_at(screen, 320, 240), 0x090909) << "row " << row;
    EXPECT_EQ(rgb_at(screen, 100, 75), 0x090909) << "row " << row;
  }
}

// Each channel of the even blend of grey 128 over the background, give or take 2.
bool barred(int x, int y)
{
  int got = rgb_at(screen, x, y), under = board_rgb(x, y);
  for (int shift : {16, 8, 0}) {
    int want = ((under >> shift & 255) + 128) / 2;
    if (std::abs((got >> shift & 255) - want) > 2)
      return false;
  }
  return true;
}

TEST(TableScreen, TitleBarRowsAndFooter)
{
  const hstable t = [] {
    hstable x = fresh_table();
    x.row[0] = rw(1234567, "abcdefghijklm");
    x.row[3] = rw(26, "");
    x.row[9] = rw(-1, "last");
    return x;
  }();
  fresh_world();
  coded_font font;
  // The marked row and the rows its bar covers, top and bottom.
  const struct {
    int row, top, bottom;
  } marks[] = {{0, 75, 108}, {3, 165, 198}, {9, 345, 378}};
  for (const auto [row, top, bottom] : marks) {
    SCOPED_TRACE("row " + std::to_string(row));
    screen_room room;
    std::string why;
    ASSERT_TRUE(save_table(t, "hiscores", why)) << why;
    // A key left from before is dropped; the one after the table is up ends it.
    script_keys({press(KEY_ENTER, 13), key_gap, press(KEY_SPACE, ' '), press(KEY_X, 'x')});
    show_hs(static_cast<std::int8_t>(row));
    EXPECT_EQ(keys_left(), 1u);

    EXPECT_EQ(glyphs_at(screen, 210, 75, 11), glyphs_of("high scores"));
    const char *lines[hsrows];
    std::copy(std::begin(fresh_lines), std::end(fresh_lines), lines);
    lines[0] = "1  abcdefghijklm\n 123456"; // a score of seven digits shows its first six
    lines[3] = "4  \n              26    ";
    lines[9] = "10 last\n          -1    ";
    for (int i = 0; i < hsrows; i++)
      EXPECT_EQ(glyphs_at(screen, 105, 105 + 30 * i, 24), glyphs_of(lines[i])) << "line " << i;
    EXPECT_EQ(glyphs_at(screen, 120, 415, 21), glyphs_of("<<< press any key >>>"));

    // Left of the lines (x 100..104) the bar shows over its rows and nowhere else; x 99 and
    // x 541 hold only background or glyphs.
    for (int y = 45; y < 420; y++) {
      bool in = y >= top && y <= bottom;
      for (int x = 100; x <= 104; x++)
        ASSERT_EQ(barred(x, y), in) << "x " << x << " y " << y;
      ASSERT_EQ(rgb_at(screen, 99, y), board_rgb(99, y)) << "y " << y;
      ASSERT_TRUE(rgb_at(screen, 541, y) == board_rgb(541, y) || glyph_on(screen, 541, y) >= 0) << "y " << y;
    }
    // The right end of the bar, past the 24th character.
    for (int x = 594; x <= 600; x++)
      EXPECT_EQ(rgb_at(screen, x, top + 15), board_rgb(x, top + 15));
  }
}

TEST(TableScreen, BarEndsAt540)
{
  // With an empty strip no glyph hides the bar: its whole 441 x 34 rectangle shows.
  screen_room room;
  BITMAP *saved = fnt;
  fnt = nullptr;
  script_keys({key_gap, press(KEY_SPACE, ' ')});
  show_hs(5);
  fnt = saved;
  for (int y = 70; y < 260; y++)
    for (int x = 95; x < 546; x++)
      ASSERT_EQ(barred(x, y), x >= 100 && x <= 540 && y >= 225 && y <= 258) << "x " << x << " y " << y;
}

TEST(TableScreen, MissingFileShowsTheDefaultTable)
{
  fresh_world();
  coded_font font;
  screen_room room;
  script_keys({key_gap, press(KEY_SPACE, ' ')});
  show_hs(0);
  for (int i = 0; i < hsrows; i++)
    EXPECT_EQ(glyphs_at(screen, 105, 105 + 30 * i, 24), glyphs_of(fresh_lines[i])) << "line " << i;
  EXPECT_FALSE(std::filesystem::exists("hiscores")) << "the table screen only reads";
}

} // namespace
