#include "platform/services/signals.h"

#include "platform/services/waits.h"

#include <allegro.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/resource.h>

namespace {

std::atomic<int> signalled{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Only what is safe in a signal handler: atomics and the futex wake-ups of the bells. The first
// signal counts.
void on_signal(int sig)
{
  const int was = errno;
  int none = 0;
  signalled.compare_exchange_strong(none, sig);
  close_window();
  errno = was;
}

} // namespace

void catch_signals()
{
  // In place of the library's own handlers for SIGTERM, SIGINT and SIGQUIT, which shut it down
  // inside the handler, in the middle of whatever the game was doing (a save, a frame on its way
  // to the X server), and could hang there.
  struct sigaction sa{};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
    sigaction(sig, &sa, nullptr);
}

int ending_signal() { return signalled.load(); }

void end_as_signalled()
{
  const int sig = ending_signal();
  if (!sig)
    return;
  allegro_exit();
  // SIGQUIT's own way out writes a core file: here it asked the game to end, and it has ended
  // cleanly, with nothing to look into.
  if (sig == SIGQUIT) {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

