// Saving the table, which replaces its file whole: saves that fail and keep the old file, saves
// that die halfway, saves side by side, files the user may not write, files whose rights would lock
// the user out, links (followed, or replaced where asked), rows entered under the table's lock.
#include "scores/replace.h"
#include "scores/table.h"
#include "tests/scores/folder.h"
#include "tests/scores/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The temporary files of saves in a folder: the file's name, ".new-" and six characters.
std::vector<std::string> temps(const std::string &folder, const std::string &name = "hiscores")
{
  std::vector<std::string> out;
  const std::string stem = name + ".new-";
  for (const auto &e : fs::directory_iterator(folder)) {
    std::string f = e.path().filename();
    if (f.size() == stem.size() + 6 && f.compare(0, stem.size(), stem) == 0 &&
        std::all_of(f.begin() + static_cast<long>(stem.size()), f.end(), [](char ch) { return std::isalnum(ch); }))
      out.push_back(f);
  }
  return out;
}

// Another process that holds a lock on a file the way a save does while it writes it.
struct holder {
  pid_t pid = -1;
  int hold = -1; // closing this lets the process end
  bool locked = false;
  explicit holder(const std::string &path)
  {
    int ready[2], wait[2];
    if (pipe(ready) != 0 || pipe(wait) != 0)
      return;
    std::fflush(nullptr);
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(wait[1]);
      int fd = open(path.c_str(), O_RDWR);
      char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1 || read(wait[0], &c, 1) < 0)
        _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(wait[0]);
    char c = 'n';
    locked = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    hold = wait[1];
  }
  void release()
  {
    if (hold >= 0) {
      close(hold);
      hold = -1;
      waitpid(pid, nullptr, 0);
    }
  }
  ~holder() { release(); }
};

TEST(TableFile, SaveReplacesTheWholeFile)
{
  scratch dir;
  const std::string path = dir / "hiscores";
  std::string why;
  ASSERT_TRUE(save_table(awkward(), path.c_str(), why)) << why;
  EXPECT_EQ(slurp(path), table_bytes(awkward()));

  spill(path, std::string(400, 'x'));
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(save_table(fresh_table(), path.c_str(), why)) << why;
  EXPECT_EQ(slurp(path), hex(fresh_file));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the old one's permissions";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1)
      << "no temporary file is left beside it";

  // hiscores may be a link to a table kept elsewhere: the table there is replaced, the link kept.
  std::filesystem::create_directory(dir / "elsewhere");
  std::filesystem::remove(path);
  spill(dir / "elsewhere/table", "old");
  std::filesystem::create_symlink("elsewhere/table", path);
  ASSERT_TRUE(save_table(awkward(), path.c_str(), why)) << why;
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(slurp(dir / "elsewhere/table"), table_bytes(awkward()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "elsewhere"), {}), 1);
}

