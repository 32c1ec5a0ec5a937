#include "scores/table.h"
#include "scores/replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool operator==(const hstable &a, const hstable &b)
{
  for (int i = 0; i < hsrows; i++)
    if (a.row[i].score != b.row[i].score || std::memcmp(a.row[i].name, b.row[i].name, hsslot) != 0)
      return false;
  return true;
}

void set_name(hsrow &r, const char *name)
{
  std::memset(r.name, 0, hsslot);
  int n = 0;
  for (; n < hsname && name[n] && name[n] != '\n'; n++)
    r.name[n] = name[n];
  r.name[n] = '\n';
}

hstable fresh_table()
{
  static const char *const names[hsrows] = {"the",  "very", "very", "very", "very",
                                            "very", "very", "very", "best", "wormer"};
  hstable t;
  for (int i = 0; i < hsrows; i++) {
    t.row[i].score = 0;
    set_name(t.row[i], names[i]);
  }
  return t;
}

namespace {

std::int32_t le32(const unsigned char *p)
{
  std::uint32_t u = p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  return static_cast<std::int32_t>(u);
}

void put32(std::string &out, std::int32_t v)
{
  std::uint32_t u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; i++)
    out.push_back(static_cast<char>((u >> 8 * i) & 0xff));
}

} // namespace

hsread parse_table(const unsigned char *bytes, std::size_t size)
{
  hsread r;
  r.table = fresh_table();
  std::size_t pos = 4; // past the leading word
  if (size < pos)
    return r;
  for (int i = 0; i < hsrows; i++) {
    if (size - pos < 4)
      return r;
    hsrow row{};
    row.score = le32(bytes + pos);
    std::size_t at = pos + 4;
    // The name line: up to and including the first line feed, but never more than 14 bytes.
    int taken = 0, kept = 0;
    bool ended = false;
    while (taken < hsname + 1 && at + taken < size) {
      unsigned char b = bytes[at + taken++];
      if (b == '\n') {
        ended = true;
        break;
      }
      if (b == 0 || kept == hsname) {
        r.mended = true; // a NUL, or the 14th byte of a line that is too long
        continue;
      }
      row.name[kept++] = static_cast<char>(b);
    }
    if (!ended && taken < hsname + 1)
      return r; // the file ends inside this line: the row is not whole
    row.name[kept] = '\n';
    r.table.row[i] = row;
    r.rows = i + 1;
    pos = at + taken;
  }
  return r;
}

hsread read_table(const char *path)
{
  // Opened without waiting, and read only when it is a plain file: a pipe would wait for ever.
  std::FILE *f = nullptr;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st{};
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    fd = -1;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  if (fd >= 0 && !(f = fdopen(fd, "rb")))
    close(fd);
  if (!f) {
    int err = errno;
    hsread r = parse_table(nullptr, 0);
    r.file = err == ENOENT ? hsread::missing : hsread::unreadable;
    r.why = err == EINVAL ? "not a regular file" : std::strerror(err);
    return r;
  }
  // The longest table is 4 + 10 * 18 bytes; what follows it is never looked at.
  unsigned char buf[4 + hsrows * (4 + hsname + 1)];
  std::size_t n = std::fread(buf, 1, sizeof buf, f);
  int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (err) {
    hsread r = parse_table(nullptr, 0);
    r.file = hsread::unreadable;
    r.why = std::strerror(err);
    return r;
  }
  return parse_table(buf, n);
}

std::string table_bytes(const hstable &t)
{
  std::string out;
  put32(out, 0);
  for (const hsrow &row : t.row) {
    put32(out, row.score);
    // The slot's bytes up to its line feed; a slot that lacks one still makes a proper line.
    for (int n = 0; n < hsname && row.name[n] && row.name[n] != '\n'; n++)
      out.push_back(row.name[n]);
    out.push_back('\n');
  }
  return out;
}

bool file_holds(const char *path, const hstable &t)
{
  const std::string want = table_bytes(t);
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  // One byte more than the table, so that a longer file never looks the same.
  std::string got(want.size() + 1, '\0');
  std::size_t have = 0;
  while (have < got.size()) {
    ssize_t n = read(fd, got.data() + have, got.size() - have);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    have += static_cast<std::size_t>(n);
  }
  close(fd);
  return have == want.size() && got.compare(0, have, want) == 0;
}

int place_row(hstable &t, const hsrow &r)
{
  int at = 0;
  while (at < hsrows && t.row[at].score >= r.score)
    at++;
  if (at == hsrows)
    return hsrows;
  for (int j = hsrows - 1; j > at; j--)
    t.row[j] = t.row[j - 1];
  t.row[at] = r;
  return at;
}

std::vector<int> place_rows(hstable &t, const std::vector<hsrow> &rows)
{
  std::vector<int> at;
  for (const hsrow &r : rows) {
    const int i = place_row(t, r);
    if (i < hsrows)
      for (int &before : at)
        if (before >= i && before < hsrows)
          before++; // moved down one by the new row, and off the table from the last place
    at.push_back(i);
  }
  return at;
}

// The two that write the table. How a file is replaced safely, and the folder lock that is the
// table's lock, are replace.cpp's.
bool save_table(const hstable &t, const char *path, std::string &why, const lock_wait &wait)
{
  replacement to(path, replacement::links::followed, wait);
  return to.write(table_bytes(t), why);
}

namespace {

// Puts the earlier rows, then r, into the table e starts from.
void place_all(hsentry &e, const std::vector<hsrow> &earlier, const hsrow *r)
{
  e.table = e.base;
  std::vector<hsrow> rows = earlier;
  if (r)
    rows.push_back(*r);
  std::vector<int> at = place_rows(e.table, rows);
  if (r) {
    e.row = at.back();
    at.pop_back();
  }
  e.earlier_at = at;
}

} // namespace

hsentry enter_score(const char *path, const hsrow *r, const hstable &seen, const lock_wait &wait)
{
  return enter_rows(path, {}, r, seen, wait);
}

hsentry enter_rows(const char *path, const std::vector<hsrow> &earlier, const hsrow *r,
                   const hstable &seen, const lock_wait &wait)
{
  hsentry e;
  e.base = seen;
  // The table's lock, held from here to the end.
  replacement to(path, replacement::links::followed, wait);
  if (to.error()) {
    e.why = to.reason();
    place_all(e, earlier, r);
    return e;
  }
  hsread now = read_table(path);
  if (now.file == hsread::unreadable) {
    // Left alone, as it was when the game began; the rows live on in the table the game knew.
    e.why = now.why;
    place_all(e, earlier, r);
    return e;
  }
  e.base = now.table;
  place_all(e, earlier, r);
  e.saved = file_holds(path, e.table) || to.write(table_bytes(e.table), e.why);
  return e;
}
