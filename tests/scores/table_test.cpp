// The high-score file's format: the bytes of a table, what a read makes of damaged and short
// files, and files that cannot be read at all.
#include "scores/table.h"
#include "tests/scores/folder.h"
#include "tests/scores/tables.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

namespace {

std::string le(std::int32_t v)
{
  std::uint32_t u = static_cast<std::uint32_t>(v);
  return {char(u & 0xff), char(u >> 8 & 0xff), char(u >> 16 & 0xff), char(u >> 24 & 0xff)};
}

// One row as it lies in the file: the score, then the name line exactly as given.
std::string line(std::int32_t score, const std::string &nameline) { return le(score) + nameline; }

hsread parse(const std::string &bytes)
{
  return parse_table(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

// The promise every read makes: 0..13 name bytes without NUL or line feed, one line feed, zeros.
::testing::AssertionResult proper(const hstable &t)
{
  for (int i = 0; i < hsrows; i++) {
    const char *s = t.row[i].name;
    int n = 0;
    while (n < hsslot && s[n] != '\n' && s[n] != 0)
      n++;
    if (n > hsname || s[n] != '\n')
      return ::testing::AssertionFailure() << "row " << i << " has no line feed after 0..13 bytes";
    for (int k = n + 1; k < hsslot; k++)
      if (s[k] != 0)
        return ::testing::AssertionFailure() << "row " << i << " has byte " << int(s[k]) << " after its line";
  }
  return ::testing::AssertionSuccess();
}

std::string name_of(const hsrow &r) { return std::string(r.name, std::strchr(r.name, '\n')); }

TEST(TableFormat, FreshTableIsThe95Bytes)
{
  std::string bytes = table_bytes(fresh_table());
  EXPECT_EQ(bytes.size(), 95u);
  EXPECT_EQ(bytes, hex(fresh_file));
  EXPECT_EQ(parse(bytes).table, fresh_table());
}

TEST(TableFormat, RowsAreWrittenByteForByte)
{
  hstable t = fresh_table();
  t.row[0].score = 10;
  t.row[1].score = 26;
  t.row[2].score = -1;
  set_name(t.row[2], "abcdefghijklm");
  t.row[3].score = 0x12345678;
  set_name(t.row[3], "");
  std::string bytes = table_bytes(t);
  struct { std::size_t at; const char *want; } cases[] = {
      {0, "00 00 00 00"},
      {4, "0a 00 00 00 74 68 65 0a"},
      {12, "1a 00 00 00 76 65 72 79 0a"},
      {21, "ff ff ff ff 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 0a"},
      {39, "78 56 34 12 0a"},
      {44, "00 00 00 00 76 65 72 79 0a"},
  };
  for (auto [at, want] : cases)
    EXPECT_EQ(bytes.substr(at, hex(want).size()), hex(want)) << "at offset " << at;
  EXPECT_EQ(bytes.size(), 95u - 4 + 13 - 4);
}

TEST(TableFormat, AwkwardTableRoundTrips)
{
  hstable t = awkward();
  std::string bytes = table_bytes(t);
  hsread r = parse(bytes);
  EXPECT_EQ(r.table, t);
  EXPECT_EQ(r.rows, 10);
  EXPECT_FALSE(r.mended);
  EXPECT_EQ(r.table.row[5].score, -1);
  EXPECT_EQ(name_of(r.table.row[0]), "abcdefghijklm");
  EXPECT_EQ(name_of(r.table.row[1]), "");
}

// Row i's name, "r" and its number, built by appending: GCC 12 at -O2 takes "r" + std::to_string(i)
// for an overlapping copy and stops a Release build.
std::string row_name(int i)
{
  std::string name = "r";
  return name.append(std::to_string(i));
}

// A row with its line feed: how each case below builds a file.
std::string rows_from(int first, int count)
{
  std::string s;
  for (int i = first; i < first + count; i++)
    s += line(100 - i, row_name(i).append("\n"));
  return s;
}

TEST(TableRead, DamagedAndShortFiles)
{
  const std::string lead = le(0);
  const std::string ten = lead + rows_from(0, 10);
  struct {
    const char *what;
    std::string bytes;
    int rows;      // rows taken from the file
    bool mended;
  } cases[] = {
      {"empty file", "", 0, false},
      {"part of the leading word", "\x01\x02\x03", 0, false},
      {"leading word only", lead, 0, false},
      {"a non-zero leading word", "\xde\xad\xbe\xef" + rows_from(0, 10), 10, false},
      {"bytes after row 9", ten + "junk\n\n\xff\xff\xff\xff\x00", 10, false},
      {"ends inside row 4's score", lead + rows_from(0, 4) + "\x60\x00", 4, false},
      {"ends inside row 4's name", lead + rows_from(0, 4) + line(96, "r4"), 4, false},
      {"ends after row 4's score", lead + rows_from(0, 4) + le(96), 4, false},
      {"ends after row 6", lead + rows_from(0, 7), 7, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    hsread r = parse(c.bytes);
    EXPECT_TRUE(proper(r.table));
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.mended, c.mended);
    hstable fresh = fresh_table();
    for (int i = 0; i < hsrows; i++) {
      if (i < c.rows) {
        EXPECT_EQ(r.table.row[i].score, 100 - i) << "row " << i;
        EXPECT_EQ(name_of(r.table.row[i]), row_name(i)) << "row " << i;
      } else {
        EXPECT_EQ(r.table.row[i].score, fresh.row[i].score) << "row " << i;
        EXPECT_EQ(name_of(r.table.row[i]), name_of(fresh.row[i])) << "row " << i;
      }
    }
  }
}

TEST(TableRead, BadNameLines)
{
  struct {
    const char *what;
    std::string row0;     // row 0 as it lies in the file
    const char *name0;    // the name it reads as
    std::int32_t score1;  // the score row 1 then reads
    bool mended;
  } cases[] = {
      // The line is cut after 14 bytes; row 1 starts right there, inside the long line.
      {"17-byte name", line(7, "abcdefghijklmnopq\n"), "abcdefghijklm", 0x0a71706f, true},
      {"14 bytes, no line feed", line(7, "abcdefghijklmn"), "abcdefghijklm", 99, true},
      {"NUL bytes in the name", line(7, std::string("a\0b\0\0c\n", 7)), "abc", 99, true},
      {"a name of NULs", line(7, std::string(5, '\0') + "\n"), "", 99, true},
      {"13 bytes and its line feed", line(7, "abcdefghijklm\n"), "abcdefghijklm", 99, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    hsread r = parse(le(0) + c.row0 + rows_from(1, 9));
    EXPECT_TRUE(proper(r.table));
    EXPECT_EQ(r.table.row[0].score, 7);
    EXPECT_EQ(name_of(r.table.row[0]), c.name0);
    EXPECT_EQ(r.table.row[1].score, c.score1);
    EXPECT_EQ(r.mended, c.mended);
    // What a damaged read hands out is a proper table: written and read again it stays the same.
    EXPECT_EQ(parse(table_bytes(r.table)).table, r.table);
  }
}

TEST(TableFile, MissingAndUnreadable)
{
  scratch dir;
  hsread r = read_table((dir / "hiscores").c_str());
  EXPECT_EQ(r.file, hsread::missing);
  EXPECT_EQ(r.table, fresh_table());

  std::filesystem::create_directory(dir / "hiscores");
  r = read_table((dir / "hiscores").c_str());
  EXPECT_EQ(r.file, hsread::unreadable);
  EXPECT_EQ(r.why, "Is a directory");
  EXPECT_EQ(r.table, fresh_table());

  // A pipe is never waited on, and a device never read.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  for (const char *name : {"pipe", "zero"}) {
    r = read_table((dir / name).c_str());
    EXPECT_EQ(r.file, hsread::unreadable) << name;
    EXPECT_EQ(r.why, "not a regular file") << name;
    EXPECT_EQ(r.table, fresh_table());
  }

  spill(dir / "scores", table_bytes(awkward()) + "trailing");
  r = read_table((dir / "scores").c_str());
  EXPECT_EQ(r.file, hsread::found);
  EXPECT_EQ(r.table, awkward());
}

} // namespace
