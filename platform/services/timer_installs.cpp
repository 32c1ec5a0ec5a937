// The library's timer installs, taken over so that each one wakes the game's timer thread,
// whoever calls them: the game's timers, and the library's own (its MIDI player) through the
// same entries. In a file of their own: a program that takes them over itself (a benchmark's
// stopwatch) links without these.
#include "platform/services/timers.h"

#include <dlfcn.h>

namespace {

template <typename F>
F library(const char *name)
{
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The library's installs, taken over so that each one wakes the timer thread, whoever calls
// them: the game's timers here, and the library's own (its MIDI player) through the same
// entries.
extern "C" int install_int_ex(void (*proc)(), long speed)
{
  static const auto real = library<int (*)(void (*)(), long)>("install_int_ex");
  const int r = real ? real(proc, speed) : -1;
  timers_changed();
  return r;
}

extern "C" int install_int(void (*proc)(), long speed)
{
  static const auto real = library<int (*)(void (*)(), long)>("install_int");
  const int r = real ? real(proc, speed) : -1;
  timers_changed();
  return r;
}

extern "C" int install_param_int_ex(void (*proc)(void *), void *param, long speed)
{
  static const auto real = library<int (*)(void (*)(void *), void *, long)>("install_param_int_ex");
  const int r = real ? real(proc, param, speed) : -1;
  timers_changed();
  return r;
}

extern "C" int install_param_int(void (*proc)(void *), void *param, long speed)
{
  static const auto real = library<int (*)(void (*)(void *), void *, long)>("install_param_int");
  const int r = real ? real(proc, param, speed) : -1;
  timers_changed();
  return r;
}
