#include "platform/services/background_thread.h"

#include "platform/services/xlink.h"

#include <allegro/platform/aintunix.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Xlib's hook on each event as it arrives; the header defines min and max for Xlib's own use.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

// The handlers, in the slots the library's manager keeps them in: the first one registered is
// the X driver's, which the library registers as it opens the display; the rest come with the
// sound drivers.
constexpr int most_handlers = 16;
bg_func handlers[most_handlers] = {};
int used = 0; // one past the highest slot in use
bg_func x_handler = nullptr;

pthread_t thread{};
bool running = false;
std::atomic<bool> alive{false};
int wake_fd = -1;
std::atomic<long> wakeups{0};

// While another thread has the handlers held off (the library's "interrupts disabled"), none
// runs: the count and its condition, as under the library's own manager.
pthread_mutex_t held_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t held_cond = PTHREAD_COND_INITIALIZER;
int held = 0;

bool on_thread() { return running && pthread_equal(pthread_self(), thread); }

// Until when the thread that ticks takes the X input in itself (CLOCK_MONOTONIC, ns), and
// whether this thread is doing so just now.
constexpr long tick_hold_ns = 1'000'000'000;
std::atomic<long> ticking_until{0};
thread_local bool taking_input = false;

// ---- The clock of the sound handlers ----

// The library calls its handlers once for every 10 ms that passed (at most once after a
// stall of up to 18 ms): a sound driver writes a period each time it finds room for one, and a
// driver that always has room (a file, say) then writes at the pace of those calls. The game
// makes the same calls at the same steps: batches of them a few steps apart, tried, left
// silent periods of 10 ms in the music.
constexpr long call_ns = 10'000'000;

long now_ns()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

bool sound_handlers()
{
  for (int i = 0; i < used; i++)
    if (handlers[i] && handlers[i] != x_handler)
      return true;
  return false;
}

// ---- Wake-ups ----

// The files watched for the waits (the network's socket, the pads), whether each is watched
// now, and whether it has ended.
struct watched {
  std::atomic<int> fd{-1};
  std::atomic<bool> armed{false};
  std::atomic<bool> ended{false};
  std::atomic<void (*)()> call{nullptr};
};
watched files[watched_files];

void ring()
{
  if (wake_fd < 0)
    return;
  const std::uint64_t one = 1;
  // A full counter is rung already; nothing else can go wrong with an eventfd.
  [[maybe_unused]] const ssize_t n = write(wake_fd, &one, sizeof one);
}

void drain()
{
  std::uint64_t count;
  [[maybe_unused]] const ssize_t n = read(wake_fd, &count, sizeof count);
}

// Events that another thread's call read off the connection wait in Xlib's queue, where the
// connection no longer shows them: each one arriving so rings for an input round. The hook
// sits under those the game adds for single kinds of events later.
using wire_hook = Bool (*)(Display *, XEvent *, xEvent *);
wire_hook xlib_wire[LASTEvent] = {};
std::atomic<bool> hooked{false};

Bool arrived(Display *d, XEvent *e, xEvent *wire)
{
  const wire_hook xlib = xlib_wire[wire->u.u.type & 0x7f];
  const Bool kept = xlib ? xlib(d, e, wire) : False;
  if (!on_thread() && !taking_input)
    ring();
  return kept;
}

// Events can also wait where neither the hook nor the connection shows them: a thread waiting
// for a reply reads whatever the connection holds, and Xlib leaves the events that came after
// the request it waited for in XCB's own queue, for whoever next reads the connection. Under
// the library's manager that was its input round 10 ms later. Here every look reads the
// connection first (QueuedAfterReading): the thread that ticks looks at every tick, and before
// any other sleep once it has read something (look_before_sleeping), and this thread at every
// turn of its loop.

void hook_events()
{
  if (hooked || !_xwin.display)
    return;
  for (int type = KeyPress; type < GenericEvent; type++)
    xlib_wire[type] = XESetWireToEvent(_xwin.display, type, arrived);
  hooked = true;
}

void unhook_events()
{
  if (!hooked)
    return;
  if (_xwin.display)
    for (int type = KeyPress; type < GenericEvent; type++)
      XESetWireToEvent(_xwin.display, type, xlib_wire[type]);
  hooked = false;
}

// ---- The thread ----

void run(bg_func f)
{
  pthread_mutex_lock(&held_mutex);
  while (held > 0)
    pthread_cond_wait(&held_cond, &held_mutex);
  if (f)
    f(1);
  pthread_mutex_unlock(&held_mutex);
}

