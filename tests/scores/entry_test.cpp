#include "platform/services/sound.h"
#include "platform/shared.h"
#include "scores/scores.h"
#include "tests/platform/typing.h"
#include "tests/scores/folder.h"
#include "tests/support/harness.h"
#include "tests/text/drawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include <sys/stat.h>
#include <utime.h>


namespace {

// A table written out row by row: {score, name}.
struct named {
  std::int32_t score;
  const char *name;
};
hstable tbl(std::initializer_list<named> rows)
{
  // Rows not listed keep their defaults: three rows given leave rows 3 to 9 as in the fresh table.
  // At most hsrows rows may be passed, as the index is not checked.
  hstable t = fresh_table();
  int i = 0;
  for (const named &r : rows) {
    t.row[i].score = r.score;
    set_name(t.row[i++], r.name);
  }
  return t;
}

// Each name carries its row number, so a row that moved or fell off shows at once in a comparison.
const hstable ladder = tbl({{900, "n0"}, {800, "n1"}, {700, "n2"}, {600, "n3"}, {500, "n4"},
                            {400, "n5"}, {300, "n6"}, {200, "n7"}, {100, "n8"}, {50, "n9"}});

// A short sample of our own, so that the sound case does not hang on the game's data files.
std::string tiny_wav()
{
  // 0x80 is silence in unsigned 8-bit sound, and 64 samples at 8000 Hz last 8 ms.
  return wav_bytes(8000, 64, [](int) { return 0x80; });
}

// A scratch folder holding the hiscores of a case and the score-entry sound, worked in for the
// length of the case.
struct entry_room {
  // Members are built before the constructor body runs, so the relative paths used there already
  // lie inside the scratch folder.
  scratch_room here;
  explicit entry_room(bool with_sound = true)
  {
    fresh_world();
    // Without this a table kept in memory by an earlier case could be used in place of this case's
    // file.
    forget_table();
    if (with_sound) {
      std::filesystem::create_directory("sound");
      spill("sound/hs.wav", tiny_wav());
    }
  }
};

const std::vector<int> ann = {key_gap, press(KEY_A, 'a'), press(KEY_N, 'n'), press(KEY_N, 'n'),
                              press(KEY_ENTER, 13)};

TEST(ScoreEntry, FindsTheRowAndRewritesTheFile)
{
  // A new score goes below equal ones: 600 lands in row 4, under the 600 in row 3, and 50 does not
  // enter a table that ends in 50. The last two cases enter nothing, yet the file must come out in
  // its plain form, without the odd leading word or the extra bytes.
  struct {
    const char *what;
    std::string before;     // the file's bytes; empty for no file
    int score;
    int volume;
    // 0 to 9 is the row the score took; 10 means it did not enter, and then no name is asked for.
    std::int8_t row;
    hstable after;          // the table the file holds afterwards
  } cases[] = {
      {"fresh table, 0", table_bytes(fresh_table()), 0, 250, 10, fresh_table()},
      {"fresh table, 5", table_bytes(fresh_table()), 5, 250, 0,
       tbl({{5, "ann"}, {0, "the"}, {0, "very"}, {0, "very"}, {0, "very"}, {0, "very"}, {0, "very"},
            {0, "very"}, {0, "very"}, {0, "best"}})},
      {"no file, 5", "", 5, 250, 0,
       tbl({{5, "ann"}, {0, "the"}, {0, "very"}, {0, "very"}, {0, "very"}, {0, "very"}, {0, "very"},
            {0, "very"}, {0, "very"}, {0, "best"}})},
      {"no file, -3", "", -3, 250, 10, fresh_table()},
      {"higher than all", table_bytes(ladder), 901, 250, 0,
       tbl({{901, "ann"}, {900, "n0"}, {800, "n1"}, {700, "n2"}, {600, "n3"}, {500, "n4"}, {400, "n5"},
            {300, "n6"}, {200, "n7"}, {100, "n8"}})},
      {"between rows 8 and 9", table_bytes(ladder), 99, 250, 9,
       tbl({{900, "n0"}, {800, "n1"}, {700, "n2"}, {600, "n3"}, {500, "n4"}, {400, "n5"}, {300, "n6"},
            {200, "n7"}, {100, "n8"}, {99, "ann"}})},
      {"equal to row 3", table_bytes(ladder), 600, 250, 4,
       tbl({{900, "n0"}, {800, "n1"}, {700, "n2"}, {600, "n3"}, {600, "ann"}, {500, "n4"}, {400, "n5"},
            {300, "n6"}, {200, "n7"}, {100, "n8"}})},
      {"equal to row 9", table_bytes(ladder), 50, 250, 10, ladder},
      {"negative scores",
       table_bytes(tbl({{-1, "a"}, {-1, "b"}, {-2, "c"}, {-2, "d"}, {-3, "e"}, {-3, "f"}, {-4, "g"},
                        {-4, "h"}, {-5, "i"}, {-6, "j"}})),
       -5, 250, 9,
       tbl({{-1, "a"}, {-1, "b"}, {-2, "c"}, {-2, "d"}, {-3, "e"}, {-3, "f"}, {-4, "g"}, {-4, "h"},
            {-5, "i"}, {-5, "ann"}})},
      {"volume 0", table_bytes(ladder), 650, 0, 3,
       tbl({{900, "n0"}, {800, "n1"}, {700, "n2"}, {650, "ann"}, {600, "n3"}, {500, "n4"}, {400, "n5"},
            {300, "n6"}, {200, "n7"}, {100, "n8"}})},
      {"scores 10 and 26", table_bytes(tbl({{26, "x"}, {10, "y"}, {10, "z"}})), 11, 250, 1,
       tbl({{26, "x"}, {11, "ann"}, {10, "y"}, {10, "z"}, {0, "very"}, {0, "very"}, {0, "very"},
            {0, "very"}, {0, "very"}, {0, "best"}})},
      {"leading word not 0, no entry", "\x01\x02\x03\x04" + table_bytes(ladder).substr(4), 3, 250, 10, ladder},
      {"bytes after row 9", table_bytes(ladder) + "more\n", 1, 250, 10, ladder},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    entry_room room;
    if (!c.before.empty())
      spill("hiscores", c.before);
    volume = static_cast<std::uint8_t>(c.volume);
    const bool enters = c.row < 10;
    script_keys(enters ? ann : std::vector<int>{});
    testing::internal::CaptureStderr();
    std::int8_t row = checkscore(c.score);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(row, c.row);
    // The script ends with Enter, so an empty queue shows that the whole name was read.
    EXPECT_EQ(keys_left(), 0u) << "the name was not asked for";
    EXPECT_EQ(slurp("hiscores"), table_bytes(c.after));
    if (enters && c.volume) {
      // Asserted and not just expected, since the next line indexes the first sound.
      ASSERT_EQ(sounds_heard.size(), 1u);
      const heard &h = sounds_heard[0];
      EXPECT_NE(h.s, nullptr);
      EXPECT_EQ(h.vol, c.volume);
      // In Allegro's terms 127 is the middle of the pan range and 1000 plays at the recorded
      // speed.
      EXPECT_EQ(h.pan, 127);
      EXPECT_EQ(h.freq, 1000);
      EXPECT_FALSE(h.loop);
      EXPECT_FALSE(h.adjust);
    } else {
      EXPECT_TRUE(sounds_heard.empty());
    }
  }
}

TEST(ScoreEntry, NameEntryIsShownWithItsPrompt)
{
  entry_room room;
  coded_font font;
  use_known_board();
  script_keys({key_gap, press(KEY_Z, 'Z'), press(KEY_O, 'o'), press(KEY_ENTER, 13)});
  EXPECT_EQ(checkscore(7), 0);
  EXPECT_EQ(glyphs_at(screen, 170, 210, 15), glyphs_of("enter your name"));
  EXPECT_EQ(glyphs_at(screen, 300, 240, 2), glyphs_of("Zo"));
  // The stored name ends in a line feed, though the Enter key was typed as code 13.
  EXPECT_EQ(read_table("hiscores").table.row[0].name, std::string("Zo\n"));
}

TEST(ScoreEntry, WithoutItsSoundStillEnters)
{
  // No sound file is written, and the entry must go on as usual, only silent.
  entry_room room(false);
  script_keys(ann);
  EXPECT_EQ(checkscore(5), 0);
  EXPECT_TRUE(sounds_heard.empty());
  EXPECT_EQ(read_table("hiscores").table.row[0].score, 5);
}

TEST(ScoreEntry, DamagedFileIsMendedAndSaid)
{
  entry_room room;
  // The leading word takes 4 bytes and each row 7, a 4-byte score and a name such as "n0" with its
  // line feed. Four rows end at byte 32, so 36 keeps row 4's score but not its name, and the whole
  // row comes from the defaults.
  spill("hiscores", table_bytes(ladder).substr(0, 36)); // rows 0..3 whole, row 4 cut short
  script_keys({});
  testing::internal::CaptureStderr();
  // The score is too low to enter, but the mended table is still written back.
  EXPECT_EQ(checkscore(-9), 10);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "worm: hiscores is damaged; what could not be read is taken from the default table\n");
  EXPECT_EQ(slurp("hiscores"),
            table_bytes(tbl({{900, "n0"}, {800, "n1"}, {700, "n2"}, {600, "n3"}, {0, "very"}, {0, "very"},
                             {0, "very"}, {0, "very"}, {0, "best"}, {0, "wormer"}})));
}

