#include "platform/window/xerrors.h"

#include "platform/services/xlink.h"

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace {

// Xlib's own handler prints the error and exits, from inside the library's drawing, which then
// cannot shut down.
int pass_x_error(Display *, XErrorEvent *) { return 0; }

// Saves under way, and those on this thread.
std::atomic<int> saving{0};
thread_local int saving_here = 0;
std::atomic<bool> connection_lost{false};

// Called by Xlib on the thread that found the connection gone (mostly the library's input
// thread, which runs every 10 ms), in place of its own handler, which names neither the game nor
// what it did, and then exits. A save under way on another thread is waited for first: it never
// takes the library's X lock, and it is bounded (its wait for the folder's lock is). Then the
// process ends at once: the library's shutdown would speak to a server that is gone, while the
// game's thread, its save done, draws on into the same connection. Another thread that finds
// the connection gone meanwhile waits for that end.
int x_connection_lost(Display *)
{
  if (connection_lost.exchange(true))
    for (;;)
      pause();
  if (!saving_here)
    for (int n = saving.load(); n != 0; n = saving.load())
      saving.wait(n);
  std::fprintf(stderr, "worm: the connection to the X display was lost; the game ends\n");
  _exit(1);
}

} // namespace

void pass_x_errors()
{
  if (!have_x())
    return;
  XSetErrorHandler(pass_x_error);
  XSetIOErrorHandler(x_connection_lost);
}

save_under_way::save_under_way()
{
  saving_here++;
  saving.fetch_add(1);
}

save_under_way::~save_under_way()
{
  saving_here--;
  if (saving.fetch_sub(1) == 1)
    saving.notify_all();
}