// Failures that happen even to root, each with what must survive them.
TEST(TableFile, FailedSaveKeepsTheOldFile)
{
  scratch dir;
  std::string why;

  // The folder is a plain file: nothing can be created in it.
  spill(dir / "notafolder", "plain");
  EXPECT_FALSE(save_table(fresh_table(), (dir / "notafolder/hiscores").c_str(), why));
  EXPECT_EQ(why, "Not a directory");
  EXPECT_EQ(slurp(dir / "notafolder"), "plain");

  // hiscores is a folder: the new file is written, but cannot take its place.
  std::filesystem::create_directory(dir / "hiscores");
  spill(dir / "hiscores/keep", "kept");
  EXPECT_FALSE(save_table(fresh_table(), (dir / "hiscores").c_str(), why));
  EXPECT_EQ(why, "Is a directory");
  EXPECT_EQ(slurp(dir / "hiscores/keep"), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2) << "temp file left";
  std::filesystem::remove_all(dir / "hiscores");

  // The disk fills up halfway through the write (a file size limit does that to root too).
  const std::string path = dir / "hiscores";
  spill(path, table_bytes(awkward()));
  bool saved = true;
  with_file_limit(40, [&] { saved = save_table(fresh_table(), path.c_str(), why); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(slurp(path), table_bytes(awkward()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2) << "temp file left";

  // A folder that cannot be written to; root writes anyway, so this one only counts for others.
  if (geteuid() != 0) {
    std::filesystem::permissions(dir.path, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_exec);
    EXPECT_FALSE(save_table(fresh_table(), path.c_str(), why));
    EXPECT_EQ(why, "Permission denied");
    EXPECT_EQ(slurp(path), table_bytes(awkward()));
  }
}

TEST(TableSave, LeftoversOfKilledSavesGoAtTheNextSave)
{
  scratch dir;
  const std::string path = dir / "hiscores";
  spill(path, bytes_of(0));
  const char *leftovers[] = {"hiscores.new-Ab12Cd", "hiscores.new-zzzzzz", "hiscores.new-000000"};
  for (const char *f : leftovers)
    spill(dir / f, bytes_of(0).substr(0, 17));
  // Names that only look like a save's, and a folder that has one: none of them is touched.
  const char *lookalikes[] = {"hiscores.new-abc", "hiscores.new-ABCDEFG", "scores.new-ABCDEF",
                              "hiscores.old-ABCDEF", "hiscores.new-ABCDE~", "xhiscores.new-ABCDEF"};
  for (const char *f : lookalikes)
    spill(dir / f, "other");
  fs::create_directory(dir / "hiscores.new-Folder");
  ASSERT_EQ(mkfifo((dir / "hiscores.new-Fifo01").c_str(), 0600), 0);
  fs::create_directory(dir / "outside");
  spill(dir / "outside/file", "outside");
  fs::create_symlink("outside/file", dir / "hiscores.new-Link01");
  // A save in another process is writing this one right now.
  spill(dir / "hiscores.new-Busy01", "busy");
  holder busy(dir / "hiscores.new-Busy01");
  ASSERT_TRUE(busy.locked);

  std::string why;
  ASSERT_TRUE(save_table(numbered(1), path.c_str(), why)) << why;
  EXPECT_EQ(slurp(path), bytes_of(1));
  for (const char *f : leftovers)
    EXPECT_FALSE(fs::exists(dir / f)) << f;
  EXPECT_EQ(slurp(dir / "hiscores.new-Busy01"), "busy") << "a save still writing lost its file";
  for (const char *f : lookalikes)
    EXPECT_EQ(slurp(dir / f), "other") << f;
  EXPECT_TRUE(fs::is_directory(dir / "hiscores.new-Folder"));
  EXPECT_TRUE(fs::is_fifo(dir / "hiscores.new-Fifo01"));
  EXPECT_TRUE(fs::is_symlink(dir / "hiscores.new-Link01"));
  EXPECT_EQ(slurp(dir / "outside/file"), "outside");

  // Once that save is gone without finishing, its file is a leftover like the others.
  busy.release();
  ASSERT_TRUE(save_table(numbered(2), path.c_str(), why)) << why;
  EXPECT_EQ(slurp(path), bytes_of(2));
  std::vector<std::string> left = temps(dir.path.string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"hiscores.new-Fifo01", "hiscores.new-Folder", "hiscores.new-Link01"}));

  // Through a link the saves work in the folder of the table it points to, and clean up there.
  fs::create_directory(dir / "elsewhere");
  spill(dir / "elsewhere/table", bytes_of(2));
  spill(dir / "elsewhere/table.new-q1w2e3", "partial");
  fs::remove(path);
  fs::create_symlink("elsewhere/table", path);
  ASSERT_TRUE(save_table(numbered(3), path.c_str(), why)) << why;
  EXPECT_EQ(slurp(dir / "elsewhere/table"), bytes_of(3));
  EXPECT_TRUE(temps(dir / "elsewhere", "table").empty());
}

// Saves killed at random moments, one after another: whatever the moment, the table on disk is
// one whole table, and the temporary files do not pile up.
TEST(TableSave, KilledSavesLeaveNoHeapOfTemporaryFiles)
{
  scratch dir;
  const std::string path = dir / "hiscores";
  spill(path, bytes_of(0));
  const std::set<std::string> whole = {bytes_of(0), bytes_of(1), bytes_of(2)};
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> pause_us(0, 4000);
  std::size_t most = 0;
  for (int kill_no = 0; kill_no < 300; kill_no++) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      std::string why;
      for (int i = 0;; i++)
        save_table(numbered(1 + i % 2), path.c_str(), why);
    }
    usleep(static_cast<useconds_t>(pause_us(rng)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    most = std::max(most, temps(dir.path.string()).size());
    ASSERT_TRUE(whole.count(slurp(path))) << "a torn table after kill " << kill_no;
  }
  EXPECT_LE(most, 1u) << "temporary files left at once";
  std::string why;
  ASSERT_TRUE(save_table(numbered(0), path.c_str(), why)) << why;
  EXPECT_TRUE(temps(dir.path.string()).empty());
}

// Saves running at the same time each clean up after killed ones: none may take away a file that
// another is still writing, so every save succeeds.
TEST(TableSave, SavesSideBySideAllSucceed)
{
  scratch dir;
  const std::string path = dir / "hiscores";
  spill(path, bytes_of(0));
  std::vector<pid_t> savers;
  for (int n = 1; n <= 3; n++) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      int failed = 0;
      std::string why;
      for (int i = 0; i < 150; i++)
        if (!save_table(numbered(n), path.c_str(), why) && failed++ == 0)
          std::fprintf(stderr, "save %d of saver %d failed: %s\n", i, n, why.c_str());
      _exit(std::min(failed, 100));
    }
    savers.push_back(pid);
  }
  for (pid_t pid : savers) {
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed saves: " << WEXITSTATUS(status);
  }
  EXPECT_TRUE((std::set<std::string>{bytes_of(1), bytes_of(2), bytes_of(3)}.count(slurp(path))));
  EXPECT_TRUE(temps(dir.path.string()).empty());
}

