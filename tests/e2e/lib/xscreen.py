"""What the X server knows of the game's screen and window, read from outside the game.

The game's windows are found by its process: the X-Resource extension names the process of every
local client, and every window a client makes has an id in that client's range. Then: a window's
place and size, WM_CLASS, WM_NAME, _NET_WM_ICON, what it asked of a window manager, whether
anyone holds a grab; the RandR monitors and the mode the monitor is in.
"""

import os
import re
import subprocess
import time

from Xlib import X, Xatom, error
from Xlib.protocol import event, request
from Xlib.ext import res


# -- the screen ----------------------------------------------------------------------------------
def monitors(display):
    """The RandR monitors, [(name, width, height, x, y)], as `xrandr --listmonitors` shows them."""
    out = subprocess.run(["xrandr", "--listmonitors"], env=dict(os.environ, DISPLAY=display),
                         check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines()[1:]:
        m = re.match(r"\s*\d+: [+*]*(\S+) (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", line)
        if m:
            found.append((m.group(1), *map(int, m.groups()[1:])))
    return found


def modes(display):
    """The monitor's mode as each extension sees it: {"randr": (w, h), "vidmode": (w, h)};
    "randr" is the current mode of the first connected output (`xrandr`), "vidmode" the
    XFree86-VidMode extension's current mode line (`xvidtune -show`), None without it."""
    env = dict(os.environ, DISPLAY=display)
    query = subprocess.run(["xrandr", "--current"], env=env, check=True, capture_output=True,
                           text=True).stdout
    randr = None
    connected = False
    for line in query.splitlines():
        if not line.startswith(" "):
            connected = " connected" in line
        elif connected and "*" in line:
            w, h = line.split()[0].split("x")
            randr = (int(w), int(h))
            break
    vid = subprocess.run(["xvidtune", "-show"], env=env, capture_output=True, text=True)
    vidmode = None
    if vid.returncode == 0:
        # "1920x1080"   148.50   1920 2008 2052 2200   1080 1084 1089 1125 +hsync +vsync
        fields = vid.stdout.split()
        if len(fields) >= 10:
            vidmode = (int(fields[2]), int(fields[6]))
    return {"randr": randr, "vidmode": vidmode}


# -- the game's windows --------------------------------------------------------------------------
def client_windows(d, pid):
    """The top-level windows made by the X client that is process pid."""
    def owner(w):
        # The process of the client that made w: the server is asked about w's own id.
        try:
            ids = d.res_query_client_ids([{"client": w.id, "mask": res.LocalClientPIDMask}])
        except error.XError:
            return None  # gone since the tree was read
        return [p for i in ids.ids for p in i.value]
    return [w for w in d.screen().root.query_tree().children if owner(w) == [pid]]


def game_window(d, pid, timeout=20):
    """The window that shows the game: the biggest viewable top-level window of process pid
    (the library also makes a small one that is never shown). None if none comes in time."""
    deadline = time.time() + timeout
    while True:
        shown = [w for w in client_windows(d, pid) if w.get_attributes().map_state == X.IsViewable]
        if shown:
            return max(shown, key=lambda w: w.get_geometry().width * w.get_geometry().height)
        if time.time() > deadline:
            return None
        time.sleep(0.1)


def rect(w):
    """Where the window is on the screen, (x, y, width, height), its border left out."""
    g = w.get_geometry()
    t = w.translate_coords(g.root, 0, 0)  # the root's origin, seen from the window
    return (-t.x, -t.y, g.width, g.height)


def wm_class(w):
    """WM_CLASS as (instance, class), or None."""
    return w.get_wm_class()


def text_property(w, name):
    """A text property (WM_NAME, _NET_WM_NAME) as a str, or None."""
    d = w.display
    p = w.get_full_property(d.get_atom(name), X.AnyPropertyType)
    if p is None:
        return None
    v = p.value
    return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)


def icons(w):
    """_NET_WM_ICON as {(width, height): [ARGB, ...]}; raises on a malformed list."""
    d = w.display
    p = w.get_full_property(d.get_atom("_NET_WM_ICON"), Xatom.CARDINAL)
    if p is None:
        return {}
    v = list(p.value)
    out = {}
    i = 0
    while i < len(v):
        if i + 2 > len(v):
            raise AssertionError("_NET_WM_ICON ends inside an icon's size at %d" % i)
        iw, ih = v[i], v[i + 1]
        if iw == 0 or ih == 0 or i + 2 + iw * ih > len(v):
            raise AssertionError("_NET_WM_ICON: an icon of %d x %d at %d, %d values left"
                                 % (iw, ih, i, len(v) - i - 2))
        out[(iw, ih)] = v[i + 2:i + 2 + iw * ih]
        i += 2 + iw * ih
    return out


def atom_list(w, name):
    """An ATOM-list property as names, [] if absent."""
    d = w.display
    p = w.get_full_property(d.get_atom(name), X.AnyPropertyType)
    if p is None:
        return []
    return [request.GetAtomName(display=d, atom=a).name for a in p.value]


def grabs(d):
    """The grabs someone else holds: a subset of {"keyboard", "pointer"}. Tried by grabbing
    each for an instant and letting go."""
    root = d.screen().root
    held = set()
    if root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime) == X.AlreadyGrabbed:
        held.add("keyboard")
    else:
        d.ungrab_keyboard(X.CurrentTime)
    if root.grab_pointer(False, 0, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                         X.CurrentTime) == X.AlreadyGrabbed:
        held.add("pointer")
    else:
        d.ungrab_pointer(X.CurrentTime)
    d.sync()
    return held


class RootWatch:
    """Listens, from before the game starts, to what clients send to the root window: how a
    client asks a window manager to change its window's state (EWMH _NET_WM_STATE messages).
    Without a window manager nobody acts on them, but they can be seen."""

    def __init__(self, display_name):
        from Xlib import display
        self.d = display.Display(display_name)
        self.d.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        self.state_atom = self.d.intern_atom("_NET_WM_STATE")
        self.asked = []  # (window id, action, [state names])

    def drain(self):
        while self.d.pending_events():
            e = self.d.next_event()
            if e.type == X.ClientMessage and e.client_type == self.state_atom:
                action, a, b = e.data[1][:3]
                names = [self.d.get_atom_name(x) for x in (a, b) if x]
                self.asked.append((e.window.id, action, names))

    def asked_state(self, window, state):
        """Whether a message asked to add (1) or toggle (2) state on window."""
        self.drain()
        return any(wid == window.id and action in (1, 2) and state in names
                   for wid, action, names in self.asked)

    def close(self):
        self.d.close()


def asks_fullscreen(watch, w):
    """Whether the window asks for full screen, by its _NET_WM_STATE before it is mapped or by
    a message to the root window after."""
    return ("_NET_WM_STATE_FULLSCREEN" in atom_list(w, "_NET_WM_STATE")
            or watch.asked_state(w, "_NET_WM_STATE_FULLSCREEN"))


def ask_to_close(d, w):
    """Asks window w to close, as a window manager's close button does (WM_DELETE_WINDOW)."""
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    msg = event.ClientMessage(window=w, client_type=protocols,
                              data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(msg, event_mask=X.NoEventMask)
    d.sync()
