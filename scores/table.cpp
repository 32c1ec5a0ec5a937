#include "scores/table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    int err = errno;
    hsread r = parse_table(nullptr, 0);
    r.file = err == ENOENT ? hsread::missing : hsread::unreadable;
    r.why = std::strerror(err);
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

namespace {

// The permissions the new file gets: those of the file it replaces, else the usual ones.
mode_t new_mode(const char *path)
{
  struct stat st;
  if (stat(path, &st) == 0 && S_ISREG(st.st_mode))
    return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Flushes the directory entry of a renamed file; a failure here loses nothing already written.
void sync_dir(const std::string &path)
{
  std::string::size_type slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

} // namespace

bool save_table(const hstable &t, const char *name, std::string &why)
{
  const std::string bytes = table_bytes(t);
  // A link stays a link: the file it points to is the one replaced.
  std::string target = name;
  struct stat st;
  if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char *real = realpath(name, nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const char *path = target.c_str();
  std::vector<char> temp(path, path + std::strlen(path));
  const char suffix[] = ".new-XXXXXX";
  temp.insert(temp.end(), suffix, suffix + sizeof suffix); // with its NUL

  int fd = mkstemp(temp.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  int err = 0;
  if (fchmod(fd, new_mode(path)) != 0)
    err = errno;
  for (std::size_t done = 0; !err && done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      err = n < 0 ? errno : EIO;
    else
      done += static_cast<std::size_t>(n);
  }
  if (!err && fsync(fd) != 0)
    err = errno;
  if (close(fd) != 0 && !err)
    err = errno;
  if (!err && std::rename(temp.data(), path) != 0)
    err = errno;
  if (err) {
    std::remove(temp.data());
    why = std::strerror(err);
    return false;
  }
  sync_dir(path);
  return true;
}
