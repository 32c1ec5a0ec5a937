// Replacing a file whole, so that a crash, a full disk or another process never leaves it half
// written: the new file is written beside the old one under a temporary name (the file's name,
// ".new-" and six letters or digits), flushed to the disk and renamed over the old one, so the
// old file stays as it was when anything fails.
// - A link stays a link: the file at the end of its links is replaced, or made when it is missing
//   and its folder is there. Or, where asked, a link is replaced itself, by a plain file, and the
//   file it led to stays as it was.
// - A file the user may not write is never replaced.
// - The new file keeps the old one's permissions when they let its owner read and write it, and
//   gets the usual ones (0666 less the umask) otherwise.
// - A replacement holds a lock on its temporary file until the rename, and first removes the
//   temporary files of earlier ones that died halfway: those that no running replacement holds
//   locked.
// - Replacements take a lock on the folder the file is in, and so wait for one another: one that
//   has begun finishes before the next starts. Anyone who may open the folder can hold that lock
//   (flock -s FOLDER sleep 600), so the wait for it is bounded: a replacement that does not get
//   it in time writes nothing.
//
// Shared by the game and the reset tool, so it uses nothing but the standard library and POSIX.
#pragma once

#include <chrono>
#include <string>

// How long a replacement waits for the lock on its folder, and what makes it give up sooner:
// stop, asked every few milliseconds while it waits (a signal that ends the game, say).
struct lock_wait {
  std::chrono::milliseconds limit{5000};
  bool (*stop)() = nullptr;
};

// One file about to be replaced, for as long as this lives: the end of the path's links is found
// and the lock on its folder taken, so that a caller may read the file, work out its new bytes and
// write them with no other replacement in between. Where the folder cannot be opened or locked (a
// file system without locks), the replacement goes ahead without the lock. Where another program
// holds the lock past the wait, or the wait is stopped, nothing can be written.
class replacement {
public:
  // What a link at the path becomes: followed to the file at its end, which is replaced; or
  // replaced itself by a plain file of the usual permissions, whatever it led to.
  enum class links { followed, replaced };

  explicit replacement(const char *path, links how = links::followed, const lock_wait &wait = {});
  ~replacement();
  replacement(const replacement &) = delete;
  replacement &operator=(const replacement &) = delete;

  // 0, or the errno value that says why the end of the links could not be found (links that go
  // round are stopped at 40), or EWOULDBLOCK when the lock was not had; then no lock is held and
  // nothing can be written. The end of the links is always found where links are replaced.
  int error() const { return err; }
  // What error() means, in words, for a message.
  std::string reason() const;

  // Replaces the file by the bytes. On failure returns false with the system's reason in why.
  bool write(const std::string &bytes, std::string &why);

private:
  std::string target; // the file at the end of the links, or the path itself
  bool followed = true;
  int err = 0;
  std::chrono::milliseconds waited{0}; // for the lock, when it was not had in time
  bool stopped = false;                // and the wait was stopped before its time
  int folder = -1;    // the locked folder, or -1
};
