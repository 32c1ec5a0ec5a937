#include "tests/text/drawn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace {

// A text page in a file of its own, removed at the end of the test.
struct page {
  std::string path;
  explicit page(const std::string &text)
  {
    char name[] = "/tmp/worm-page-XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    path = name;
    std::ofstream(path, std::ios::binary) << text;
  }
  ~page() { std::remove(path.c_str()); }
};

// Characters that the font draws with glyphs of their own, so a line shows where it was cut.
std::string run_of(int from, int n)
{
  const std::string cycle = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = from; i < from + n; i++)
    s += cycle[i % cycle.size()];
  return s;
}

// How many characters of a line starting at x = 23 can be read off a 640-wide screen: 31, the
// last at x 623, read at column 633.
int visible(int n) { return std::min(n, 31); }

TEST(TextPage, LinesGoDownThirtyPixelsAtATime)
{
  struct {
    const char *what;
    std::string text;
    std::vector<std::string> lines;  // as drawn, top to bottom
    std::string peeking = "";        // a line whose glyphs' top two rows show at the bottom
  } cases[] = {
      {"three lines", "help\nis here\n\nend", {"help\n", "is here\n", "\n", "end"}},
      {"a line of 150 bytes", "top\n" + run_of(0, 150) + "\nnext\n",
       {"top\n", run_of(0, 99), run_of(99, 51) + "\n", "next\n"}},
      {"a line of exactly 99 bytes and its newline", run_of(0, 99) + "\nx\n", {run_of(0, 99), "\n", "x\n"}},
      {"sixteen lines", [] {
         std::string s;
         for (int i = 0; i < 16; i++)
           s += run_of(i, 3) + "\n";
         return s;
       }(),
       [] {
         std::vector<std::string> v;
         for (int i = 0; i < 15; i++) // the 16th falls below the screen
           v.push_back(run_of(i, 3) + "\n");
         return v;
       }(),
       run_of(15, 3) + "\n"},
  };
  check_each_drawn(cases, [&](const auto &c) {
    page p(c.text);
    script_keys({key_gap, press(KEY_SPACE, ' ')});
    display(p.path.c_str());
    EXPECT_EQ(keys_left(), 0u);
    int y = 58;
    for (const std::string &l : c.lines) {
      int n = visible(static_cast<int>(l.size()));
      EXPECT_EQ(glyphs_at(screen, 23, y, n), glyphs_of(l.substr(0, n))) << "line at " << y;
      EXPECT_EQ(glyph_on(screen, 23 + 20 * n + 9, y - 15), -1) << "after line at " << y;
      y += 30;
    }
    if (c.peeking.empty()) {
      EXPECT_TRUE(band_is_board(screen, y - 30, 479)) << "below the last line";
    } else { // bottom edge 508: only rows 478 and 479 of it are on the screen
      for (int i = 0; i < 4; i++)
        EXPECT_EQ(glyph_on(screen, 23 + 20 * i + 10, 478), glyph(c.peeking[i]));
    }
    EXPECT_TRUE(band_is_board(screen, 0, 27)) << "above the first line";
    EXPECT_TRUE(band_is_board(screen, 0, 479, 0, 22)) << "left of the lines";
  });
}

TEST(TextPage, EmptyOrMissingShowsTheBackgroundAndWaits)
{
  page empty("");
  struct { const char *what; std::string path; std::string said; } cases[] = {
      {"empty file", empty.path, ""},
      {"missing file", "/nonexistent/help.txt", "worm: cannot open /nonexistent/help.txt: No such file or directory\n"},
  };
  check_each_drawn(cases, [&](const auto &c) {
    script_keys({key_gap, press(KEY_ENTER, 13)});
    testing::internal::CaptureStderr();
    display(c.path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(keys_left(), 0u);
    EXPECT_TRUE(band_is_board(screen, 0, 479));
  });
}

TEST(TextPage, KeysFromBeforeDoNotCloseIt)
{
  fresh_world();
  page p("words\n");
  // Two keys wait from the screen before; the page must drop them and then wait for a third.
  script_keys({press(KEY_ENTER, 13), press(KEY_ESC, 27), key_gap, press(KEY_SPACE, ' '), press(KEY_A, 'a')});
  display(p.path.c_str());
  EXPECT_EQ(keys_left(), 1u) << "the page reads exactly one key once it is up";
}

} // namespace
