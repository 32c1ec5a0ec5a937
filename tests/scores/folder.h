// Scratch folders for tests that read and write files by relative name.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// A fresh empty folder, removed with everything in it at the end of the test.
struct scratch {
  std::filesystem::path path;
  scratch()
  {
    char name[] = "/tmp/worm-test-XXXXXX";
    path = mkdtemp(name);
  }
  ~scratch()
  {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string &name) const { return (path / name).string(); }
};

// Works inside a folder for the length of a scope, then goes back to where it was.
struct inside {
  std::filesystem::path back = std::filesystem::current_path();
  explicit inside(const std::filesystem::path &p) { std::filesystem::current_path(p); }
  ~inside() { std::filesystem::current_path(back); }
};

inline std::string slurp(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spill(const std::string &path, const std::string &bytes)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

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
