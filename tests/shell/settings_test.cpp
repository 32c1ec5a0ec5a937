// The settings kept in allegro.cfg: the values read (each damaged one named, with its default),
// what a save writes and when, the file's text with the lines set among the player's own, and
// the save on disk (a link replaced, a file that cannot be written left as it was).
#include "platform/services/config_file.h"
#include "platform/window/view.h"
#include "shell/settings.h"
#include "tests/scores/folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each value is judged alone: a damaged one falls back to its default and adds one line to said,
// while the others are kept. A null pointer stands for a line that is missing and "" for one
// without a value; both give the default with no complaint.
TEST(SettingsRead, ValuesAndTheirDefaults)
{
  struct {
    const char *what, *speed, *music, *volume;
    // An empty {} means the defaults: speed 3, music on, volume 250. The fourth member, the
    // window, is not compared here, since read_settings is given nothing about the screen.
    settings want;
    std::vector<std::string> said;
  } cases[] = {
      {"no lines", nullptr, nullptr, nullptr, {}, {}},
      {"lines with no value", "", "", "", {}, {}},
      {"the lowest", "1", "off", "0", {1, false, 0, false}, {}},
      {"the highest", "5", "on", "250", {5, true, 250, false}, {}},
      {"a step of the volume", "2", "on", "125", {2, true, 125, false}, {}},
      {"speed 0", "0", nullptr, nullptr, {},
       {"speed = 0 in allegro.cfg is not a whole number from 1 to 5; playing at speed 3"}},
      {"speed 6, the rest kept", "6", "off", "50", {3, false, 50, false},
       {"speed = 6 in allegro.cfg is not a whole number from 1 to 5; playing at speed 3"}},
      {"a comment after the speed", "4 # fast", nullptr, nullptr, {},
       {"speed = 4 # fast in allegro.cfg is not a whole number from 1 to 5; playing at speed 3"}},
      {"a signed speed", "+4", nullptr, nullptr, {},
       {"speed = +4 in allegro.cfg is not a whole number from 1 to 5; playing at speed 3"}},
      {"music in capitals", nullptr, "ON", nullptr, {},
       {"music = ON in allegro.cfg is neither on nor off; the music is on"}},
      {"music as a number, the rest kept", "2", "0", "0", {2, true, 0, false},
       {"music = 0 in allegro.cfg is neither on nor off; the music is on"}},
      {"a volume between the steps", nullptr, nullptr, "30", {},
       {"volume = 30 in allegro.cfg is not one of 0, 25, 50 ... 250; the volume is 250"}},
      {"a volume past the top", nullptr, nullptr, "275", {},
       {"volume = 275 in allegro.cfg is not one of 0, 25, 50 ... 250; the volume is 250"}},
      {"the menu's figure for the volume", nullptr, nullptr, "10", {},
       {"volume = 10 in allegro.cfg is not one of 0, 25, 50 ... 250; the volume is 250"}},
      {"a volume of four digits", nullptr, nullptr, "0250", {},
       {"volume = 0250 in allegro.cfg is not one of 0, 25, 50 ... 250; the volume is 250"}},
      {"a negative volume", nullptr, nullptr, "-25", {},
       {"volume = -25 in allegro.cfg is not one of 0, 25, 50 ... 250; the volume is 250"}},
      {"a volume in words", nullptr, nullptr, "loud", {},
       {"volume = loud in allegro.cfg is not one of 0, 25, 50 ... 250; the volume is 250"}},
      {"all three damaged", "fast", "maybe", "25.0", {},
       {"speed = fast in allegro.cfg is not a whole number from 1 to 5; playing at speed 3",
        "music = maybe in allegro.cfg is neither on nor off; the music is on",
        "volume = 25.0 in allegro.cfg is not one of 0, 25, 50 ... 250; the volume is 250"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each row, because the readers add to the list they are given and do not clear
    // it.
    std::vector<std::string> said;
    const settings s = read_settings(c.speed, c.music, c.volume, said);
    EXPECT_EQ(s.speed, c.want.speed);
    EXPECT_EQ(s.music, c.want.music);
    EXPECT_EQ(s.volume, c.want.volume);
    // The whole list is compared, so an extra complaint fails as well, and three complaints must
    // come in the order speed, music, volume.
    EXPECT_EQ(said, c.said);
  }
}

// A damaged value is named as the player wrote it, as long as that is short and plain text; else
// its start, with every byte that a terminal could take for a command written out, so that one
// line on stderr stays one short line of text. The same for each of the five settings.
TEST(SettingsRead, DamagedValuesShownShortAndAsText)
{
  // These are 1048576 digits, so the value also tries the number readers with something far beyond
  // any integer type.
  const std::string big(1 << 20, '7');
  // At most 40 characters of the shown form are kept, and an escape is never split. After 38 x's,
  // \x1b would need 4 more and reach 42, so it is dropped whole. The count in brackets is of the
  // bytes in the value, not of the characters shown: 39 there. A backslash is doubled so that a
  // typed \x1b cannot be mistaken for the escaped byte.
  struct {
    const char *what;
    std::string value, shown;
  } cases[] = {
      {"an ordinary word", "fast", "fast"},
      {"a comment after the value", "4 # fast", "4 # fast"},
      {"a clear-screen and a colour", "\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred"},
      {"a new title for the terminal", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"a tab, a carriage return, a delete", "1\t2\r3\x7f", "1\\x092\\x0d3\\x7f"},
      {"a backslash, written twice", "a\\x1b", "a\\\\x1b"},
      {"UTF-8", "\xc3\xa9t\xc3\xa9", "\\xc3\\xa9t\\xc3\\xa9"},
      {"the longest shown whole", std::string(40, 'x'), std::string(40, 'x')},
      {"one byte longer", std::string(41, 'x'), std::string(40, 'x') + "... (41 bytes)"},
      {"an escape that would cross the cut", std::string(38, 'x') + "\x1b",
       std::string(38, 'x') + "... (39 bytes)"},
      {"a megabyte", big, big.substr(0, 40) + "... (1048576 bytes)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown_value(c.value), c.shown);
    std::vector<std::string> said;
    // The same text is damaged for all five settings, so the two calls together must leave five
    // complaints in one list.
    read_settings(c.value.c_str(), c.value.c_str(), c.value.c_str(), said);
    read_view(c.value.c_str(), c.value.c_str(), said);
    // The order in which the complaints arrive: three from read_settings, then two from read_view.
    const std::string names[] = {"speed", "music", "volume", "screen", "scale"};
    // This has to stop the test on a mismatch, since the loop below indexes said up to 4.
    ASSERT_EQ(said.size(), 5u);
    for (std::size_t i = 0; i < 5; i++) {
      // rfind with position 0 can match only at the start, so this asks whether the line begins
      // with the name and the shortened value.
      EXPECT_EQ(said[i].rfind(names[i] + " = " + c.shown + " in allegro.cfg is ", 0), 0u)
          << said[i].substr(0, 200);
      // The megabyte is shown in 59 characters (40 and a note of 19), which makes the scale line
      // the longest at 141.
      EXPECT_LT(said[i].size(), 160u);
      // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
      // 0x7e.
      EXPECT_TRUE(std::all_of(said[i].begin(), said[i].end(),
                              [](char ch) { return ch >= 0x20 && ch <= 0x7e; }))
          << said[i].substr(0, 200);
    }
  }
}

// A change to speed, music or volume writes all three, changed or not. The screen line is added
// only when the window setting itself differs between kept and now, and then the other three go
// with it.
TEST(SettingsSave, WhatIsWrittenWhen)
{
  const settings start{};
  settings faster = start;
  faster.speed = 5;
  settings windowed = start;
  windowed.window = true;
  settings quiet = start;
  quiet.music = false;
  quiet.volume = 0;
  using lines = std::vector<std::pair<std::string, std::string>>;
  struct {
    const char *what;
    // kept is what the settings were before and now is what they have become; only the difference
    // between them decides what is written.
    settings kept, now;
    lines want;
  } cases[] = {
      {"nothing changed", start, start, {}},
      {"the speed", start, faster, {{"speed", "5"}, {"music", "on"}, {"volume", "250"}}},
      {"music and volume", start, quiet, {{"speed", "3"}, {"music", "off"}, {"volume", "0"}}},
      {"the screen, with the rest",
       start,
       windowed,
       {{"speed", "3"}, {"music", "on"}, {"volume", "250"}, {"screen", "window"}}},
      {"back to full screen",
       windowed,
       start,
       {{"speed", "3"}, {"music", "on"}, {"volume", "250"}, {"screen", "full"}}},
      {"no screen when only the speed changed in a window", windowed, [&] {
         // Starting from windowed keeps the window the same on both sides, so only the speed
         // differs and no screen line is due.
         settings s = windowed;
         s.speed = 1;
         return s;
       }(), {{"speed", "1"}, {"music", "on"}, {"volume", "250"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    lines got;
    // Copied into pairs, which have the comparison the check needs; the order of the lines counts
    // too.
    for (const setting_line &l : lines_to_write(c.kept, c.now))
      got.emplace_back(l.name, l.value);
    EXPECT_EQ(got, c.want);
  }
}

// The order matters: lines that a file lacks are put in as they stand here. Both tests below use
// this list, and menu_section must be changed along with it.
const std::vector<setting_line> menu_lines = {{"speed", "4"}, {"music", "off"}, {"volume", "200"}};
const std::string menu_section = "[worm]\nspeed = 4\nmusic = off\nvolume = 200\n";

// with_settings turns one text into another without touching the disk. A name found in any [worm]
// section is rewritten where it stands, unless it already holds the value; names not found go
// right under the first [worm], or into a new section at the end. With scale, volume and speed
// present, only music is inserted, above scale, while volume and speed change in place.
TEST(SettingsFile, TheLinesAmongThePlayersOwn)
{
  // Rewriting a line replaces all of it but its line end: odd spacing, capitals and a trailing
  // comment give way to "name = value". Inserted lines take the line end of the [worm] line, so a
  // CR LF file stays CR LF throughout.
  struct {
    const char *what;
    std::string before;
    std::vector<setting_line> lines;
    std::string after;
  } cases[] = {
      {"a fresh file", "", menu_lines, menu_section},
      {"no [worm]: it comes at the end after a blank line",
       "# mine\n[sound]\npatches = patches/\n", menu_lines,
       "# mine\n[sound]\npatches = patches/\n\n" + menu_section},
      {"no [worm], no line end on the last line", "[sound]\npatches = patches/", menu_lines,
       "[sound]\npatches = patches/\n\n" + menu_section},
      {"no [worm], a blank line already at the end", "[sound]\npatches = patches/\n\n", menu_lines,
       "[sound]\npatches = patches/\n\n" + menu_section},
      {"the launcher's [worm]: the lines go right under it, the others stay",
       "[worm]\n# full or window\nscreen = full\nscale = auto\n\n[sound]\npatches = patches/\n",
       menu_lines,
       "[worm]\nspeed = 4\nmusic = off\nvolume = 200\n# full or window\nscreen = full\n"
       "scale = auto\n\n[sound]\npatches = patches/\n"},
      {"a line already there is changed in place",
       "[worm]\nscale = 2\nvolume = 50\nspeed = 1\n[sound]\n", menu_lines,
       "[worm]\nmusic = off\nscale = 2\nvolume = 200\nspeed = 4\n[sound]\n"},
      {"names and sections in any case, with any spacing",
       "[WORM]\n  SPEED=1\n\tMusic   on\nVolume == 25   \n", menu_lines,
       "[WORM]\nspeed = 4\nmusic = off\nvolume = 200\n"},
      {"a line that holds its value already stays as written",
       "[worm]\n  SPEED=4\nmusic off\nvolume = 25\n", menu_lines,
       "[worm]\n  SPEED=4\nmusic off\nvolume = 200\n"},
      {"comments are no lines of ours; a comment after a value is part of it",
       "# speed = 1\n[worm]\n# music = on\n  #volume = 0\nspeed = 4 # fast\n", menu_lines,
       "# speed = 1\n[worm]\nmusic = off\nvolume = 200\n# music = on\n  #volume = 0\n"
       "speed = 4\n"},
      {"the first of two names counts, the second stays",
       "[worm]\nspeed = 1\nspeed = 5\n", {{"speed", "4"}}, "[worm]\nspeed = 4\nspeed = 5\n"},
      {"also in a second [worm]; the lines go under the first",
       "[worm]\nscale = 2\n[sound]\nspeed = 1\n[worm]\nspeed = 5\nspeed = 2\n", menu_lines,
       "[worm]\nmusic = off\nvolume = 200\nscale = 2\n[sound]\nspeed = 1\n[worm]\nspeed = 4\n"
       "speed = 2\n"},
      {"the same names elsewhere and names that only begin like ours are left alone",
       "volume = 1\n[sound]\nvolume = 2\n[worm]\nspeedy = 1\nmusic_box = off\n", menu_lines,
       "volume = 1\n[sound]\nvolume = 2\n[worm]\nspeed = 4\nmusic = off\nvolume = 200\n"
       "speedy = 1\nmusic_box = off\n"},
      {"a section name ends where a name does", "[worm] # the game's\nspeed=2\n", menu_lines,
       "[worm] # the game's\nmusic = off\nvolume = 200\nspeed = 4\n"},
      {"[worm] on the last line, with no line end", "[sound]\n[worm]", menu_lines,
       "[sound]\n" + menu_section},
      {"the last line changed keeps its missing line end", "[worm]\nspeed = 1",
       {{"speed", "4"}}, "[worm]\nspeed = 4"},
      {"CR LF line ends are kept, and new lines under [worm] take them",
       "[worm]\r\nspeed = 1\r\n[sound]\r\n", menu_lines,
       "[worm]\r\nmusic = off\r\nvolume = 200\r\nspeed = 4\r\n[sound]\r\n"},
      {"a lone CR ends a line too", "[worm]\rspeed = 1\r", {{"speed", "4"}},
       "[worm]\rspeed = 4\r"},
      {"the screen, where the launcher put it",
       "[worm]\nscreen = full\nscale = 3\n", {{"screen", "window"}},
       "[worm]\nscreen = window\nscale = 3\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(with_settings(c.before, c.lines), c.after);
  }
}

// The steps share one folder and one path, and each starts from what the one before left there, so
// their order cannot be changed freely.
TEST(SettingsFile, SavedOnDisk)
{
  scratch dir;
  const std::string path = dir / "allegro.cfg";
  // Holds the reason after a failed save; it is compared only then.
  std::string why;

  // No file yet: one is made.
  ASSERT_TRUE(save_settings(path, menu_lines, why)) << why;
  EXPECT_EQ(slurp(path), menu_section);

  // Nothing to change: the file is not written again.
  struct stat before{}, after{};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_TRUE(save_settings(path, menu_lines, why)) << why;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // A save puts a new file in the place of the old one, so a needless save would show as a
  // different inode number even though the text is the same.
  EXPECT_EQ(before.st_ino, after.st_ino) << "the same lines written again";

  // A link: the file it leads to gives the player's lines, and stays as it was; a plain file
  // takes the link's place.
  fs::remove(path);
  fs::create_directory(dir / "elsewhere");
  const std::string theirs = "[sound]\npatches = patches/\n";
  spill(dir / "elsewhere/cfg", theirs);
  // A relative target is resolved from the folder that holds the link, so this leads to the file
  // just written in elsewhere.
  fs::create_symlink("elsewhere/cfg", path);
  ASSERT_TRUE(save_settings(path, menu_lines, why)) << why;
  EXPECT_FALSE(fs::is_symlink(path));
  // The extra line end is the blank line set before a new [worm] section.
  EXPECT_EQ(slurp(path), theirs + "\n" + menu_section);
  EXPECT_EQ(slurp(dir / "elsewhere/cfg"), theirs);

  // A link that leads nowhere gives way to a file of the lines alone.
  fs::remove(path);
  fs::create_symlink("elsewhere/none", path);
  ASSERT_TRUE(save_settings(path, menu_lines, why)) << why;
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(slurp(path), menu_section);
  // Had the save written through the link, this file would now exist.
  EXPECT_FALSE(fs::exists(dir / "elsewhere/none"));
  // The two entries are allegro.cfg and elsewhere; the iterator does not go into folders, so a
  // third could only be a leftover.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 2) << "a temporary file left";

  // A full disk: the old file stays whole, and no temporary file is left.
  spill(path, theirs);
  // Starts as true so that the check below also fails if the call inside the limit never ran.
  bool saved = true;
  // A file size limit stands in for the full disk. The new text would be 70 bytes, the player's
  // 27, a blank line and the 42 of menu_section, so the write cannot finish, and the reason is the
  // system's text for EFBIG.
  with_file_limit(10, [&] { saved = save_settings(path, menu_lines, why); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(slurp(path), theirs);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 2) << "a temporary file left";

  // Files that cannot be read or replaced are left as they are.
  fs::remove(path);
  fs::create_directory(path);
  // With a file inside, the folder shows afterwards whether its contents were touched.
  spill(dir / "allegro.cfg/keep", "kept");
  EXPECT_FALSE(save_settings(path, menu_lines, why));
  EXPECT_EQ(why, "Is a directory");
  EXPECT_EQ(slurp(dir / "allegro.cfg/keep"), "kept");
  // remove_all is needed because fs::remove throws on a folder that is not empty.
  fs::remove_all(path);
  // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here,
  // so a save that simply opened the path would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(save_settings(path, menu_lines, why)) << "a pipe was read";
  EXPECT_EQ(why, "not a plain file");
  EXPECT_TRUE(fs::is_fifo(path));
  // A missing file is made, as in the first step, but a missing folder is not: the save fails with
  // the system's reason.
  EXPECT_FALSE(save_settings(dir / "gone/allegro.cfg", menu_lines, why));
  EXPECT_EQ(why, "No such file or directory");
}

} // namespace
