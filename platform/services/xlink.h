// The library's connection to the X server, for the files of this floor that speak to X beside
// it: its lock, which its input thread takes too, and whether there is a connection at all.
#pragma once

#include <allegro.h>
#include <xalleg.h>

extern "C" void _xwin_lock(BITMAP *);
extern "C" void _xwin_unlock(BITMAP *);

// Holds the library's lock on its X connection for as long as it lives; the lock nests.
struct x_lock {
  x_lock() { _xwin_lock(nullptr); }
  ~x_lock() { _xwin_unlock(nullptr); }
  x_lock(const x_lock &) = delete;
  x_lock &operator=(const x_lock &) = delete;
};

inline bool have_x()
{
  return system_driver && system_driver->id == SYSTEM_XWINDOWS && _xwin.display;
}