// Every look at the X connection from outside the thread that opens and closes the display is
// made as a handler's round is made: with the handlers not held off. The library takes the X
// handler out before it closes the display, so no look can come during or after the close.
//
// Whether Xlib holds events that no input round has taken yet (with QueuedAfterReading, what
// the connection has is read first: a reply there is another thread's, and no work here), and
// the descriptor to watch for more (-1: none). With round, the X handler's round follows when
// events wait, or when asked.
struct x_look {
  bool waiting = false;
  int fd = -1;
};

constexpr int most_rounds = 4;

x_look look_at_x(int mode, bool round = false, bool asked = false)
{
  x_look seen;
  pthread_mutex_lock(&held_mutex);
  while (held > 0)
    pthread_cond_wait(&held_cond, &held_mutex);
  if (x_handler) {
    if (hooked && _xwin.display) {
      seen.fd = ConnectionNumber(_xwin.display);
      seen.waiting = XEventsQueued(_xwin.display, mode) > 0;
    }
    if (round && (asked || seen.waiting)) {
      // A round waits for the server's answer to a request of its own first, and what came
      // behind that answer waits in XCB's queue, where only a reading look finds it; a round
      // takes at most 50 events, too. Looked at again until nothing waits, a few rounds at most;
      // past that, the background thread's next turn takes the rest.
      for (int rounds = 0; rounds < most_rounds; rounds++) {
        x_handler(1);
        // A round may end the program, taking its own handler out and the display with it.
        seen.waiting = x_handler && hooked && _xwin.display &&
                       XEventsQueued(_xwin.display, QueuedAfterReading) > 0;
        if (!seen.waiting)
          break;
      }
      if (seen.waiting && !on_thread())
        ring();
    }
  }
  pthread_mutex_unlock(&held_mutex);
  return seen;
}

// The X input taken in on the calling thread, not this one: what the connection holds is read,
// and the X handler's round runs here if events came, with no ring for this thread.
void take_input_here()
{
  taking_input = true;
  look_at_x(QueuedAfterReading, true);
  taking_input = false;
}