// A row of score and name, as a game enters it.
hsrow row_of(std::int32_t score, const std::string &name)
{
  hsrow r{};
  r.score = score;
  set_name(r, name.c_str());
  return r;
}

// The given rows, best first, then the rows of the default table from its top, as many as fit.
hstable over_fresh(const std::vector<std::pair<std::int32_t, std::string>> &rows)
{
  const hstable fresh = fresh_table();
  hstable t = fresh;
  int i = 0;
  for (const auto &[score, name] : rows)
    t.row[i++] = row_of(score, name);
  for (int j = 0; i < hsrows; i++, j++)
    t.row[i] = fresh.row[j];
  return t;
}

// The row goes into the table as the file holds it at the save, whatever the game read before.
TEST(ScoreEnter, TheRowGoesIntoTheTableAsItIsNow)
{
  const hstable seen = over_fresh({{30, "seen"}});
  struct {
    const char *what;
    std::string file;   // what the file holds at the save; "" for no file
    std::int32_t score; // the row "me" with this score; INT32_MIN for none
    int row;
    hstable after;
  } cases[] = {
      {"another game saved a row since", table_bytes(over_fresh({{30, "seen"}, {20, "other"}})), 25, 1,
       over_fresh({{30, "seen"}, {25, "me"}, {20, "other"}})},
      {"another game saved a higher row", table_bytes(over_fresh({{40, "other"}, {30, "seen"}})), 35, 1,
       over_fresh({{40, "other"}, {35, "me"}, {30, "seen"}})},
      {"an equal score goes below", table_bytes(over_fresh({{30, "seen"}, {25, "other"}})), 25, 2,
       over_fresh({{30, "seen"}, {25, "other"}, {25, "me"}})},
      {"the table was reset since", table_bytes(fresh_table()), 25, 0, over_fresh({{25, "me"}})},
      {"the file was removed since", "", 25, 0, over_fresh({{25, "me"}})},
      {"ten higher rows came since",
       table_bytes(over_fresh({{90, "a"}, {80, "b"}, {70, "c"}, {60, "d"}, {50, "e"}, {40, "f"}, {35, "g"},
                               {34, "h"}, {33, "i"}, {31, "j"}})),
       25, hsrows,
       over_fresh({{90, "a"}, {80, "b"}, {70, "c"}, {60, "d"}, {50, "e"}, {40, "f"}, {35, "g"}, {34, "h"},
                   {33, "i"}, {31, "j"}})},
      {"no row: a damaged file is mended", table_bytes(over_fresh({{20, "other"}})).substr(0, 17), INT32_MIN,
       hsrows, [] {
         hstable t = fresh_table(); // row 1 on is cut: the default table's rows stand in
         t.row[0] = row_of(20, "other");
         return t;
       }()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scratch dir;
    const std::string path = dir / "hiscores";
    if (!c.file.empty())
      spill(path, c.file);
    const hsrow me = row_of(c.score, "me");
    hsentry e = enter_score(path.c_str(), c.score == INT32_MIN ? nullptr : &me, seen);
    EXPECT_TRUE(e.saved) << e.why;
    EXPECT_EQ(e.row, c.row);
    EXPECT_TRUE(e.table == c.after);
    EXPECT_EQ(slurp(path), table_bytes(c.after));
    EXPECT_TRUE(temps(dir.path.string()).empty());
  }

  // A file that can no longer be read is left alone; the row goes into the table the game knew.
  scratch dir;
  fs::create_directory(dir / "hiscores");
  const hsrow me = row_of(35, "me");
  hsentry e = enter_score((dir / "hiscores").c_str(), &me, seen);
  EXPECT_FALSE(e.saved);
  EXPECT_EQ(e.why, "Is a directory");
  EXPECT_EQ(e.row, 0);
  EXPECT_TRUE(e.table == over_fresh({{35, "me"}, {30, "seen"}}));
  EXPECT_TRUE(fs::is_empty(dir / "hiscores"));
}

// Games that end at the same moment, as processes of their own: each reads the table at its
// end, then all enter their rows at once. Every row must be in the file afterwards, in order of
// score, round after round; through a link to the table as well.
TEST(ScoreEnter, GamesEndingAtOnceKeepEveryRow)
{
  constexpr int games = 8, rounds = 60;
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "through a link" : "the file itself");
    scratch dir;
    const std::string path = dir / "hiscores";
    if (linked) {
      fs::create_directory(dir / "keep");
      fs::create_symlink("keep/table", path);
    }
    for (int round = 0; round < rounds; round++) {
      spill(linked ? dir / "keep/table" : path, table_bytes(fresh_table()));
      int go[2];
      ASSERT_EQ(pipe(go), 0);
      std::vector<pid_t> players;
      for (int g = 0; g < games; g++) {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
          close(go[1]);
          const hstable seen = read_table(path.c_str()).table;
          char c;
          if (read(go[0], &c, 1) != 0) // the start: the write end closes
            _exit(3);
          // Scores in an order that is not that of the processes' start.
          const hsrow me = row_of(10 + (g * 5) % games, "p" + std::to_string(g));
          hsentry e = enter_score(path.c_str(), &me, seen);
          _exit(e.saved ? 0 : 1);
        }
        players.push_back(pid);
      }
      close(go[0]);
      usleep(2000); // every player has read its table
      close(go[1]);
      for (pid_t pid : players) {
        int status = -1;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
      }
      std::vector<std::pair<std::int32_t, std::string>> rows;
      for (int g = 0; g < games; g++)
        rows.emplace_back(10 + (g * 5) % games, "p" + std::to_string(g));
      std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
      const hstable want = over_fresh(rows);
      ASSERT_EQ(slurp(path), table_bytes(want)) << "a row lost in round " << round;
      ASSERT_TRUE(temps(linked ? dir / "keep" : dir.path.string(), linked ? "table" : "hiscores").empty());
    }
    EXPECT_TRUE(!linked || fs::is_symlink(path));
  }
}

