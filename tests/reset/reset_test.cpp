// The reset tool run for real: the fresh table it writes over whatever was there, what it says
// when it cannot write, and the odd files it meets.
#include "scores/table.h"
#include "tests/scores/folder.h"
#include "tests/scores/tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(ResetTool, WritesTheFreshTable)
{
  scratch dir;
  const std::string path = dir / "hiscores";
  // An empty `before` means no file at all, not an empty one. The damaged bytes are given with
  // their length of 11, since a plain C string would end at the first NUL.
  struct { const char *what; std::string before; } cases[] = {
      {"no file", ""},
      {"a longer file", table_bytes(awkward()) + std::string(300, '\n')},
      {"a damaged file", std::string("\xff\x01garbage\0\0", 11)},
      {"its own file", hex(fresh_file)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.before.empty())
      spill(path, c.before);
    tool_run r = run_reset(dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(path), hex(fresh_file));
    // Only the table itself may be in the folder afterwards, so a leftover temporary file would
    // fail here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
    std::filesystem::remove(path);
  }
}

TEST(ResetTool, SaysWhyItCannotWrite)
{
  scratch dir;
  // A directory under the table's name cannot be opened for writing, not even by root.
  std::filesystem::create_directory(dir / "hiscores");
  spill(dir / "hiscores/keep", "kept");
  tool_run r = run_reset(dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "reset: cannot write hiscores: Is a directory\n");
  EXPECT_EQ(slurp(dir / "hiscores/keep"), "kept");
  std::filesystem::remove_all(dir / "hiscores");

  // A full disk, with an old table in place that must survive it.
  spill(dir / "hiscores", table_bytes(awkward()));
  // The limit of 0 stops any file from growing. Ignoring XFSZ, which the tool inherits from the
  // shell, turns the signal that would kill it into a failed write it can report.
  r = run_reset(dir.path, "trap '' XFSZ; ulimit -f 0;");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "reset: cannot write hiscores: File too large\n");
  EXPECT_EQ(slurp(dir / "hiscores"), table_bytes(awkward()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

// The reset tool on the same odd files, run for real: what it says, its status, what it leaves.
TEST(ResetTool, OddFiles)
{
  const std::string fresh = table_bytes(fresh_table());
  {
    SCOPED_TRACE("a dangling link");
    scratch dir;
    fs::create_directory(dir / "keep");
    // A relative target is looked up from the link's own folder, so this points to keep/scores,
    // which does not exist yet. The tool has to create it through the link and leave the link in
    // place.
    fs::create_symlink("keep/scores", dir / "hiscores");
    tool_run r = run_reset(dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_symlink(dir / "hiscores"));
    EXPECT_EQ(slurp(dir / "keep/scores"), fresh);
  }
  {
    SCOPED_TRACE("a link into a folder that is not there");
    scratch dir;
    fs::create_symlink("gone/scores", dir / "hiscores");
    tool_run r = run_reset(dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "reset: cannot write hiscores: No such file or directory\n");
    // is_symlink looks at the link itself, so it holds although the target is missing.
    EXPECT_TRUE(fs::is_symlink(dir / "hiscores"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 1);
  }
  // Root is not held back by mode bits, so only root can get past mode 0 here.
  if (geteuid() == 0) {
    SCOPED_TRACE("root, over a table of no rights at all");
    scratch dir;
    spill(dir / "hiscores", bytes_of(3));
    chmod((dir / "hiscores").c_str(), 0);
    // With umask 002 a new file made with 0666 gets 0664, so the mode checked below shows that the
    // old 0 was not carried over.
    tool_run r = run_reset(dir.path, "umask 002;");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(dir / "hiscores"), fresh);
    struct stat st{};
    stat((dir / "hiscores").c_str(), &st);
    EXPECT_EQ(octal(st.st_mode), "664");
  }
  std::optional<plain_user> user = rights_user();
  // The skip ends only what follows; the cases above have already run and still count.
  if (!user)
    GTEST_SKIP() << "no user but root to try a read-only table on";
  {
    SCOPED_TRACE("a table the user may only read");
    scratch dir;
    spill(dir / "hiscores", bytes_of(3));
    ASSERT_EQ(hand_over(*user, dir.path), "");
    // Replacing a file by rename needs rights on the folder, not on the file, so mode 0444 alone
    // would not stop that. The checks below want a refusal, with bytes and mode unchanged.
    chmod((dir / "hiscores").c_str(), 0444);
    tool_run r = run_reset(dir.path, "umask 002; " + run_as(*user));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "reset: cannot write hiscores: Permission denied\n");
    EXPECT_EQ(slurp(dir / "hiscores"), bytes_of(3));
    struct stat st{};
    stat((dir / "hiscores").c_str(), &st);
    EXPECT_EQ(octal(st.st_mode), "444");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 1);
  }
}

} // namespace