void *work(void *)
{
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  long owed = 0;        // sound handler calls that time has earned and that are not made yet
  long last = now_ns(); // up to when time was counted, in whole calls
  while (alive.load()) {
    const bool sound = sound_handlers();
    const long now = now_ns();
    const long ticks_for = ticking_until.load() - now; // the ticking thread takes the input
    const x_look x = look_at_x(QueuedAfterReading);
    int timeout = -1;
    if (x.waiting) {
      timeout = 0;
    } else {
      long due = -1;
      if (sound)
        due = std::max(0L, last + (1 - owed) * call_ns - now);
      if (ticks_for > 0)
        due = due < 0 ? ticks_for : std::min(due, ticks_for);
      if (due >= 0)
        timeout = int((due + 999'999) / 1'000'000);
    }
    pollfd fds[2 + watched_files] = {{wake_fd, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    if (x.fd >= 0 && ticks_for <= 0)
      fds[count++] = {x.fd, POLLIN, 0};
    const nfds_t files_at = count;
    int slot_of[watched_files] = {};
    for (int i = 0; i < watched_files; i++) {
      const int fd = files[i].armed.load() ? files[i].fd.load() : -1;
      if (fd >= 0) {
        slot_of[count - files_at] = i;
        fds[count++] = {fd, POLLIN, 0};
      }
    }
    const int ready = poll(fds, count, timeout);
    for (nfds_t k = files_at; ready > 0 && k < count; k++) {
      if (!fds[k].revents)
        continue;
      watched &w = files[slot_of[k - files_at]];
      w.armed = false;
      // A file that hangs up or fails (a pad unplugged) is read once more, and never again
      // watched: it would stand ready for ever.
      if (fds[k].revents & (POLLHUP | POLLERR | POLLNVAL))
        w.ended = true;
      if (void (*call)() = w.call.load())
        call();
    }
    wakeups.fetch_add(1);
    if (!alive.load())
      break;
    const bool asked = ready > 0 && (fds[0].revents & POLLIN);
    if (asked)
      drain();
    // The connection also carries the replies that other threads wait for: an input round
    // runs for events, and when asked.
    const bool input = ready > 0 && files_at > 1 && (fds[1].revents & POLLIN) != 0;
    if (asked || x.fd >= 0)
      look_at_x(input ? QueuedAfterReading : QueuedAlready, true, asked);

    const long t = now_ns();
    if (!sound) {
      owed = 0;
      last = t;
      continue;
    }
    owed += (t - last) / call_ns;
    last = t - (t - last) % call_ns;
    if (owed < 1)
      continue;
    // After a stall the library makes up for no more than one call's worth; nor does this.
    for (owed = std::min(owed, 2L); owed > 0; owed--)
      for (int i = 0; i < used; i++)
        if (handlers[i] != x_handler)
          run(handlers[i]);
  }
  return nullptr;
}

// ---- The manager the library sees ----

void hold()
{
  pthread_mutex_lock(&held_mutex);
  held++;
  pthread_mutex_unlock(&held_mutex);
}

void let_go()
{
  pthread_mutex_lock(&held_mutex);
  if (--held == 0)
    pthread_cond_signal(&held_cond);
  pthread_mutex_unlock(&held_mutex);
}

int held_off() { return held; }

int start()
{
  std::fill(std::begin(handlers), std::end(handlers), nullptr);
  used = 0;
  x_handler = nullptr;
  held = 0;
  wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0)
    return -1;
  alive = true;
  if (pthread_create(&thread, nullptr, work, nullptr) != 0) {
    alive = false;
    close(wake_fd);
    wake_fd = -1;
    return -1;
  }
  running = true;
  return 0;
}

void stop()
{
  if (!running)
    return;
  alive = false;
  ring();
  // The library's shutdown may come from inside a handler (its own close), on this thread.
  if (on_thread())
    pthread_detach(thread);
  else
    pthread_join(thread, nullptr);
  running = false;
  unhook_events();
  close(wake_fd);
  wake_fd = -1;
}

int add(bg_func f)
{
  hold();
  int i = 0;
  while (i < most_handlers && handlers[i])
    i++;
  int result = -1;
  if (i < most_handlers) {
    handlers[i] = f;
    used = std::max(used, i + 1);
    if (!x_handler) {
      // The library registers the X driver's handler right after it opened the display.
      x_handler = f;
      hook_events();
    }
    result = 0;
  }
  let_go();
  ring();
  return result;
}

int take_out(bg_func f)
{
  // The X handler may end the program from inside a round (the library's close), and the
  // drivers then take their handlers out on this thread, with the handlers held already.
  const bool here = on_thread();
  if (!here)
    hold();
  int result = -1;
  for (int i = 0; i < used; i++)
    if (handlers[i] == f) {
      handlers[i] = nullptr;
      result = 0;
      break;
    }
  while (used > 0 && !handlers[used - 1])
    used--;
  if (f == x_handler) {
    unhook_events();
    x_handler = nullptr;
  }
  if (!here)
    let_go();
  return result;
}

} // namespace

void take_background()
{
  // The library assigns its manager when it starts its system driver, so the game's goes into
  // that same record.
  _bg_man_pthreads.multi_threaded = 1;
  _bg_man_pthreads.init = start;
  _bg_man_pthreads.exit = stop;
  _bg_man_pthreads.register_func = add;
  _bg_man_pthreads.unregister_func = take_out;
  _bg_man_pthreads.enable_interrupts = let_go;
  _bg_man_pthreads.disable_interrupts = hold;
  _bg_man_pthreads.interrupts_disabled = held_off;
}

void wake_background() { ring(); }

void take_input_at_tick()
{
  if (!running || on_thread() || !hooked || !_xwin.display)
    return;
  ticking_until = now_ns() + tick_hold_ns;
  take_input_here();
}

void leave_input_to_background()
{
  if (ticking_until.exchange(0) > now_ns())
    ring();
}

void look_before_sleeping()
{
  static thread_local unsigned long read_when_looked = 0;
  if (!running || on_thread() || !hooked || !_xwin.display)
    return;
  // Xlib counts each answer and event it reads; nothing read since the last look, nothing can
  // be waiting where the connection does not show it.
  const unsigned long read = _xwin.display->last_request_read;
  if (read == read_when_looked)
    return;
  take_input_here();
  read_when_looked = _xwin.display->last_request_read;
}

void watch_file(int slot, int fd, void (*readable)())
{
  if (slot < 0 || slot >= watched_files)
    return;
  watched &w = files[slot];
  w.call = readable;
  w.ended = false;
  w.fd = fd;
  w.armed = fd >= 0;
  ring();
}

void rewatch_file(int slot)
{
  if (slot < 0 || slot >= watched_files)
    return;
  watched &w = files[slot];
  if (w.fd.load() >= 0 && !w.ended.load() && !w.armed.exchange(true))
    ring();
}

bool file_ended(int slot) { return slot >= 0 && slot < watched_files && files[slot].ended.load(); }

void watch_socket(int fd, void (*readable)()) { watch_file(0, fd, readable); }
void rewatch_socket() { rewatch_file(0); }

long background_wakeups() { return wakeups.load(); }