// One save over a hiscores of the given rights, in the working directory, told as a line.
std::string save_over(mode_t before)
{
  mode_t mask = umask(002); // a fresh file then gets 664, unlike any of the rights below
  spill("hiscores", bytes_of(0));
  chmod("hiscores", before);
  std::string why;
  bool saved = save_table(numbered(5), "hiscores", why);
  umask(mask);
  struct stat st{};
  lstat("hiscores", &st);
  const std::string now = slurp("hiscores");
  std::string out = saved ? "saved " : "refused (" + why + ") ";
  out += octal(st.st_mode);
  if (!S_ISREG(st.st_mode))
    out += " not a file";
  if (now != bytes_of(saved ? 5 : 0) && !(before == 0 && !saved))
    out += " wrong bytes";
  if (!temps(".").empty())
    out += " temporary file left";
  return out;
}

TEST(TableSave, RightsOfTheFileItReplaces)
{
  // A table the user may not write is never replaced; the fresh file is always one its owner can
  // read and write: it keeps the old rights when they allow that, else it gets the usual ones.
  // Root may write anything, so for root only the second rule counts.
  struct {
    mode_t before;
    const char *as_user, *as_root;
  } cases[] = {
      {0640, "saved 640", "saved 640"},
      {0600, "saved 600", "saved 600"},
      {0604, "saved 604", "saved 604"},
      {0200, "saved 664", "saved 664"},
      {0400, "refused (Permission denied) 400", "saved 664"},
      {0444, "refused (Permission denied) 444", "saved 664"},
      {0000, "refused (Permission denied) 0", "saved 664"},
  };
  std::optional<plain_user> user = rights_user();
  for (const auto &c : cases) {
    SCOPED_TRACE(octal(c.before));
    if (user) {
      scratch dir;
      EXPECT_EQ(as_user(*user, dir.path, [&] { return save_over(c.before); }), c.as_user) << "as the user";
    }
    if (geteuid() == 0) {
      scratch dir;
      inside in(dir.path);
      EXPECT_EQ(save_over(c.before), c.as_root) << "as root";
    }
  }
  if (!user)
    GTEST_SKIP() << "no user but root to try the rights on";
}

