#include "scores/replace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The file that is replaced: the path itself, or the end of the links it leads through, each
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
// and write it, else the usual ones, so that a fresh file is never one its owner cannot use. A
// link that is replaced itself gives nothing of its target's.
mode_t new_mode(const char *path, bool followed)
{
  struct stat st;
  if ((followed ? stat(path, &st) : lstat(path, &st)) == 0 && S_ISREG(st.st_mode) &&
      (st.st_mode & 0600) == 0600)
    return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Whether a name is one that a replacement gives its new file: stem, then the six letters or
// digits that make it unique.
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

// Takes away the new files of replacements that died before they were renamed into place. A
// replacement holds a lock on its new file from its making to its rename, so a file that can be
// locked here has no replacement writing it. The lock is taken without waiting, and the name
// checked to still be that file before it goes.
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

// Makes the new file beside path and locks it, so that no other replacement's sweep takes it.
// Gives the open file, or -1 with errno set.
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

// The lock is one on the folder that holds the file, which stays the same while the file itself
// is replaced. Replacements take it in turn, so one that reads the file and writes it back sees
// every replacement before it whole.
replacement::replacement(const char *path, links how, const lock_wait &wait)
    : followed(how == links::followed)
{
  // A link stays a link: the file at its end is the one replaced, or made. Or the path itself is.
  if (followed)
    err = follow(path, target);
  else
    target = path;
  if (err)
    return;
  folder = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0)
    return;
  // Tried without waiting, then again after naps that grow to 2 ms, until the wait is up or
  // stopped: a blocking flock would sleep through any signal, and for as long as the other
  // program likes. Short naps, because saves side by side each hold it for a few milliseconds.
  using namespace std::chrono;
  const auto began = steady_clock::now();
  for (microseconds nap{50};; nap = std::min(nap * 2, microseconds{2000})) {
    if (flock(folder, LOCK_EX | LOCK_NB) == 0)
      return;
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      return; // no locks on this file system: without
    const auto gone = steady_clock::now() - began;
    stopped = wait.stop && wait.stop();
    if (stopped || gone >= wait.limit) {
      waited = wait.limit;
      err = EWOULDBLOCK;
      close(folder);
      folder = -1;
      return;
    }
    std::this_thread::sleep_for(std::min<steady_clock::duration>(nap, wait.limit - gone));
  }
}

std::string replacement::reason() const
{
  if (err != EWOULDBLOCK)
    return std::strerror(err);
  if (stopped)
    return "another program holds the lock on its folder";
  char s[80];
  std::snprintf(s, sizeof s, "another program has held the lock on its folder for %g s",
                static_cast<double>(waited.count() / 100) / 10);
  return s;
}

replacement::~replacement()
{
  if (folder >= 0)
    close(folder); // lets go of the lock
}

bool replacement::write(const std::string &bytes, std::string &why)
{
  if (err) {
    why = reason();
    return false;
  }
  const char *path = target.c_str();
  // A file the user may not write is left as it is, though the folder would let a new file take
  // its place. A link that goes is no file of anyone's: what it leads to is never written.
  struct stat st;
  if (lstat(path, &st) == 0 && !(S_ISLNK(st.st_mode) && !followed) &&
      faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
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
  int failed = 0;
  if (fchmod(fd, new_mode(path, followed)) != 0)
    failed = errno;
  for (std::size_t done = 0; !failed && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      failed = n < 0 ? errno : EIO;
    else
      done += static_cast<std::size_t>(n);
  }
  if (!failed && fsync(fd) != 0)
    failed = errno;
  // The rename comes before the close, which lets go of the lock.
  if (!failed && std::rename(temp.data(), path) != 0)
    failed = errno;
  if (failed)
    std::remove(temp.data());
  close(fd); // what it could report, the sync above has
  if (failed) {
    why = std::strerror(failed);
    return false;
  }
  sync_dir(path);
  return true;
}
