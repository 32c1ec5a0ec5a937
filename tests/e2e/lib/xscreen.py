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

from Xlib import X, Xatom, Xutil, error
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
def owner(d, wid):
    """The processes of the client that made the window (or any resource) wid: the server is
    asked about wid itself. [] for none known (a resource of the server's own, or gone)."""
    if wid in (0, 1):  # no window, or the pointer's
        return []
    try:
        ids = d.res_query_client_ids([{"client": wid, "mask": res.LocalClientPIDMask}])
    except error.XError:
        return []  # gone since it was named
    return [p for i in ids.ids for p in i.value]


def client_windows(d, pid):
    """The top-level windows made by the X client that is process pid: children of the root,
    or of the frame a window manager put one in."""
    found = []

    def walk(w):
        try:
            children = w.query_tree().children
        except error.XError:
            return  # gone since its parent was read
        for c in children:
            if owner(d, c.id) == [pid]:
                found.append(c)
            else:
                walk(c)
    walk(d.screen().root)
    return found


def game_window(d, pid, timeout=20):
    """The window that shows the game: the biggest viewable top-level window of process pid
    (the library also makes a small one that is never shown). None if none comes in time."""
    deadline = time.time() + timeout
    while True:
        shown = [w for w in client_windows(d, pid) if _viewable(w)]
        if shown:
            return max(shown, key=lambda w: w.get_geometry().width * w.get_geometry().height)
        if time.time() > deadline:
            return None
        time.sleep(0.1)


def _viewable(w):
    try:
        return w.get_attributes().map_state == X.IsViewable
    except error.XError:
        return False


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


def cardinals(w, name):
    """A CARDINAL property as a list of numbers, or None if absent."""
    p = w.get_full_property(w.display.get_atom(name), X.AnyPropertyType)
    return None if p is None else [int(v) for v in p.value]


def frame(w):
    """The window a manager put w in and placed on the screen (the child of the root that holds
    it), or w itself without a manager."""
    while True:
        tree = w.query_tree()
        if tree.parent.id == tree.root.id:
            return w
        w = tree.parent


def focused(d):
    """The id of the window that has the keyboard focus (0 for none, 1 for the pointer's)."""
    f = d.get_input_focus().focus
    return f if isinstance(f, int) else f.id


def _to_root(d, w, name, data):
    """A client message about window w to the root window, as a pager or a program sends the
    window manager its wishes (the desktop standard's way)."""
    msg = event.ClientMessage(window=w, client_type=d.intern_atom(name),
                              data=(32, (list(data) + [0] * 5)[:5]))
    d.screen().root.send_event(msg, event_mask=X.SubstructureRedirectMask
                               | X.SubstructureNotifyMask)
    d.sync()


FROM_PAGER = 2  # the source of a request: a pager, which managers obey without a second look


def ask_state(d, w, action, state):
    """Asks the manager to remove (0), add (1) or toggle (2) a state of window w
    (_NET_WM_STATE_FULLSCREEN, say)."""
    _to_root(d, w, "_NET_WM_STATE", [action, d.intern_atom(state), 0, FROM_PAGER])


def activate(d, w):
    """Asks the manager to give window w the focus and raise it (_NET_ACTIVE_WINDOW)."""
    _to_root(d, w, "_NET_ACTIVE_WINDOW", [FROM_PAGER, X.CurrentTime, 0])


def move_resize(d, w, x=None, y=None, width=None, height=None):
    """Asks the manager to move or resize window w (_NET_MOVERESIZE_WINDOW); what is None stays.
    width and height are the window's own, its frame left out."""
    flags = 0
    for bit, v in ((8, x), (9, y), (10, width), (11, height)):
        if v is not None:
            flags |= 1 << bit
    _to_root(d, w, "_NET_MOVERESIZE_WINDOW",
             [flags | FROM_PAGER << 12, x or 0, y or 0, width or 0, height or 0])


def plain_window(d, x, y, width, height, title):
    """A plain window of the caller's own, asked to stand at (x, y), mapped; it comes up with
    the focus as any new window does."""
    screen = d.screen()
    w = screen.root.create_window(x, y, width, height, 0, screen.root_depth,
                                  background_pixel=screen.white_pixel,
                                  event_mask=X.StructureNotifyMask | X.FocusChangeMask)
    w.set_wm_name(title)
    w.set_wm_class(title, title)
    w.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=x, y=y, width=width,
                          height=height)
    w.set_wm_hints(flags=Xutil.InputHint, input=1)
    w.map()
    d.sync()
    return w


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
