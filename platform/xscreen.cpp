#include "platform/xscreen.h"

#include <allegro.h>
#include <xalleg.h>

#include <X11/Xatom.h>

#include <atomic>
#include <X11/extensions/Xrandr.h>

// The library's own lock on its X connection, which its input thread also uses.
extern "C" void _xwin_lock(BITMAP *);
extern "C" void _xwin_unlock(BITMAP *);
extern "C" void _xwin_flush_buffers(void);
extern "C" void _xwin_handle_input(void);
// The library's default icon for every window it makes, an X pixmap.
extern "C" void *allegro_icon;

namespace {

struct x_lock {
  x_lock() { _xwin_lock(nullptr); }
  ~x_lock() { _xwin_unlock(nullptr); }
  x_lock(const x_lock &) = delete;
  x_lock &operator=(const x_lock &) = delete;
};

std::atomic<bool> in_window{false};

bool have_x() { return system_driver && system_driver->id == SYSTEM_XWINDOWS && _xwin.display; }

Atom atom(const char *name) { return XInternAtom(_xwin.display, name, False); }

// Sends a _NET_WM_STATE change to the window manager, as the desktop standard asks of a mapped
// window. Nobody hears it on a display without one.
void ask_state(Window w, const char *state)
{
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atom("_NET_WM_STATE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1; // add
  e.xclient.data.l[1] = static_cast<long>(atom(state));
  e.xclient.data.l[3] = 1; // from an application
  XSendEvent(_xwin.display, DefaultRootWindow(_xwin.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// Xlib's own handler prints the error and exits, from inside the library's drawing, which then
// cannot shut down.
int pass_x_error(Display *, XErrorEvent *) { return 0; }

} // namespace

bool window_chosen() { return in_window.load(); }

void no_library_icon() { allegro_icon = nullptr; }

box pointer_monitor()
{
  box whole{0, 0, 640, 480};
  if (!have_x())
    return whole;
  x_lock lock;
  Display *d = _xwin.display;
  Window root = DefaultRootWindow(d);
  whole = {0, 0, DisplayWidth(d, _xwin.screen), DisplayHeight(d, _xwin.screen)};

  Window r, child;
  int px = whole.w / 2, py = whole.h / 2, wx, wy;
  unsigned int mask;
  XQueryPointer(d, root, &r, &child, &px, &py, &wx, &wy, &mask);

  int events, errors, count = 0;
  if (!XRRQueryExtension(d, &events, &errors))
    return whole;
  int major = 0, minor = 0;
  // Monitors came with RandR 1.5.
  if (!XRRQueryVersion(d, &major, &minor) || major < 1 || (major == 1 && minor < 5))
    return whole;
  XRRMonitorInfo *m = XRRGetMonitors(d, root, True, &count);
  if (!m)
    return whole;
  box found = whole;
  int primary = -1, under = -1;
  for (int i = 0; i < count; i++) {
    if (m[i].primary && primary < 0)
      primary = i;
    if (under < 0 && px >= m[i].x && px < m[i].x + m[i].width && py >= m[i].y &&
        py < m[i].y + m[i].height)
      under = i;
  }
  const int pick = under >= 0 ? under : primary >= 0 ? primary : count > 0 ? 0 : -1;
  if (pick >= 0 && m[pick].width > 0 && m[pick].height > 0)
    found = {m[pick].x, m[pick].y, m[pick].width, m[pick].height};
  XRRFreeMonitors(m);
  return found;
}

void dress_window(const char *title, const char *wm_class, const window_icon &icon, const box &at,
                  bool full)
{
  in_window = !full;
  if (!have_x())
    return;
  // The library names the window again whenever it resets it; these are the names it uses.
  xwin_set_window_name(wm_class, wm_class);
  set_window_title(title);

  x_lock lock;
  Display *d = _xwin.display;
  Window w = _xwin.wm_window;
  XClassHint hint;
  hint.res_name = _xwin.application_name;
  hint.res_class = _xwin.application_class;
  XSetClassHint(d, w, &hint);

  const unsigned char *utf8 = reinterpret_cast<const unsigned char *>(title);
  XChangeProperty(d, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace, utf8,
                  static_cast<int>(std::char_traits<char>::length(title)));
  if (!icon.empty())
    XChangeProperty(d, w, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(icon.data()),
                    static_cast<int>(icon.size()));
  if (full) {
    // Set before the window is mapped, so that it comes up full screen.
    Atom state = atom("_NET_WM_STATE_FULLSCREEN");
    XChangeProperty(d, w, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&state), 1);
  }
  // Without a window manager the window stays where it is put; with one, this tells it which
  // monitor is meant.
  XMoveWindow(d, w, at.x, at.y);
  XFlush(d);
}

void ask_full_screen()
{
  if (!have_x())
    return;
  x_lock lock;
  ask_state(_xwin.wm_window, "_NET_WM_STATE_FULLSCREEN");
  XSync(_xwin.display, False);
}

void take_input()
{
  if (have_x())
    _xwin_handle_input();
}

void push_to_display()
{
  if (have_x())
    _xwin_flush_buffers();
}

void pass_x_errors()
{
  if (have_x())
    XSetErrorHandler(pass_x_error);
}
