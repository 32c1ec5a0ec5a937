#include "platform/window/xscreen.h"

#include "platform/services/keys.h"
#include "platform/services/waits.h"
#include "platform/services/xlink.h"
#include "platform/window/present.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <dlfcn.h>

// Xlib's hook on each event as it arrives; the header defines min and max for Xlib's own use.
#include <X11/Xlibint.h>
#undef min
#undef max

// The library's calls that the game makes itself, beside what its header declares.
extern "C" void _xwin_flush_buffers(void);
extern "C" void _xwin_handle_input(void);
extern "C" void _xwin_private_handle_input(void);
// The library's default icon for every window it makes, an X pixmap.
extern "C" void *allegro_icon;

namespace {

constexpr int pic_w = 640, pic_h = 480;

std::atomic<bool> in_window{false};
std::atomic<bool> switched{false}; // F11 has switched the screen since the start

Atom atom(const char *name) { return XInternAtom(_xwin.display, name, False); }

Window root() { return DefaultRootWindow(_xwin.display); }

// Sends a _NET_WM_STATE change (1 add, 0 remove) to the window manager, as the desktop standard
// asks of a mapped window. Nobody hears it on a display without one.
void ask_state(Window w, long how, const char *state, const char *also = nullptr)
{
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atom("_NET_WM_STATE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = how;
  e.xclient.data.l[1] = static_cast<long>(atom(state));
  if (also)
    e.xclient.data.l[2] = static_cast<long>(atom(also));
  e.xclient.data.l[3] = 1; // from an application
  XSendEvent(_xwin.display, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// ---- Monitors ----

struct monitor {
  area at;
  int index; // as the desktop standard counts them, for _NET_WM_FULLSCREEN_MONITORS
};

// The screen's size as the root window last told it, which Xlib's own figure does not follow.
std::atomic<int> screen_w{0}, screen_h{0};

area whole_screen()
{
  if (screen_w.load() > 0 && screen_h.load() > 0)
    return {0, 0, screen_w.load(), screen_h.load()};
  return {0, 0, DisplayWidth(_xwin.display, _xwin.screen),
          DisplayHeight(_xwin.display, _xwin.screen)};
}

// The monitors (RandR's, in the order in which the server also counts them for Xinerama, which
// the standard's indices follow), each cut to the screen as it is now; none without RandR 1.5.
std::vector<monitor> monitors()
{
  std::vector<monitor> out;
  Display *d = _xwin.display;
  int events, errors, major = 0, minor = 0, count = 0;
  if (!XRRQueryExtension(d, &events, &errors) || !XRRQueryVersion(d, &major, &minor) ||
      major < 1 || (major == 1 && minor < 5))
    return out;
  XRRMonitorInfo *m = XRRGetMonitors(d, root(), True, &count);
  if (!m)
    return out;
  const area s = whole_screen();
  for (int i = 0; i < count; i++) {
    const area on = meet({m[i].x, m[i].y, m[i].width, m[i].height}, s);
    if (!empty(on))
      out.push_back({on, i});
  }
  XRRFreeMonitors(m);
  return out;
}

// The monitor holding the point, else the first one, else the whole screen (index -1).
monitor monitor_at(int px, int py)
{
  const std::vector<monitor> all = monitors();
  for (const monitor &m : all)
    if (px >= m.at.x && px < m.at.x + m.at.w && py >= m.at.y && py < m.at.y + m.at.h)
      return m;
  if (!all.empty())
    return all.front();
  return {whole_screen(), -1};
}

monitor under_pointer()
{
  Window r, child;
  const area s = whole_screen();
  int px = s.w / 2, py = s.h / 2, wx, wy;
  unsigned int mask;
  XQueryPointer(_xwin.display, root(), &r, &child, &px, &py, &wx, &wy, &mask);
  return monitor_at(px, py);
}

// ---- The window manager ----

Window window_property(Window w, const char *name)
{
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  Window found = None;
  if (XGetWindowProperty(_xwin.display, w, atom(name), 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32 && count == 1)
    found = static_cast<Window>(*reinterpret_cast<unsigned long *>(data));
  if (data)
    XFree(data);
  return found;
}

// Whether a window manager that follows the desktop standard runs: the root names a window of
// its own that names itself.
bool manager_runs()
{
  const Window check = window_property(root(), "_NET_SUPPORTING_WM_CHECK");
  return check != None && window_property(check, "_NET_SUPPORTING_WM_CHECK") == check;
}

// Whether the manager shows the window full screen now.
bool shown_full()
{
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  bool full = false;
  const Atom fs = atom("_NET_WM_STATE_FULLSCREEN");
  if (XGetWindowProperty(_xwin.display, _xwin.wm_window, atom("_NET_WM_STATE"), 0, 64, False,
                         XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const unsigned long *states = reinterpret_cast<unsigned long *>(data);
    for (unsigned long i = 0; i < count; i++)
      full = full || states[i] == fs;
  }
  if (data)
    XFree(data);
  return full;
}

// Asks the manager to cover just that monitor when full screen.
void ask_monitor(int index)
{
  if (index < 0)
    return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = _xwin.wm_window;
  e.xclient.message_type = atom("_NET_WM_FULLSCREEN_MONITORS");
  e.xclient.format = 32;
  for (int i = 0; i < 4; i++)
    e.xclient.data.l[i] = index; // top, bottom, left, right
  e.xclient.data.l[4] = 1;
  XSendEvent(_xwin.display, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// Full screen wants the compositor out of the way; a window leaves it to the desktop.
void bypass_compositor(bool full)
{
  if (full) {
    const unsigned long yes = 1;
    XChangeProperty(_xwin.display, _xwin.wm_window, atom("_NET_WM_BYPASS_COMPOSITOR"),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&yes), 1);
  } else {
    XDeleteProperty(_xwin.display, _xwin.wm_window, atom("_NET_WM_BYPASS_COMPOSITOR"));
  }
}

// ---- Before the window is mapped ----

// The place and size the window is to come up at (as dress_window was told), given to the
// manager in the size hints that the library sets just before it maps the window, once
// place_before_map asks for it.
struct first_place {
  bool on = false;
  area at;
} first;

// The hints a window of the game's own takes: where it is (so that managers place it on the
// chosen monitor), its size, and no smaller than the picture at 1x; no largest size, so that
// the manager may resize, maximise and show it full screen.
void own_hints(XSizeHints &h, const area &at)
{
  h.flags = USPosition | PPosition | USSize | PSize | PMinSize | PWinGravity;
  h.x = at.x;
  h.y = at.y;
  h.width = at.w;
  h.height = at.h;
  h.min_width = std::min(pic_w, at.w);
  h.min_height = std::min(pic_h, at.h);
  h.win_gravity = NorthWestGravity;
}

// ---- Following the window ----

view_settings view;     // what the picture follows
bool watching = false;  // the window's changes are followed
std::atomic<int> room_w{0}, room_h{0}; // the window's inside, as last heard of
std::atomic<bool> to_follow{false};    // a new size or an uncovered window, not yet followed
std::atomic<bool> to_switch{false};    // F11 pressed, not yet carried out
bool f11_down = false;
// Until a manager says otherwise: a display without one gives the keys to the window under the
// pointer, and the game's covers it.
bool focused = true;
void (*library_redrawer)(int, int, int, int) = nullptr;

void follow_soon()
{
  to_follow = true;
  wake_waits();
}

// The library's hook for an uncovered part of the window: the picture is shown again whole, by
// the thread that draws it.
void uncovered(int, int, int, int) { follow_soon(); }

// The focus going and coming, as the events arrive. The library lets go of every held key when
// it goes.
void focus_event(const XFocusChangeEvent &f)
{
  if (f.window != _xwin.wm_window && f.window != _xwin.window)
    return;
  // Only the keyboard's focus moving between windows: not a grab of the manager's for a moment,
  // nor a move inside the game's own two windows. Where the focus follows the pointer (a display
  // without a manager), the pointer leaving takes the keys away too.
  if (f.mode == NotifyGrab || f.mode == NotifyUngrab)
    return;
  if (f.detail == NotifyInferior || f.detail == NotifyPointerRoot || f.detail == NotifyDetailNone)
    return;
  if (f.type == FocusIn) {
    focused = true;
  } else if (focused) {
    focused = false;
    lost_focus();
  }
}

std::atomic<bool> screen_changed{false};

// Xlib's conversion of each event as it comes off the connection, taken over for the few kinds
// the library has no use for (a new size of the window or of the screen) and for the focus,
// which the library also wants. Seen here, they cost no look at the connection of their own.
// Nothing here may call Xlib: it holds its own lock.
using wire_to_event = Bool (*)(Display *, XEvent *, xEvent *);
wire_to_event xlib_configure = nullptr, xlib_focus_in = nullptr, xlib_focus_out = nullptr;

Bool configure_event(Display *d, XEvent *e, xEvent *wire)
{
  const Bool kept = xlib_configure(d, e, wire);
  const XConfigureEvent &c = e->xconfigure;
  if (c.window == _xwin.wm_window) {
    // Shown whole again on a move too: a compositing manager may take the window off the screen
    // or put it back as it places it, and what was drawn is then lost.
    room_w = c.width;
    room_h = c.height;
    to_follow = true;
  } else if (c.window == DefaultRootWindow(d)) {
    screen_w = c.width;
    screen_h = c.height;
    screen_changed = true;
  }
  return kept;
}

Bool focus_in_event(Display *d, XEvent *e, xEvent *wire)
{
  const Bool kept = xlib_focus_in(d, e, wire);
  focus_event(e->xfocus);
  return kept;
}

Bool focus_out_event(Display *d, XEvent *e, xEvent *wire)
{
  const Bool kept = xlib_focus_out(d, e, wire);
  focus_event(e->xfocus);
  return kept;
}

// F11: the library's low-level keyboard hook hears it once per press (repeats too, which count
// for nothing); the switch itself waits for the end of the library's round of input.
void heard_scancode(int code)
{
  if ((code & 0x7f) != KEY_F11)
    return;
  if (code & 0x80) {
    f11_down = false;
  } else if (!f11_down) {
    f11_down = true;
    to_switch = true;
  }
}

// The window's middle, on the root.
void window_middle(int &x, int &y)
{
  Window child;
  Window r;
  int wx, wy;
  unsigned int w = pic_w, h = pic_h, border, depth;
  XGetGeometry(_xwin.display, _xwin.wm_window, &r, &wx, &wy, &w, &h, &border, &depth);
  x = y = 0;
  XTranslateCoordinates(_xwin.display, _xwin.wm_window, root(), static_cast<int>(w / 2),
                        static_cast<int>(h / 2), &x, &y, &child);
}

// Full screen to a window and back, on the monitor the window is on now. A manager is asked; on
// a display without one the game moves and sizes its window itself.
void switch_screen()
{
  Display *d = _xwin.display;
  const bool manager = manager_runs();
  const bool full_now = manager ? shown_full() : !in_window;
  int mx, my;
  window_middle(mx, my);
  const monitor m = monitor_at(mx, my);
  if (full_now) {
    in_window = true;
    view_settings w = view;
    w.window = true;
    const layout l = lay_out(w, m.at, pic_w, pic_h);
    // A window as large as the screen may have been taken for a maximised one (KWin does);
    // back in a window it is neither.
    if (manager) {
      ask_state(_xwin.wm_window, 0, "_NET_WM_STATE_FULLSCREEN");
      ask_state(_xwin.wm_window, 0, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    bypass_compositor(false);
    XMoveResizeWindow(d, _xwin.wm_window, l.window.x, l.window.y,
                      static_cast<unsigned>(l.window.w), static_cast<unsigned>(l.window.h));
  } else {
    in_window = false;
    bypass_compositor(true);
    if (manager) {
      ask_state(_xwin.wm_window, 1, "_NET_WM_STATE_FULLSCREEN");
      ask_monitor(m.index);
    } else {
      XMoveResizeWindow(d, _xwin.wm_window, m.at.x, m.at.y, static_cast<unsigned>(m.at.w),
                        static_cast<unsigned>(m.at.h));
      XRaiseWindow(d, _xwin.wm_window);
    }
  }
  XFlush(d);
}

// The X screen took another size. A manager moves its full-screen windows itself; on a display
// without one, a full-screen window goes to the monitor it is on as that is now.
void screen_resized()
{
  if (in_window)
    return;
  if (manager_runs())
    return;
  int mx, my;
  window_middle(mx, my);
  const area s = whole_screen();
  const monitor m = mx < s.w && my < s.h ? monitor_at(mx, my) : under_pointer();
  XMoveResizeWindow(_xwin.display, _xwin.wm_window, m.at.x, m.at.y,
                    static_cast<unsigned>(m.at.w), static_cast<unsigned>(m.at.h));
}

// The library's hook for a round of input from the display, which runs with its lock held: its
// own round, then what the events asked for.
void read_input()
{
  _xwin_private_handle_input();
  if (to_switch.exchange(false)) {
    switch_screen();
    switched = true;
  }
  if (screen_changed.exchange(false))
    screen_resized();
  if (to_follow.load())
    wake_waits();
}

} // namespace

// Xlib's call for a window's size hints, taken over for the one call the library makes just
// before it maps the game's window, whose hints pin the window to one size: the game's own go
// in their place, and the window takes its place and size before the manager first sees it.
// Every other call goes on to Xlib's own.
extern "C" void XSetWMNormalHints(Display *d, Window w, XSizeHints *hints)
{
  using xlib_call = void (*)(Display *, Window, XSizeHints *);
  static const xlib_call xlib = reinterpret_cast<xlib_call>(dlsym(RTLD_NEXT, "XSetWMNormalHints"));
  if (!xlib)
    return;
  if (first.on && have_x() && d == _xwin.display && w == _xwin.wm_window && hints) {
    first.on = false;
    XSizeHints ours = *hints;
    own_hints(ours, first.at);
    const auto w_ = static_cast<unsigned>(first.at.w), h_ = static_cast<unsigned>(first.at.h);
    XMoveResizeWindow(d, w, first.at.x, first.at.y, w_, h_);
    XResizeWindow(d, _xwin.window, w_, h_);
    room_w = first.at.w;
    room_h = first.at.h;
    xlib(d, w, &ours);
    return;
  }
  xlib(d, w, hints);
}

bool window_chosen() { return in_window.load(); }

bool screen_switched() { return switched.load(); }

void no_library_icon() { allegro_icon = nullptr; }

area pointer_monitor()
{
  if (!have_x())
    return {0, 0, pic_w, pic_h};
  x_lock lock;
  return under_pointer().at;
}

namespace {

std::string window_name = "Worm"; // as dress_window names it

// Puts a name on the window: the library's title, which it sets again whenever it resets the
// window, and the desktop standard's names.
void put_name(Window w, const std::string &title)
{
  set_window_title(title.c_str());
  x_lock lock;
  Display *d = _xwin.display;
  const unsigned char *utf8 = reinterpret_cast<const unsigned char *>(title.c_str());
  const int title_length = static_cast<int>(title.size());
  XChangeProperty(d, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace, utf8,
                  title_length);
  XSetIconName(d, w, title.c_str());
  XChangeProperty(d, w, atom("_NET_WM_ICON_NAME"), atom("UTF8_STRING"), 8, PropModeReplace, utf8,
                  title_length);
}

} // namespace

void name_window(const std::string &title)
{
  window_name = title;
  note_on_window("");
}

void note_on_window(const std::string &note)
{
  if (!have_x() || !_xwin.wm_window)
    return;
  put_name(_xwin.wm_window, note.empty() ? window_name : window_name + " - " + note);
  x_lock lock;
  XFlush(_xwin.display);
}

void dress_window(const char *title, const char *wm_class, const window_icon &icon, const area &at,
                  bool full)
{
  in_window = !full;
  if (!have_x())
    return;
  // The library names the window again whenever it resets it; these are the names it uses.
  xwin_set_window_name(wm_class, wm_class);
  window_name = title;
  put_name(_xwin.wm_window, title);

  x_lock lock;
  Display *d = _xwin.display;
  Window w = _xwin.wm_window;
  XClassHint hint;
  hint.res_name = _xwin.application_name;
  hint.res_class = _xwin.application_class;
  XSetClassHint(d, w, &hint);

  if (!icon.empty())
    XChangeProperty(d, w, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(icon.data()),
                    static_cast<int>(icon.size()));

  // Which process and which machine the window belongs to, for the desktop's task list.
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(d, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(&pid), 1);
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
    char *names[] = {host};
    XTextProperty machine;
    if (XStringListToTextProperty(names, 1, &machine)) {
      XSetWMClientMachine(d, w, &machine);
      XFree(machine.value);
    }
  }

  if (full) {
    // Set before the window is mapped, so that it comes up full screen.
    Atom state = atom("_NET_WM_STATE_FULLSCREEN");
    XChangeProperty(d, w, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&state), 1);
  }
  bypass_compositor(full);
  // Without a window manager the window stays where it is put; with one, this tells it which
  // monitor is meant.
  first.at = at;
  XMoveWindow(d, w, at.x, at.y);
  XFlush(d);
}

void place_before_map() { first.on = true; }

void ask_full_screen()
{
  if (!have_x())
    return;
  x_lock lock;
  ask_state(_xwin.wm_window, 1, "_NET_WM_STATE_FULLSCREEN");
  // The monitor the window was put on, wherever the manager has shown it meanwhile.
  ask_monitor(monitor_at(first.at.x + first.at.w / 2, first.at.y + first.at.h / 2).index);
  XSync(_xwin.display, False);
}

void watch_window(const view_settings &v)
{
  if (!have_x())
    return;
  x_lock lock;
  view = v;
  Display *d = _xwin.display;
  focused = true;
  // The root's own size changes with the screen's.
  XSelectInput(d, root(), StructureNotifyMask);
  xlib_configure = XESetWireToEvent(d, ConfigureNotify, configure_event);
  xlib_focus_in = XESetWireToEvent(d, FocusIn, focus_in_event);
  xlib_focus_out = XESetWireToEvent(d, FocusOut, focus_out_event);
  library_redrawer = _xwin_window_redrawer;
  _xwin_window_redrawer = uncovered;
  _xwin_input_handler = read_input;
  keyboard_lowlevel_callback = heard_scancode;
  watching = true;
}

void follow_now()
{
  if (!have_x() || !watching)
    return;
  {
    x_lock lock;
    Window r;
    int x, y;
    unsigned int w, h, border, depth;
    // The picture went up where the window was asked to be: only a window that the manager has
    // given another size already needs it moved.
    if (XGetGeometry(_xwin.display, _xwin.wm_window, &r, &x, &y, &w, &h, &border, &depth) &&
        (static_cast<int>(w) != room_w.load() || static_cast<int>(h) != room_h.load())) {
      room_w = static_cast<int>(w);
      room_h = static_cast<int>(h);
      to_follow = true;
    }
  }
  follow_window();
}

void follow_window()
{
  if (!watching || !to_follow.exchange(false))
    return;
  const int w = std::max(1, room_w.load()), h = std::max(1, room_h.load());
  {
    x_lock lock;
    // The library's drawing window inside the managed one takes all of it.
    XResizeWindow(_xwin.display, _xwin.window, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
  }
  present_in(place_in(view, w, h, pic_w, pic_h));
}

void unwatch_window()
{
  if (!watching)
    return;
  x_lock lock;
  keyboard_lowlevel_callback = nullptr;
  _xwin_input_handler = nullptr;
  _xwin_window_redrawer = library_redrawer;
  Display *d = _xwin.display;
  XESetWireToEvent(d, ConfigureNotify, xlib_configure);
  XESetWireToEvent(d, FocusIn, xlib_focus_in);
  XESetWireToEvent(d, FocusOut, xlib_focus_out);
  watching = false;
}

void push_to_display()
{
  if (have_x())
    _xwin_flush_buffers();
}
