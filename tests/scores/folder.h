// Scratch folders for tests that read and write files by relative name.
#pragma once

#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// What a call writes on stderr, caught through a pipe (which no file size limit reaches).
template <class F> std::string stderr_of(F &&f)
{
  int p[2];
  if (pipe(p) != 0)
    return "test error: no pipe";
  std::fflush(stderr);
  int saved = dup(2);
  dup2(p[1], 2);
  close(p[1]);
  f();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(p[0]);
  return out;
}

// Runs a call with files limited to `bytes` (the way a full disk stops a write halfway, even for
// root), the signal for going past the limit ignored so the write just fails.
template <class F> void with_file_limit(rlim_t bytes, F &&f)
{
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tight = old;
  tight.rlim_cur = bytes;
  auto was = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tight);
  f();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, was);
}

#include <functional>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>

// The user that file rights apply to. As root, whose rights no mode bit limits, that is "nobody"
// (none when the machine has no such user); as anyone else, the user itself.
struct plain_user {
  uid_t uid;
  gid_t gid;
  bool other; // not the user running the tests
};
inline std::optional<plain_user> rights_user()
{
  if (geteuid() != 0)
    return plain_user{geteuid(), getegid(), false};
  if (const passwd *pw = getpwnam("nobody"); pw && pw->pw_uid != 0)
    return plain_user{pw->pw_uid, pw->pw_gid, true};
  return std::nullopt;
}

// Makes the user the owner of a folder and of everything in it; says what went wrong, if anything.
inline std::string hand_over(const plain_user &u, const std::string &folder)
{
  if (!u.other)
    return "";
  if (chown(folder.c_str(), u.uid, u.gid) != 0)
    return "test error: cannot hand over " + folder;
  for (auto &e : std::filesystem::recursive_directory_iterator(folder))
    if (lchown(e.path().c_str(), u.uid, u.gid) != 0)
      return "test error: cannot hand over " + e.path().string();
  return "";
}

// Runs f in a child process as that user, in a folder handed over to the user, and returns what
// f returns (or what went wrong on the way).
inline std::string as_user(const plain_user &u, const std::string &folder, const std::function<std::string()> &f)
{
  if (std::string err = hand_over(u, folder); !err.empty())
    return err;
  int p[2];
  if (pipe(p) != 0)
    return "test error: no pipe";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    std::string out;
    if (u.other && (setgroups(0, nullptr) != 0 || setresgid(u.gid, u.gid, u.gid) != 0 ||
                    setresuid(u.uid, u.uid, u.uid) != 0))
      out = "test error: cannot become the user";
    else if (chdir(folder.c_str()) != 0)
      out = "test error: cannot enter the folder";
    else
      out = f();
    for (std::size_t done = 0; done < out.size();) {
      ssize_t n = write(p[1], out.data() + done, out.size() - done);
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(p[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status))
    out += " (the child died)";
  return out;
}

// The reset tool, run for real in a folder; `before` goes in front of the command (a shell
// setting, or setpriv to run it as another user).
struct tool_run {
  int status;
  std::string out, err;
};
inline tool_run run_reset(const std::string &folder, const std::string &before = "")
{
  // stderr comes back through a pipe, which no file size limit reaches; stdout goes to a file
  // outside the folder, so that it is no file of the folder's.
  char out[] = "/tmp/worm-reset-out-XXXXXX";
  int fd = mkstemp(out);
  if (fd < 0)
    return {-1, "", "test error: no output file"};
  fchmod(fd, 0666);
  close(fd);
  std::string cmd = "cd '" + folder + "' && " + before + " '" GAME_DIR "/reset' 2>&1 >'" + out + "'";
  tool_run r{-1, "", ""};
  std::FILE *p = popen(cmd.c_str(), "r");
  for (int c; (c = std::fgetc(p)) != EOF;)
    r.err.push_back(static_cast<char>(c));
  int s = pclose(p);
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.out = slurp(out);
  std::remove(out);
  return r;
}

// The setpriv words that run a command as the user (nothing when that is the user running).
inline std::string run_as(const plain_user &u)
{
  if (!u.other)
    return "";
  return "setpriv --reuid=" + std::to_string(u.uid) + " --regid=" + std::to_string(u.gid) + " --clear-groups";
}

// A file's rights in octal, as chmod takes them.
inline std::string octal(mode_t m)
{
  char s[8];
  std::snprintf(s, sizeof s, "%o", static_cast<unsigned>(m & 07777));
  return s;
}
