// Scratch folders for tests that read and write files by relative name.
#pragma once

#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/resource.h>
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