// When the file already holds exactly the table that would be written, nothing is written: a
// folder the game may not write then gives no message for a game that changed nothing.
TEST(ScoreEntry, UnchangedTableIsNotWrittenAgain)
{
  const std::string ladder_file = table_bytes(ladder);
  // Built by appending: GCC 12 at -O2 takes a sum of strings here for an overlapping copy.
  std::string other_lead("\x01\x00\x00\x00", 4);
  // Copies from position 4 to the end, so the rows are the same and only the leading word differs.
  other_lead.append(ladder_file, 4);
  std::string trailing = ladder_file;
  trailing.push_back('x');
  // None of these scores enters the table, so a write can only come from the old bytes differing
  // from what would be saved. In the NUL case, position 10 falls inside the first name, after the
  // 4-byte leading word, the 4-byte score and two letters.
  struct {
    const char *what;
    std::string before;
    int score;
    bool written;
  } cases[] = {
      {"fresh table, 0", table_bytes(fresh_table()), 0, false},
      {"equal to row 9", ladder_file, 50, false},
      {"below every row", ladder_file, -7, false},
      {"leading word not 0", other_lead, -7, true},
      {"bytes after row 9", trailing, -7, true},
      {"last line feed missing", ladder_file.substr(0, ladder_file.size() - 1), -7, true},
      {"a name with a NUL", table_bytes(fresh_table()).insert(10, 1, '\0'), 0, true},
      {"no file", "", 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    entry_room room;
    struct stat was{};
    if (!c.before.empty()) {
      spill("hiscores", c.before);
      // An old date makes a rewrite visible even when it happens within the same second as the
      // spill.
      utimbuf old{1000000000, 1000000000};
      utime("hiscores", &old);
      stat("hiscores", &was);
    }
    script_keys({});
    std::string said = stderr_of([&] { EXPECT_EQ(checkscore(c.score), 10); });
    struct stat now{};
    ASSERT_EQ(stat("hiscores", &now), 0);
    // A file written in place gets a new time, and one replaced by rename gets a new inode; only a
    // file that kept both counts as untouched. With no file before, the left side is false, which
    // fits `written` being true.
    EXPECT_EQ(!c.before.empty() && now.st_ino == was.st_ino && now.st_mtime == 1000000000, !c.written);
    // The expected bytes are the old ones parsed and written out again, so rows that cannot be
    // read are filled in just as the game fills them.
    EXPECT_EQ(slurp("hiscores"), table_bytes(parse_table(reinterpret_cast<const unsigned char *>(c.before.data()),
                                                         c.before.size()).table));
    if (!c.written) {
      EXPECT_EQ(said, "");
    }
  }

  // Where nothing can be written at all (a full disk does that even to root), a game that changed
  // nothing is quiet, while one that did says that it could not save.
  entry_room room;
  spill("hiscores", table_bytes(fresh_table()));
  std::string quiet, loud;
  // One script serves both calls: 0 does not enter a table of zeros and reads no keys, so the name
  // is left for the 1.
  script_keys(ann);
  with_file_limit(0, [&] {
    quiet = stderr_of([] { checkscore(0); });
    loud = stderr_of([] { checkscore(1); });
  });
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(loud, "worm: cannot save the high scores to hiscores: File too large\n");
  EXPECT_EQ(slurp("hiscores"), table_bytes(fresh_table()));
}

// The row line show_hs draws for row i, read off the screen.
std::vector<int> shown_row(int i) { return glyphs_at(screen, 105, 105 + 30 * i, 24); }

TEST(ScoreEntry, UnsavedScoresLiveOnForTheRun)
{
  entry_room room;
  coded_font font;
  use_known_board();
  spill("hiscores", table_bytes(ladder));

  // The disk is full: the save fails, the old file stays, and the table screen shows the new row.
  script_keys(ann);
  std::int8_t row = 10;
  std::string said;
  // Unlike a limit of 0, 20 lets a write begin and then fail part way, as the new table needs 75
  // bytes: 4 leading, 63 for nine old rows and 8 for ann's.
  with_file_limit(20, [&] { said = stderr_of([&] { row = checkscore(750); }); });
  EXPECT_EQ(row, 2);
  EXPECT_EQ(said, "worm: cannot save the high scores to hiscores: File too large\n");
  EXPECT_EQ(slurp("hiscores"), table_bytes(ladder));

  // Each line fills 24 cells and the line feed takes one of them, so the longer "ann" is followed
  // by one space fewer and the score still starts at cell 18. Row n9 has dropped off.
  const char *const kept[hsrows] = {
      "1  n0\n            900   ", "2  n1\n            800   ", "3  ann\n           750   ",
      "4  n2\n            700   ", "5  n3\n            600   ", "6  n4\n            500   ",
      "7  n5\n            400   ", "8  n6\n            300   ", "9  n7\n            200   ",
      "10 n8\n            100   ",
  };
  script_keys({key_gap, press(KEY_SPACE, ' ')});
  show_hs(row);
  for (int i = 0; i < hsrows; i++)
    EXPECT_EQ(shown_row(i), glyphs_of(kept[i])) << "row " << i;

  // The next game's score builds on the kept table, and a save that works writes both.
  script_keys({key_gap, press(KEY_B, 'b'), press(KEY_ENTER, 13)});
  // The 750 was never in the file, so finding it there afterwards proves that the table came from
  // memory.
  EXPECT_EQ(checkscore(1000), 0);
  EXPECT_EQ(slurp("hiscores"),
            table_bytes(tbl({{1000, "b"}, {900, "n0"}, {800, "n1"}, {750, "ann"}, {700, "n2"}, {600, "n3"},
                             {500, "n4"}, {400, "n5"}, {300, "n6"}, {200, "n7"}})));
}

// Another program holds the folder's lock and does not let go: the save gives up within its bound,
// says so, and the score lives on for the run as after any failed save; once the lock is free the
// next save writes both.
TEST(ScoreEntry, ASaveThatCannotHaveTheLockGivesUpAndKeepsTheScore)
{
  entry_room room;
  coded_font font;
  use_known_board();
  spill("hiscores", table_bytes(ladder));
  std::int8_t row = 10;
  std::string said;
  double took = 0;
  {
    folder_lock other(".", -1);
    ASSERT_TRUE(other.held);
    script_keys(ann);
    const auto began = std::chrono::steady_clock::now();
    said = stderr_of([&] { row = checkscore(750); });
    took = seconds_since(began);
  }
  EXPECT_LT(took, 15.0) << "the save waited for ever";
  EXPECT_EQ(row, 2);
  EXPECT_EQ(said, "worm: cannot save the high scores to hiscores: another program has held the "
                  "lock on its folder for 5 s\n");
  EXPECT_EQ(slurp("hiscores"), table_bytes(ladder));
  script_keys({key_gap, press(KEY_SPACE, ' ')});
  show_hs(row);
  EXPECT_EQ(shown_row(2), glyphs_of("3  ann\n           750   "));

  script_keys({key_gap, press(KEY_B, 'b'), press(KEY_ENTER, 13)});
  EXPECT_EQ(checkscore(850), 1);
  EXPECT_EQ(slurp("hiscores"),
            table_bytes(tbl({{900, "n0"}, {850, "b"}, {800, "n1"}, {750, "ann"}, {700, "n2"}, {600, "n3"},
                             {500, "n4"}, {400, "n5"}, {300, "n6"}, {200, "n7"}})));
}

// Two games in one folder, the first of which could not save: its next save still goes into the
// file as it stands then, and keeps the row the other game saved meanwhile.
TEST(ScoreEntry, AKeptTableNeverUndoesAnotherGamesRow)
{
  const hstable low = tbl({{-10, "n0"}, {-20, "n1"}, {-30, "n2"}, {-40, "n3"}, {-50, "n4"},
                           {-60, "n5"}, {-70, "n6"}, {-80, "n7"}, {-90, "n8"}, {-100, "n9"}});
  const std::vector<int> ada = {key_gap, press(KEY_A, 'a'), press(KEY_D, 'd'), press(KEY_A, 'a'),
                                press(KEY_ENTER, 13)};
  const std::vector<int> cyd = {key_gap, press(KEY_C, 'c'), press(KEY_Y, 'y'), press(KEY_D, 'd'),
                                press(KEY_ENTER, 13)};
  struct {
    const char *what;
    int score;                  // the first game's second score, after its failed save
    std::vector<int> keys;
    std::int8_t row;
    hstable after;
  } cases[] = {
      {"the later score earns a place", -5, cyd, 0,
       tbl({{-5, "cyd"}, {-10, "n0"}, {-15, "ada"}, {-20, "n1"}, {-25, "bob"}, {-30, "n2"},
            {-40, "n3"}, {-50, "n4"}, {-60, "n5"}, {-70, "n6"}})},
      {"the later score earns none", -1000, {}, 10,
       tbl({{-10, "n0"}, {-15, "ada"}, {-20, "n1"}, {-25, "bob"}, {-30, "n2"}, {-40, "n3"},
            {-50, "n4"}, {-60, "n5"}, {-70, "n6"}, {-80, "n7"}})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    entry_room room;
    // hiscores leads to a file whose name leaves no room for a temporary name beside it.
    const std::string far(250, 't');
    spill(far, table_bytes(low));
    std::filesystem::create_symlink(far, "hiscores");

    script_keys(ada);
    std::string said = stderr_of([] { EXPECT_EQ(checkscore(-15), 1); });
    EXPECT_EQ(said, "worm: cannot save the high scores to hiscores: File name too long\n");

    // The link gives way to a plain file, and another game in the folder saves its row there.
    std::filesystem::remove("hiscores");
    spill("hiscores", table_bytes(low));
    hsrow bob{};
    bob.score = -25;
    set_name(bob, "bob");
    ASSERT_TRUE(enter_score("hiscores", &bob, low).saved);

    script_keys(c.keys);
    said = stderr_of([&] { EXPECT_EQ(checkscore(c.score), c.row); });
    EXPECT_EQ(said, "");
    EXPECT_EQ(keys_left(), 0u);
    EXPECT_EQ(slurp("hiscores"), table_bytes(c.after));
    EXPECT_TRUE(known_table().table == c.after);
  }
}

TEST(ScoreEntry, UnreadableFileIsLeftAlone)
{
  entry_room room;
  coded_font font;
  use_known_board();
  // A directory in the file's place makes the read itself fail, which is not the same as a missing
  // or damaged file.
  std::filesystem::create_directory("hiscores");
  spill("hiscores/keep", "kept");
  script_keys(ann);
  testing::internal::CaptureStderr();
  // The score is ranked against the default table and takes row 0. The one message below must be
  // all that is said, with no second one about a failed save.
  EXPECT_EQ(checkscore(5), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "worm: cannot read the high scores in hiscores: Is a directory; new scores are kept for this run only\n");
  EXPECT_EQ(slurp("hiscores/keep"), "kept");
  script_keys({key_gap, press(KEY_SPACE, ' ')});
  show_hs(0);
  EXPECT_EQ(shown_row(0), glyphs_of("1  ann\n           5     "));
  EXPECT_EQ(shown_row(1), glyphs_of("2  the\n           0     ")) << "the default table below it";
}

// The window closed while a name is being typed.
TEST_F(waits, AScoreWhoseNameIsNotFinishedIsDroppedAndTheFileStaysAsItWas)
{
  scratch_room here("worm-close");
  forget_table();
  hstable old = fresh_table();
  // The scores run 100, 90, down to 10, so 95 would take row 1 and a name is asked for.
  for (int i = 0; i < hsrows; i++)
    old.row[i].score = 100 - 10 * i;
  std::string why;
  ASSERT_TRUE(save_table(old, "hiscores", why)) << why;
  const std::string bytes = slurp("hiscores");

  // Starts at a value that is no valid result, so the 10 checked later must come from checkscore.
  std::int8_t row = -1;
  waiter w([&] { row = checkscore(95); });
  until_looked();
  type_key(press(KEY_Z, 'z'));
  until_read();
  // Leaves time for an entry that wrongly ended after one letter to return. No Enter was typed, so
  // the call must still be waiting.
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(w.back()) << "the name entry ended by itself";
  close_window();
  // Asserted, because row may only be read once the call that sets it has returned.
  ASSERT_TRUE(w.back_soon());
  EXPECT_EQ(row, 10) << "nothing was entered, so there is no row to show";
  EXPECT_EQ(slurp("hiscores"), bytes);
  keep_window();
  // Differs from a failed save, where the score lives on in memory: here the table in memory must
  // be the old one too.
  EXPECT_EQ(known_table().table, old) << "nor is the score kept for the rest of the run";
}

} // namespace