TEST(TableSave, LinksStayLinks)
{
  struct link {
    const char *name, *to; // "@" at the start of `to` stands for the test's folder
  };
  struct {
    const char *what;
    std::vector<link> links;      // hiscores first
    std::vector<const char *> folders;
    const char *old;              // a table already in place, or nullptr
    const char *table;            // where the table is written, or nullptr when the save fails
    const char *why;
  } cases[] = {
      {"to a table elsewhere", {{"hiscores", "elsewhere/t"}}, {"elsewhere"}, "elsewhere/t", "elsewhere/t", ""},
      {"dangling, into a folder that is there", {{"hiscores", "elsewhere/t"}}, {"elsewhere"}, nullptr,
       "elsewhere/t", ""},
      {"absolute", {{"hiscores", "@/elsewhere/t"}}, {"elsewhere"}, nullptr, "elsewhere/t", ""},
      {"through links, each relative to its own folder",
       {{"hiscores", "a"}, {"a", "sub/b"}, {"sub/b", "../elsewhere/c"}, {"elsewhere/c", "t"}},
       {"sub", "elsewhere"}, nullptr, "elsewhere/t", ""},
      {"through a linked folder", {{"hiscores", "dirlink/t"}, {"dirlink", "elsewhere"}}, {"elsewhere"},
       "elsewhere/t", "elsewhere/t", ""},
      {"into a folder that is not there", {{"hiscores", "nowhere/t"}}, {}, nullptr, nullptr,
       "No such file or directory"},
      {"to a folder", {{"hiscores", "elsewhere"}}, {"elsewhere"}, nullptr, nullptr, "Is a directory"},
      {"in a loop", {{"hiscores", "a"}, {"a", "b"}, {"b", "hiscores"}}, {}, nullptr, nullptr,
       "Too many levels of symbolic links"},
      {"to itself", {{"hiscores", "hiscores"}}, {}, nullptr, nullptr, "Too many levels of symbolic links"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scratch dir;
    for (const char *f : c.folders)
      fs::create_directory(dir / f);
    if (c.old)
      spill(dir / c.old, bytes_of(0));
    auto target = [&](const char *to) { return to[0] == '@' ? dir.path.string() + (to + 1) : std::string(to); };
    for (const link &l : c.links)
      fs::create_symlink(target(l.to), dir / l.name);
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(dir.path); it != fs::recursive_directory_iterator(); ++it)
      entries++;

    std::string why;
    bool saved = save_table(numbered(7), (dir / "hiscores").c_str(), why);
    EXPECT_EQ(saved, c.table != nullptr);
    EXPECT_EQ(saved ? "" : why, c.why);
    for (const link &l : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir / l.name)) << l.name << " is no longer a link";
      if (fs::is_symlink(dir / l.name)) {
        EXPECT_EQ(fs::read_symlink(dir / l.name), target(l.to));
      }
    }
    std::size_t after = 0;
    for (auto it = fs::recursive_directory_iterator(dir.path); it != fs::recursive_directory_iterator(); ++it)
      after++;
    if (c.table) {
      EXPECT_EQ(slurp(dir / c.table), bytes_of(7));
      EXPECT_EQ(after, entries + (c.old ? 0 : 1)) << "the table alone is new";
    } else {
      EXPECT_EQ(after, entries) << "a failed save left something behind";
    }
  }
}

