// The high-score file `hiscores`: ten rows of a score and a name, best first.
//
// On disk, with no line-end translation of any kind:
//   4 bytes   a leading word, written as 0 and ignored when read
//   then ten rows, each
//   4 bytes   the score, signed 32-bit little-endian
//   1..14     the name line: the name's 0..13 bytes, then one line feed
//
// Shared by the game and the reset tool, so it uses nothing but the standard library.
#pragma once

#include "scores/replace.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int hsrows = 10;  // rows in the table
constexpr int hsname = 13;  // longest name, in bytes
constexpr int hsslot = 15;  // a name slot: the name, its line feed and a NUL

// One row. The slot always holds the name (no NUL, no line feed in it), one line feed and a NUL;
// the bytes after the NUL are zero.
struct hsrow {
  std::int32_t score;
  char name[hsslot];
};

struct hstable {
  hsrow row[hsrows];
};

bool operator==(const hstable &a, const hstable &b);

// What a read of the file found, beside the table itself.
struct hsread {
  hstable table;
  enum { found, missing, unreadable } file = found;
  int rows = 0;         // rows taken from the file; the rest are the default rows
  bool mended = false;  // a name line was too long or held NUL bytes
  std::string why;      // the system's reason when the file could not be read
};

// The table of a fresh file: "the", "very" seven times, "best", "wormer", every score 0.
hstable fresh_table();

// Fills a slot with a name of up to 13 bytes (any longer is cut) and its line feed.
void set_name(hsrow &r, const char *name);

// Reads a table from the bytes of a file; never reads outside them, whatever they hold.
// A name line is the bytes up to and including the first line feed, but at most 14 bytes; the next
// row starts right after it. A line of 14 bytes without a line feed keeps its first 13 bytes as the
// name. NUL bytes are left out of a name. Rows that the bytes end in the middle of, and the rows
// after them, are the default rows. Bytes after the tenth row are ignored.
hsread parse_table(const unsigned char *bytes, std::size_t size);

// Reads the file at path; a missing or unreadable file gives the default table.
hsread read_table(const char *path);

// The exact bytes of a table's file.
std::string table_bytes(const hstable &t);

// Whether the file at path holds exactly the bytes of the table, no more and no less.
bool file_holds(const char *path, const hstable &t);

// Replaces the file at path by the table, the way replace.h describes: the old file stays as it
// was when anything fails, a link stays a link, a file the user may not write is never replaced.
// Saves take the table's lock, the lock on the folder the file is in, and so wait for one another,
// but for no longer than wait allows. On failure returns false with the reason in why.
bool save_table(const hstable &t, const char *path, std::string &why, const lock_wait &wait = {});

// Puts a row into the table as the first row with a lower score: the rows from there move down
// one and the last falls off. Gives its index, or hsrows (the table untouched) when every row
// scores as much or more.
int place_row(hstable &t, const hsrow &r);
// Places rows one after the other; gives where each stands once all are in, hsrows for one that
// earned no place or was pushed off by those after it.
std::vector<int> place_rows(hstable &t, const std::vector<hsrow> &rows);

// What enter_score did.
struct hsentry {
  int row = hsrows;   // where the row went, or hsrows when it earned no place
  hstable table;      // the table with the row in place, saved or not
  bool saved = false; // whether the file holds that table now
  std::string why;    // the reason when it does not
  hstable base;       // the table the rows went into: the file's at the save, or the one seen
  std::vector<int> earlier_at; // where enter_rows put each earlier row in table, as place_rows
};

// Enters a row into the file at path as the file stands when the row is saved, not as it stood
// when the game read it: under the table's lock (as save_table takes it) the file is read again,
// the row placed into that table and the result saved, unless the file already holds it byte for
// byte. So two games that end at once each keep their row, and a damaged file is mended. With no
// row (r null) the file is only mended. A file that cannot be read now is left alone, and the row
// goes into seen, the table the game knew, which is what comes back. The wait for the lock is
// bounded as wait says; a file whose lock is not had is not written.
hsentry enter_score(const char *path, const hsrow *r, const hstable &seen, const lock_wait &wait = {});
// The same with earlier rows of the same game that no save has put into the file yet: they go in
// first, in their order, then r, into the file's table as it is at the save (or into seen, which
// then holds none of them yet). So a game whose save failed never writes back a table that it
// kept, over the rows other games saved since.
hsentry enter_rows(const char *path, const std::vector<hsrow> &earlier, const hsrow *r,
                   const hstable &seen, const lock_wait &wait = {});
