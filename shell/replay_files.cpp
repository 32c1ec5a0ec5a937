/*
 * Writes a replay's encoded bytes to a newly created file, and reads such a file back through
 * decode. Both keep overloads only supply a naming function; keep_as tries its names in turn and
 * does the writing. A failure to keep a game goes to stderr and the caller is not told, while the
 * folder check and the reader return false with the reason in why.
 */
#include "shell/replay_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far more than any game: an hour of ticks at the fastest speed is some 240,000 bytes.
constexpr off_t largest = 16 << 20;

// write may take fewer bytes than asked, so done advances by what was taken and the next call
// starts there. An empty vector succeeds without a call.
bool write_all(int fd, const std::vector<std::uint8_t> &bytes)
{
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += std::size_t(n);
  }
  return true;
}

} // namespace

template <class Names> void game_keeper::keep_as(const replay &r, Names names) const
{
  const std::vector<std::uint8_t> bytes = encode(r);
  for (int n = 1; n < 1000; n++) {
    const std::string path = folder + "/" + names(n);
    // A new file only: never one that is there already, nor through a link someone put there.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Only a name already taken moves on to the next number; any other error ends the search at
    // once.
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0) {
      std::fprintf(stderr, "worm: the game could not be kept in %s: %s\n", folder.c_str(),
                   std::strerror(errno));
      return;
    }
    const bool written = write_all(fd, bytes);
    // close may overwrite errno, so the write's error is put aside first. The message shows err
    // when the write failed, and errno when only close did.
    const int err = errno;
    if (close(fd) != 0 || !written) {
      std::fprintf(stderr, "worm: the game could not be kept in %s: %s\n", folder.c_str(),
                   std::strerror(written ? errno : err));
      // The name was new when O_EXCL created it, so this removes the cut-off recording and not an
      // earlier game.
      unlink(path.c_str());
    }
    return;
  }
  std::fprintf(stderr, "worm: the game could not be kept in %s: too many games this second\n",
               folder.c_str());
}

void game_keeper::keep(const replay &r) const
{
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  keep_as(r, [&](int n) {
    return std::string("game-") + stamp + "-" + std::to_string(n) + ".wormgame";
  });
}

void game_keeper::keep(const replay &r, const std::string &stamp, int game) const
{
  const std::string base = "game-" + stamp + "-net" + std::to_string(game);
  // The same name on both machines; a second with that name (both kept in one folder) gets a
  // number behind it.
  keep_as(r, [&](int n) {
    // For game 2 the first name ends in -net2.wormgame, the next in -net2-2.wormgame.
    return base + (n == 1 ? "" : "-" + std::to_string(n)) + ".wormgame";
  });
}

bool usable_folder(const std::string &path, std::string &why)
{
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = path + " is not a folder";
    return false;
  }
  if (access(path.c_str(), W_OK | X_OK) != 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool read_replay_file(const std::string &path, replay &r, std::string &why)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  // Checked on the open descriptor, before the buffer is allocated from st_size. A file of exactly
  // 16,777,216 bytes still passes.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > largest) {
    why = path + ": not a recorded game (not a file of a game's size)";
    close(fd);
    return false;
  }
  std::vector<std::uint8_t> bytes(std::size_t(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += std::size_t(n);
  }
  close(fd);
  // A file that ended early or a failed read leaves got below the size; the cut keeps the vector's
  // zero filler away from decode.
  bytes.resize(got);
  if (!decode(bytes, r, why)) {
    why = path + ": " + why;
    return false;
  }
  return true;
}