// Where asked, a link is not followed: the link itself gives way to a plain file of the usual
// rights, and whatever it led to stays as it was; leftovers of earlier replacements go as ever.
TEST(Replacement, LinksReplacedWhereAsked)
{
  struct {
    const char *what;
    std::vector<std::pair<const char *, const char *>> links; // "cfg" first
    std::vector<const char *> folders;
    std::vector<const char *> files; // made with the bytes "theirs", mode 0600
  } cases[] = {
      {"to a file elsewhere", {{"cfg", "elsewhere/t"}}, {"elsewhere"}, {"elsewhere/t"}},
      {"dangling", {{"cfg", "elsewhere/t"}}, {"elsewhere"}, {}},
      {"into a folder that is not there", {{"cfg", "nowhere/t"}}, {}, {}},
      {"to a folder", {{"cfg", "elsewhere"}}, {"elsewhere"}, {"elsewhere/t"}},
      {"through another link", {{"cfg", "a"}, {"a", "elsewhere/t"}}, {"elsewhere"}, {"elsewhere/t"}},
      {"in a loop", {{"cfg", "a"}, {"a", "cfg"}}, {}, {}},
      {"to itself", {{"cfg", "cfg"}}, {}, {}},
  };
  const mode_t mask = umask(022);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scratch dir;
    for (const char *f : c.folders)
      fs::create_directory(dir / f);
    for (const char *f : c.files) {
      spill(dir / f, "theirs");
      chmod((dir / f).c_str(), 0600);
    }
    for (const auto &[name, to] : c.links)
      fs::create_symlink(to, dir / name);
    spill(dir / "cfg.new-Ab12Cd", "left over");

    replacement r((dir / "cfg").c_str(), replacement::links::replaced);
    EXPECT_EQ(r.error(), 0);
    std::string why;
    ASSERT_TRUE(r.write("mine", why)) << why;
    struct stat st{};
    ASSERT_EQ(lstat((dir / "cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is still there";
    EXPECT_EQ(octal(st.st_mode), "644");
    EXPECT_EQ(slurp(dir / "cfg"), "mine");
    for (const char *f : c.files)
      EXPECT_EQ(slurp(dir / f), "theirs") << f;
    for (std::size_t i = 1; i < c.links.size(); i++)
      EXPECT_TRUE(fs::is_symlink(dir / c.links[i].first)) << c.links[i].first;
    if (c.files.empty()) {
      EXPECT_FALSE(fs::exists(dir / "elsewhere/t")) << "something was made where the link led";
    }
    EXPECT_TRUE(temps(dir.path.string(), "cfg").empty());
  }
  umask(mask);

  // A link to a file the user may not write goes all the same: the link is the user's to replace.
  if (std::optional<plain_user> user = rights_user()) {
    scratch dir;
    spill(dir / "t", "theirs");
    fs::create_symlink("t", dir / "cfg");
    chmod((dir / "t").c_str(), 0444);
    EXPECT_EQ(as_user(*user, dir.path, [] {
                replacement r("cfg", replacement::links::replaced);
                std::string why;
                if (!r.write("mine", why))
                  return "refused: " + why;
                return std::string(fs::is_symlink("cfg") ? "still a link" : "") + slurp("cfg") +
                       " " + slurp("t");
              }),
              "mine theirs");
  }

  // A plain file is replaced as ever, and keeps its rights.
  scratch dir;
  const std::string path = dir / "cfg";
  spill(path, "old");
  chmod(path.c_str(), 0640);
  std::string why;
  {
    replacement r(path.c_str(), replacement::links::replaced);
    ASSERT_TRUE(r.write("new", why)) << why;
  }
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(octal(st.st_mode), "640");
  EXPECT_EQ(slurp(path), "new");

  // A write that fails halfway leaves the link as it was, and its target, and no temporary file.
  fs::remove(path);
  spill(dir / "t", "theirs");
  fs::create_symlink("t", path);
  bool written = true;
  with_file_limit(2, [&] {
    replacement r(path.c_str(), replacement::links::replaced);
    written = r.write("longer than the limit", why);
  });
  EXPECT_FALSE(written);
  EXPECT_EQ(why, "File too large");
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(slurp(dir / "t"), "theirs");
  EXPECT_TRUE(temps(dir.path.string(), "cfg").empty());
}

} // namespace
