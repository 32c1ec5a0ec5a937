#include "platform/shared.h"
#include "tests/support/harness.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs a lookup with a map line of the test's own, then puts the game's line back.
struct with_map {
  char saved[256];
  explicit with_map(const char *line)
  {
    std::memcpy(saved, mark, sizeof mark);
    std::memset(mark, 0, sizeof mark);
    std::strncpy(mark, line, sizeof mark - 1);
  }
  ~with_map() { std::memcpy(mark, saved, sizeof mark); }
};

const char *const pad36 = "0123456789abcdefghijklmnopqrstuvwxyz"; // positions 0..35

TEST(Glyph, DigitsAndLettersIgnoreTheMap)
{
  with_map m("");
  struct { unsigned char c; int g; } cases[] = {
      {'0', 0}, {'9', 9}, {'a', 10}, {'A', 10}, {'h', 17}, {'H', 17}, {'z', 35}, {'Z', 35},
      {' ', 40}, {'\n', 40}, {200, 40}, {'[', 40}, {'`', 40}, {'{', 40}, {'@', 40}, {'/', 40},
  };
  for (auto [c, g] : cases)
    EXPECT_EQ(glyph(c), g) << "byte " << int(c);
}

TEST(Glyph, MapFrom36OnLastPositionWins)
{
  std::string line = std::string(pad36) + " x!:.......!\n"; // ' ' 36, '!' 38 and 47, ':' 39, '\n' 48
  line[14] = '?';                                          // punctuation before 36 counts for nothing
  with_map m(line.c_str());
  EXPECT_EQ(glyph(' '), 36);
  EXPECT_EQ(glyph('x'), 33) << "a letter in the map keeps its own cell";
  EXPECT_EQ(glyph('!'), 47);
  EXPECT_EQ(glyph(':'), 39);
  EXPECT_EQ(glyph('.'), 46);
  EXPECT_EQ(glyph('\n'), 48);
  EXPECT_EQ(glyph('?'), 40);
  EXPECT_EQ(glyph(0xe9), 40);
}

TEST(Glyph, HighBytesAreLookedUpLikeAnyOther)
{
  std::string line = std::string(pad36) + "\xe9\n";
  with_map m(line.c_str());
  EXPECT_EQ(glyph(0xe9), 36);
  EXPECT_EQ(glyph('\n'), 37);
}

TEST(Glyph, ShortLineMapsNothing)
{
  std::string line = std::string(pad36).substr(0, 35) + "\n"; // 36 bytes with the newline
  with_map m(line.c_str());
  EXPECT_EQ(glyph('\n'), 40);
  EXPECT_EQ(glyph(' '), 40);
}

// Marks every cell of a test strip with its own colour so a drawn glyph tells its index.
struct coded_strip {
  BITMAP *saved = fnt;
  coded_strip()
  {
    fnt = create_bitmap(30 * 48, 30);
    clear_to_color(fnt, makecol(255, 0, 255));
    for (int g = 0; g < 48; g++)
      rectfill(fnt, 30 * g, 0, 30 * g + 28, 29, makecol(g * 5, 100, 200));
  }
  ~coded_strip()
  {
    destroy_bitmap(fnt);
    fnt = saved;
  }
};

TEST(Writer, DrawsEachGlyphTwentyApartAboveTheBottomEdge)
{
  fresh_world();
  drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
  coded_strip strip;
  clear_to_color(screen, makecol(1, 2, 3));
  writer("Ab3", screen, 100, 200);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  struct { int x, g; } cells[] = {{100, 10}, {120, 11}, {140, 3}};
  for (auto [x, g] : cells) {
    // Where a later glyph overlaps, it wins: check the columns that only this glyph covers
    // or that it covers last.
    EXPECT_EQ(rgb_at(screen, x, 170), (g * 5) << 16 | 100 << 8 | 200) << "glyph at " << x;
    EXPECT_EQ(rgb_at(screen, x + 19, 199), (g * 5) << 16 | 100 << 8 | 200);
  }
  EXPECT_EQ(rgb_at(screen, 168, 185), 15 << 16 | 100 << 8 | 200) << "last glyph is 29 wide";
  EXPECT_EQ(rgb_at(screen, 169, 185), 0x010203) << "column 29 of a cell is never drawn";
  EXPECT_EQ(rgb_at(screen, 99, 185), 0x010203);
  EXPECT_EQ(rgb_at(screen, 120, 169), 0x010203) << "nothing above the 30 glyph rows";
  EXPECT_EQ(rgb_at(screen, 120, 200), 0x010203) << "nothing on the bottom edge row";
}

TEST(Writer, EmptyTextAndMissingStripDrawNothing)
{
  fresh_world();
  clear_to_color(screen, makecol(1, 2, 3));
  writer("", screen, 100, 200);
  BITMAP *saved = fnt;
  fnt = nullptr;
  writer("abc", screen, 100, 200);
  fnt = saved;
  {
    // A character mapped to a cell past the strip's right edge: the blit is clipped to nothing.
    std::string line = std::string(pad36) + std::string(64, '.') + "!";
    with_map m(line.c_str());
    coded_strip strip;
    ASSERT_EQ(glyph('!'), 100);
    writer("!", screen, 100, 200);
  }
  for (int x = 90; x < 200; x += 3)
    for (int y = 160; y < 210; y += 3)
      ASSERT_EQ(rgb_at(screen, x, y), 0x010203);
}

} // namespace
