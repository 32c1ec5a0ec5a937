#include "tests/text/drawn.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int ch(int scancode, char c) { return press(scancode, static_cast<unsigned char>(c)); }
const int enter = press(KEY_ENTER, 13);

// Letters typed as plain keys.
std::vector<int> typed(const std::string &s)
{
  std::vector<int> keys;
  for (char c : s)
    keys.push_back(c >= 'a' && c <= 'z' ? ch(KEY_A + (c - 'a'), c) : ch(KEY_SPACE, c));
  return keys;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct getter_case {
  const char *what;
  std::vector<int> keys;  // typed after the prompt is up
  std::string text;       // what the buffer holds before its newline
};

TEST(NameEntry, KeysMakeTheName)
{
  const getter_case cases[] = {
      {"Enter first", {enter}, ""},
      {"13 characters, then any key", typed("abcdefghijklmz"), "abcdefghijklm"},
      {"a full buffer ends even on Backspace", typed("abcdefghijklm") + std::vector<int>{ch(KEY_BACKSPACE, 8)},
       "abcdefghijklm"},
      {"Backspace on empty", std::vector<int>{ch(KEY_BACKSPACE, 8)} + typed("q") + std::vector<int>{enter}, "q"},
      {"a b Backspace e", typed("ab") + std::vector<int>{ch(KEY_BACKSPACE, 8)} + typed("e") + std::vector<int>{enter},
       "ae"},
      {"Left and Right", typed("x") + std::vector<int>{press(KEY_LEFT), press(KEY_RIGHT)} + typed("y") +
                              std::vector<int>{enter},
       "xy"},
      {"keys without a character and newlines", std::vector<int>{press(KEY_UP), press(KEY_F1), ch(KEY_J, '\n')} +
                                                   typed("k") + std::vector<int>{ch(KEY_M, '\n'), enter},
       "k"},
      {"Shift gives upper case", {ch(KEY_A, 'A'), ch(KEY_B, 'b'), ch(KEY_C, 'C'), enter}, "AbC"},
      {"Escape and Tab are stored", {ch(KEY_ESC, 27), ch(KEY_TAB, 9), ch(KEY_SPACE, ' '), enter}, "\x1b\t "},
      {"Enter on the keypad", typed("pad") + std::vector<int>{ch(KEY_ENTER_PAD, 13)}, "pad"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_world();
    script_keys(std::vector<int>{key_gap} + c.keys);
    char buf[15];
    std::memset(buf, 'Z', sizeof buf);
    getter("enter your name", 15, buf, 15);
    EXPECT_EQ(keys_left(), 0u) << "the entry stopped early";
    char want[15] = {};
    std::memcpy(want, c.text.data(), c.text.size());
    want[c.text.size()] = '\n';
    EXPECT_EQ(std::string(buf, 15), std::string(want, 15));
  }
}

TEST(NameEntry, KeysWaitingBeforeAreDropped)
{
  fresh_world();
  script_keys(typed("old") + std::vector<int>{enter, key_gap} + typed("new") + std::vector<int>{enter});
  char buf[15];
  getter("enter your name", 15, buf, 15);
  EXPECT_STREQ(buf, "new\n");
  EXPECT_EQ(keys_left(), 0u);
}

TEST(NameEntry, SmallBuffers)
{
  fresh_world();
  struct { int size; std::string want; } cases[] = {{2, "\n"}, {3, "a\n"}, {5, "abc\n"}};
  for (const auto &c : cases) {
    script_keys(std::vector<int>{key_gap} + typed("abcdefg"));
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    getter("name", 4, buf, c.size);
    EXPECT_EQ(std::string(buf), c.want) << "size " << c.size;
    EXPECT_EQ(buf[c.size - 1], 0) << "size " << c.size;
    EXPECT_EQ(buf[c.size], 'Z') << "wrote past the buffer, size " << c.size;
  }
}

// What the screen shows: the prompt above the middle, the text centred under it, the rest board.
TEST(NameEntry, Drawing)
{
  struct {
    const char *what;
    std::vector<int> keys;  // all but the ending Enter
    std::string shown;      // the text the band shows
    int x;                  // its left edge: centred, 10 pixels left of the middle a character
  } cases[] = {
      {"nothing typed", {}, "", 320},
      {"a b Backspace e", typed("ab") + std::vector<int>{ch(KEY_BACKSPACE, 8)} + typed("e"), "ae", 300},
      {"Backspace on empty, Left, Right, Up", {ch(KEY_BACKSPACE, 8), press(KEY_LEFT), press(KEY_RIGHT), press(KEY_UP)},
       "", 320},
      {"abc and two Backspaces", typed("abc") + std::vector<int>{ch(KEY_BACKSPACE, 8), ch(KEY_BACKSPACE, 8)}, "a", 310},
      {"Shift", {ch(KEY_H, 'H'), ch(KEY_I, 'i')}, "Hi", 300},
      {"thirteen", typed("abcdefghijklm"), "abcdefghijklm", 190},
  };
  check_each_drawn(cases, [&](const auto &c) {
    script_keys(std::vector<int>{key_gap} + c.keys + std::vector<int>{enter});
    char buf[15];
    getter("enter your name", 15, buf, 15);

    // The prompt starts at 320 - 150 with its bottom edge 30 rows above the middle.
    EXPECT_EQ(glyphs_at(screen, 170, 210, 15), glyphs_of("enter your name"));
    // Its top and bottom rows too: the band redrawn under it must not reach up into it.
    for (int y : {180, 209})
      EXPECT_EQ(glyph_on(screen, 180, y), 14) << "prompt row " << y; // 'e', the fifth letter
    EXPECT_EQ(glyph_on(screen, 169, 195), -1);
    EXPECT_EQ(glyph_on(screen, 170 + 15 * 20 + 9, 195), -1);
    // The text, centred, bottom edge at 240.
    const int n = static_cast<int>(c.shown.size());
    const int x = c.x;
    EXPECT_EQ(glyphs_at(screen, x, 240, n), glyphs_of(c.shown));
    EXPECT_TRUE(band_is_board(screen, 210, 239, 0, x - 1)) << "left of the text";
    EXPECT_TRUE(band_is_board(screen, 210, 239, x + 20 * n + 9, 639)) << "right of the text";
    // Above the prompt and below the band the background is untouched.
    EXPECT_TRUE(band_is_board(screen, 0, 179));
    EXPECT_TRUE(band_is_board(screen, 240, 479));
    EXPECT_EQ(std::string(buf), c.shown + "\n");
  });
}

} // namespace
