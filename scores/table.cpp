#include "scores/table.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

namespace {

std::string folder_of(const std::string &path)
{
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string file_of(const std::string &path)
{
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save replaces: the path itself, or the end of the links it leads through, each
// link read relative to its own folder. A path that does not exist is the end, and is created.
// Gives an errno value when it cannot be found; links that go round are stopped at 40.
int follow(const std::string &name, std::string &end)
{
  std::string p = name;
  for (int links = 0;; links++) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT)
        return errno;
      end = p; // the folder's absence, if that is the cause, shows when the file is made
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      end = p;
      return 0;
    }
    if (links == 40)
      return ELOOP;
    std::vector<char> to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n;
    while ((n = readlink(p.c_str(), to.data(), to.size())) == static_cast<ssize_t>(to.size()))
      to.resize(to.size() * 2); // the link grew since it was looked at
    if (n < 0)
      return errno;
    if (n == 0)
      return ENOENT;
    std::string next(to.data(), static_cast<std::size_t>(n));
    p = next[0] == '/' ? next : folder_of(p) + "/" + next;
  }
}

// The permissions the new file gets: those of the file it replaces when they let its owner read
// and write it, else the usual ones, so that a fresh table is never one its owner cannot use.
mode_t new_mode(const char *path)
{
  struct stat st;
  if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0600) == 0600)
    return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Whether a name is one that a save gives its new file: stem, then the six letters or digits
// that make it unique.
bool temp_name(const char *name, const std::string &stem)
{
  if (std::strncmp(name, stem.c_str(), stem.size()) != 0)
    return false;
  const char *tail = name + stem.size();
  int n = 0;
  for (; tail[n]; n++)
    if (n == 6 || !std::isalnum(static_cast<unsigned char>(tail[n])))
      return false;
  return n == 6;
}

// Takes away the new files of saves that died before they were renamed into place. A save holds
// a lock on its new file from its making to its rename, so a file that can be locked here has no
// save writing it. The lock is taken without waiting, and the name checked to still be that
// file before it goes.
void sweep(const std::string &path)
{
  const std::string stem = file_of(path) + ".new-";
  DIR *d = opendir(folder_of(path).c_str());
  if (!d)
    return;
  const int dir = dirfd(d);
  while (const dirent *e = readdir(d)) {
    struct stat held, named;
    if (!temp_name(e->d_name, stem) || fstatat(dir, e->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode))
      continue; // only plain files are opened: no link is followed, no device or pipe woken
    const int how = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(dir, e->d_name, O_RDONLY | how);
    if (fd < 0)
      fd = openat(dir, e->d_name, O_WRONLY | how);
    if (fd < 0)
      continue;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      unlinkat(dir, e->d_name, 0);
    close(fd);
  }
  closedir(d);
}

// Makes the new file beside path and locks it, so that no other save's sweep takes it. Gives
// the open file, or -1 with errno set.
int make_temp(const std::string &path, std::vector<char> &temp)
{
  const char suffix[] = ".new-XXXXXX";
  for (int tries = 0; tries < 8; tries++) {
    temp.assign(path.begin(), path.end());
    temp.insert(temp.end(), suffix, suffix + sizeof suffix); // with its NUL
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
      return -1;
    // A sweep that holds the lock is about to remove the file: make another. Where the file
    // system has no locks at all, no sweep can lock the file either, and it stays.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(fd);
      continue;
    }
    // A sweep may also have taken the file between its making and the lock.
    struct stat held, named;
    if (fstat(fd, &held) == 0 && lstat(temp.data(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Flushes the directory entry of a renamed file; a failure here loses nothing already written.
void sync_dir(const std::string &path)
{
  int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

} // namespace

namespace {

// The table's lock, held for as long as this lives: a lock on the folder that holds the file,
// which stays the same while the file itself is replaced. Saves take it in turn, so one that
// reads the table and writes it back sees every save before it whole. Where the folder cannot be
// opened or locked (a file system without locks), the save goes ahead without.
class table_lock {
public:
  explicit table_lock(const std::string &target)
      : fd(open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
  {
    if (fd >= 0)
      while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~table_lock()
  {
    if (fd >= 0)
      close(fd); // lets go of the lock
  }
  table_lock(const table_lock &) = delete;
  table_lock &operator=(const table_lock &) = delete;

private:
  int fd;
};

// Replaces the file at target (the end of the links) by the bytes; the caller holds the lock.
bool replace(const std::string &bytes, const std::string &target, std::string &why)
{
  const char *path = target.c_str();
  // A table the user may not write is left as it is, though the folder would let a new file
  // take its place.
  struct stat st;
  if (lstat(path, &st) == 0 && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
    why = std::strerror(errno);
    return false;
  }
  sweep(target);

  std::vector<char> temp;
  int fd = make_temp(target, temp);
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
  // The rename comes before the close, which lets go of the lock.
  if (!err && std::rename(temp.data(), path) != 0)
    err = errno;
  if (err)
    std::remove(temp.data());
  close(fd); // what it could report, the sync above has
  if (err) {
    why = std::strerror(err);
    return false;
  }
  sync_dir(path);
  return true;
}

} // namespace

bool save_table(const hstable &t, const char *name, std::string &why)
{
  // A link stays a link: the file at its end is the one replaced, or made.
  std::string target;
  if (int err = follow(name, target)) {
    why = std::strerror(err);
    return false;
  }
  table_lock lock(target);
  return replace(table_bytes(t), target, why);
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

hsentry enter_score(const char *name, const hsrow *r, const hstable &seen)
{
  hsentry e;
  e.table = seen;
  std::string target;
  if (int err = follow(name, target)) {
    e.why = std::strerror(err);
    if (r)
      e.row = place_row(e.table, *r);
    return e;
  }
  table_lock lock(target);
  hsread now = read_table(name);
  if (now.file == hsread::unreadable) {
    // Left alone, as it was when the game began; the row lives on in the table the game knew.
    e.why = now.why;
    if (r)
      e.row = place_row(e.table, *r);
    return e;
  }
  e.table = now.table;
  if (r)
    e.row = place_row(e.table, *r);
  e.saved = file_holds(name, e.table) || replace(table_bytes(e.table), target, e.why);
  return e;
}
