// Scratch folders for tests that read and write files by relative name.
#pragma once

#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <cstdio>
#include <string>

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
