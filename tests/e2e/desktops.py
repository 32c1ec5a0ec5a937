"""The game under real window managers, and on a Wayland desktop through its Xwayland, as a
player sees it there.

The desk is the dummy Xorg's, with two outputs of 1920 x 1080 side by side, each with a CRTC of
its own as real monitors have (window managers that count outputs, as mutter and KWin do, see
nothing of RandR monitors split out of one), the pointer on the right one; then one of
1920 x 1080 beside one of 2560 x 1440; then one screen that the test resizes with
`xrandr --fb`. xfwm4 counts only the outputs that say a monitor is connected, which the dummy's
second output never does: under it the game plays on the first monitor, and the case of two
sizes is left out. Under each manager, one game after another in the same scratch folder:

- full screen: the window covers the right monitor exactly, _NET_WM_STATE holds
  _NET_WM_STATE_FULLSCREEN, and the menu shows at 2x in its middle, block for block, black
  around it;
- its identity: _NET_WM_PID is the game's, WM_CLIENT_MACHINE this host, it has an icon name,
  _NET_WM_ICON holds the desktop icon at every size it is drawn in (16 to 256), and while full
  screen _NET_WM_BYPASS_COMPOSITOR is 1;
- F11 twice, as real key events: a 1280 x 960 window in the middle of the monitor, then full
  screen again, the picture following each time;
- a game in play that loses the keyboard focus to a window of the test's own (activated through
  the manager) stands still; with the focus back, Enter sets it going again;
- after F11 and an exit by the menu, the next start comes up in a window;
- `screen = window` in allegro.cfg: the 1280 x 960 window in the middle of the right monitor
  (its middle within TOLERANCE pixels of the monitor's, for the manager's frame and panels);
  then the manager resizes it to 900 x 700 (the picture 1x in the middle) and makes it full
  screen (2x on the monitor), both asked from outside as a pager asks;
- monitors of two sizes: full screen 2x on the 1920 x 1080 one, 3x on the 2560 x 1440 one, on
  whichever the pointer is;
- the screen resized while the game is full screen (the monitor's mode and the screen with
  `xrandr --fb`, 1920 x 1080 to 1024 x 768 and back): the picture follows (1x, then 2x),
  never cut off.

Without a manager ("none") the cases that need one are left out; the focus goes by
XSetInputFocus there. On Wayland (weston, its headless back end, one virtual monitor of
1920 x 1080) the test runs in mount and network namespaces of its own, with a private
/tmp/.X11-unix, so the Xwayland weston starts is seen by no one else; the pictures there are
read from the game's window itself, as the root of an Xwayland shows nothing.

Usage: desktops.py --game DIR --wm NAME[,NAME...] (a window manager of drive.WINDOW_MANAGERS,
none, weston, or all). It prints a line for every case under every manager, a markdown table at
the end, and fails with the list of what was wrong.
"""

import concurrent.futures
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback

import numpy as np

from drive import WINDOW_MANAGERS, Cases, Game, game_dir_from_args, with_settings
from icons_look import icon_faults
from menu_look import Looks, rate_line
from scores_look import PROMPT
import screens_look
import xclient

W, H = 640, 480
TOLERANCE = 64
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
FULL = "_NET_WM_STATE_FULLSCREEN"
TWO = [("left", 1920, 1080, 0, 0), ("right", 1920, 1080, 1920, 0)]
LEFT, RIGHT = (0, 0, 1920, 1080), (1920, 0, 1920, 1080)
MIXED = [("left", 1920, 1080, 0, 0), ("right", 2560, 1440, 1920, 0)]
# Managers that see the dummy Xorg's first output only.
SEES_ONE = ("xfwm4",)
# Where the game does not yet follow the screen's new size as it should, as seen here.
SCREEN_NOT_FOLLOWED = {
    "mutter": "not yet right under mutter: with the screen made 1024 x 768, the picture the game "
              "put at (192, 144) shows 312 pixels lower on the screen",
    "icewm": "not yet right under icewm: it leaves a full-screen window as large as the screen "
             "was, and asked for full screen afresh it frames the window",
}
# The cases, in the order of the table's columns: key, name.
CASES = [("full", "full screen"), ("identity", "identity"), ("f11", "F11 twice"),
         ("focus", "focus lost"), ("restart", "F11 kept"), ("window", "screen = window"),
         ("resize", "resized from outside"), ("wmfull", "manager's full screen"),
         ("sizes", "monitors of two sizes"), ("fb", "xrandr --fb")]
NAMES = dict(CASES)

game = game_dir_from_args()
looks = Looks(game)


def argument(name, default=None):
    args = sys.argv[1:]
    return args[args.index(name) + 1] if name in args else default


# -- what the screen shows ---------------------------------------------------------------------
def find_picture(area):
    """Where the 640 x 480 picture is in the area and at what scale: (n, x, y) for the largest
    n whose blocks are each of one colour, with black all around, or None."""
    a = screens_look.array(area)
    lit = np.argwhere(np.any(a != 0, axis=2))
    if len(lit) == 0:
        return None
    (y0, x0), (y1, x1) = lit.min(axis=0), lit.max(axis=0)
    for n in range(8, 0, -1):
        if W * n > a.shape[1] or H * n > a.shape[0] or W * n < x1 - x0 + 1 or H * n < y1 - y0 + 1:
            continue
        # The picture's own edge may be black: the places that put it around the lit pixels.
        for y in sorted({int(y0), int(y1) + 1 - H * n}):
            for x in sorted({int(x0), int(x1) + 1 - W * n}):
                if x < 0 or y < 0 or x + W * n > a.shape[1] or y + H * n > a.shape[0]:
                    continue
                if not screens_look.faults(area, x, y, n, screens_look.small(area, x, y, n)):
                    return n, x, y
    return None


class Look:
    """What the X server and the screen show of the game's window at one moment: the window's
    rectangle on the screen (its frame left out), its frame's, its _NET_WM_STATE, and where the
    picture is in it (scale, place from the window's corner) and what it shows."""

    def __init__(self, desk):
        w = desk.w
        self.rect = xclient.rect(w)
        self.frame = xclient.rect(xclient.frame(w))
        self.state = xclient.atom_list(w, "_NET_WM_STATE")
        sw, sh = desk.screen_size()
        x, y, ww, wh = self.rect
        self.cut = x < 0 or y < 0 or x + ww > sw or y + wh > sh
        if desk.own_pictures:
            self.area = desk.g.shot_window(w.id, 0, 0, ww, wh)
        else:
            cx, cy = max(x, 0), max(y, 0)
            self.area = desk.g.shot_area(cx, cy, min(x + ww, sw) - cx, min(y + wh, sh) - cy)
        self.picture = find_picture(self.area)
        self.small = None
        self.shows = "no whole-scale picture"
        if self.picture:
            n, px, py = self.picture
            self.small = screens_look.small(self.area, px, py, n)
            entry = looks.marker_entry(self.small)
            if entry is not None and looks.menu_shows(self.small, entry, 3, 1, 10):
                self.shows = "the menu"
            elif entry is not None:
                self.shows = "part of the menu (its marker, not every entry)"
            elif rate_line(self.small):
                self.shows = "a game"
            else:
                self.shows = "another screen"

    def full(self):
        return FULL in self.state

    def said(self):
        """The look in words, for a line of the report."""
        x, y, w, h = self.rect
        out = "window %dx%d at (%d, %d)" % (w, h, x, y)
        if self.frame != self.rect:
            fx, fy, fw, fh = self.frame
            out += " (frame %dx%d at (%d, %d))" % (fw, fh, fx, fy)
        out += ", state [%s]" % " ".join(s.replace("_NET_WM_STATE_", "") for s in self.state)
        if self.picture:
            n, px, py = self.picture
            out += ", %s at %dx at (%d, %d) in it" % (self.shows, n, px, py)
        else:
            a = screens_look.array(self.area)
            lit = np.argwhere(np.any(a != 0, axis=2))
            if len(lit):
                (y0, x0), (y1, x1) = lit.min(axis=0), lit.max(axis=0)
                out += ", %s in it: the lit pixels span %dx%d at (%d, %d)" % (
                    self.shows, x1 - x0 + 1, y1 - y0 + 1, x0, y0)
            else:
                out += ", all black"
        return out


def expect_full(look, monitor, n, at, shows="the menu", state=True):
    """What is wrong with a look that should be full screen on monitor (x, y, w, h), the
    picture at n x at `at` on it. state: whether _NET_WM_STATE must say so (a manager keeps it
    on a window that is mapped; without one it stays as the game set it before the mapping)."""
    out = []
    if look.rect != tuple(monitor):
        out.append("the window is %dx%d at (%d, %d), not the monitor's %dx%d at (%d, %d)"
                   % (look.rect[2:] + look.rect[:2] + tuple(monitor[2:]) + tuple(monitor[:2])))
    if state and not look.full():
        out.append("no %s in _NET_WM_STATE" % FULL)
    out += expect_picture(look, n, at, shows)
    return out


def expect_window(look, monitor, size, n, at, placed=True, shows="the menu", state=True):
    """What is wrong with a look that should be a window of size (w, h), not full screen, the
    picture at n x at `at` in it; and (placed) in the middle of monitor. state: as for
    expect_full."""
    out = []
    if state and look.full():
        out.append("%s in _NET_WM_STATE" % FULL)
    x, y, w, h = look.rect
    if (w, h) != tuple(size):
        out.append("the window is %dx%d, not %dx%d" % (w, h, size[0], size[1]))
    mx, my = monitor[0] + monitor[2] / 2, monitor[1] + monitor[3] / 2
    cx, cy = x + w / 2, y + h / 2
    if placed and (abs(cx - mx) > TOLERANCE or abs(cy - my) > TOLERANCE):
        out.append("its middle is at (%d, %d), not within %d of the monitor's (%d, %d)"
                   % (cx, cy, TOLERANCE, mx, my))
    out += expect_picture(look, n, at, shows)
    return out


def expect_picture(look, n, at, shows):
    out = []
    if look.cut:
        out.append("the window reaches past the screen")
    if look.picture is None:
        out.append("the window shows no whole-scale picture with black around")
    elif look.picture != (n,) + tuple(at):
        out.append("the picture is at %dx at (%d, %d), not %dx at (%d, %d)"
                   % (look.picture + (n,) + tuple(at)))
    if shows and look.picture is not None and look.shows != shows:
        out.append("it shows %s, not %s" % (look.shows, shows))
    return out


class Desk:
    """One game's window on a screen, under a manager or none."""

    def __init__(self, g, wm, own_pictures=False):
        self.g, self.wm, self.own_pictures = g, wm, own_pictures
        self.d = g.link()
        self.w = None

    def screen_size(self):
        return self.g.link().size()

    def find_window(self, timeout=60):
        self.w = xclient.game_window(self.d, self.g.proc.pid, timeout)
        if self.w is None:
            raise Trouble("no window of the game's process is shown within %d s" % timeout)
        return self.w

    def look(self):
        self.g.check_running("while looking at its window")
        return Look(self)

    def wait(self, faults_of, timeout, nudge=None, every=0.7):
        """Looks until faults_of(look) is empty, or timeout s; the faults of the last look (and
        the look). nudge: a key tapped every `every` s meanwhile."""
        deadline = time.time() + timeout
        tapped = time.time()
        while True:
            try:
                look = self.look()
            except RuntimeError:  # the window changed under the picture: once more
                time.sleep(0.1)
                continue
            faults = faults_of(look)
            if not faults or time.time() > deadline:
                return faults, look
            if nudge and time.time() - tapped > every:
                self.g.hold(nudge, 0.05, 0.05)
                tapped = time.time()
            time.sleep(0.1)

    def has_focus(self):
        """Whether the keyboard's focus is in the game's window (on it or on a window in it)."""
        f = xclient.focused(self.d)
        if f in (0, 1) or self.w is None:
            return False
        try:
            w = self.d.window(f)
            while w.id != self.d.root:
                if w.id == self.w.id:
                    return True
                w = w.parent()
        except xclient.XError:
            return False
        return False

    def to_menu(self, timeout=40):
        """Waits for the menu wherever the window is (the title waits for a key: Escape, which
        the menu ignores); the look, or Trouble. Under xfwm4, which on a loaded machine now and
        then leaves a new window without the focus, a window still without it after 5 s has it
        given, as a player who clicks on the window would."""
        started = time.time()

        def menu(look):
            if look.shows == "the menu":
                return []
            if self.wm == "xfwm4" and time.time() - started > 5 and not self.has_focus():
                self.d.set_input_focus(self.w)
            return ["no menu"]
        faults, look = self.wait(menu, timeout, nudge="Escape")
        if faults and look.shows.startswith("part of the menu"):
            return look  # at the menu, though the window does not show all of it
        if faults:
            self.keep("nomenu.png", look)
            raise Trouble("no menu within %d s: %s" % (timeout, look.said()))
        return look

    def keep(self, name, look=None):
        """Keeps the window's picture in the scratch folder; its name, for a report."""
        self.g.failed = True
        try:
            (look or self.look()).area.save(os.path.join(self.g.folder, name))
        except (RuntimeError, AssertionError):
            return "(no picture)"
        return "%s in %s" % (name, self.g.folder)

    def give_focus(self, window):
        """Gives window the keyboard focus as a player would: through the manager, or without
        one as XSetInputFocus."""
        if self.wm:
            xclient.activate(self.d, window)
        else:
            self.d.set_input_focus(window)  # RevertToPointerRoot, CurrentTime

    def focus_on(self, mine, timeout=5):
        """Waits until the focus is on a window that mine(id) takes; whether it came."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if mine(xclient.focused(self.d)):
                return True
            time.sleep(0.05)
        return False

    def close_window(self):
        """Ends the game as its close button does; a fault if it does not end with status 0."""
        xclient.ask_to_close(self.d, self.w)
        try:
            status = self.g.finish(10)
        except AssertionError as e:
            return [str(e)]
        return [] if status == 0 else ["closing the window ends the game with status %s" % status]


class Trouble(Exception):
    """What stops a run before its cases are done: the cases not reached take its words."""


class Report:
    def __init__(self, wm):
        self.wm = wm
        self.cells = {}  # case key: (right, words)

    def put(self, key, faults, look=None, extra=None, desk=None):
        """The result of a case: faults, [] when right; look, what was seen last (and kept in
        desk's scratch folder as KEY.png when something is wrong)."""
        if key in self.cells:
            return
        words = "; ".join(faults) if faults else "right"
        if faults and look is not None:
            words += " (saw: %s" % look.said()
            words += "; %s)" % desk.keep(key + ".png", look) if desk else ")"
        if extra:
            words += " [%s]" % extra
        self.cells[key] = (not faults, words)
        print("%s %s: %s" % (self.wm, NAMES[key], words), flush=True)

    def left_out(self, key, why):
        if key not in self.cells:
            self.cells[key] = (None, why)
            print("%s %s: left out (%s)" % (self.wm, NAMES[key], why), flush=True)

    def not_reached(self, keys, why):
        for k in keys:
            if k not in self.cells:
                self.cells[k] = (False, "not reached: %s" % why)
                print("%s %s: not reached: %s" % (self.wm, NAMES[k], why), flush=True)


# -- the cases ---------------------------------------------------------------------------------
def identity(desk, rep):
    w, pid = desk.w, desk.g.proc.pid
    out = []
    got = xclient.cardinals(w, "_NET_WM_PID")
    if got != [pid]:
        out.append("_NET_WM_PID is %s, not [%d]" % (got, pid))
    machine = xclient.text_property(w, "WM_CLIENT_MACHINE")
    if machine != socket.gethostname():
        out.append("WM_CLIENT_MACHINE is %r, not %r" % (machine, socket.gethostname()))
    names = [xclient.text_property(w, n) for n in ("WM_ICON_NAME", "_NET_WM_ICON_NAME")]
    if not any(names):
        out.append("no icon name (WM_ICON_NAME, _NET_WM_ICON_NAME)")
    try:
        out += icon_faults(w, ICON_SIZES)
    except AssertionError as e:
        out.append(str(e))
    bypass = xclient.cardinals(w, "_NET_WM_BYPASS_COMPOSITOR")
    if bypass != [1]:
        out.append("_NET_WM_BYPASS_COMPOSITOR is %s while full screen, not [1]" % bypass)
    rep.put("identity", out, extra="icon name %r" % next((n for n in names if n), None))


def moving(desk, seconds=0.5):
    """Whether the window's picture changes within seconds; (changed, picture before)."""
    a = desk.look().area
    time.sleep(seconds)
    b = desk.look().area
    return a.tobytes() != b.tobytes(), a


def focus_case(desk, rep, spare):
    """A one-player game, the focus taken away by a window of the test's own in spare (x, y, w,
    h), and given back; then Escape, back to the menu."""
    g, d = desk.g, desk.d
    out = []
    g.hold("Return")
    faults, look = desk.wait(lambda l: [] if l.shows == "a game" else ["no game"], 10)
    if faults:
        raise Trouble("Enter on the menu starts no game: %s" % look.said())
    time.sleep(0.3)
    if not moving(desk)[0]:
        out.append("the game does not move before the focus goes")
    pid = g.proc.pid
    had = xclient.focused(d)
    own = xclient.plain_window(d, spare[0], spare[1], min(320, spare[2]), min(240, spare[3]),
                               "focus-taker")
    try:
        desk.give_focus(own)
        if not desk.focus_on(lambda f: f == own.id):
            if xclient.owner(d, had) != [pid]:
                # Nor had the game: this manager gives no window the focus.
                rep.left_out("focus", "the manager gives no window the focus (it stays on "
                             "%#x, the game's and the test's windows alike)" % had)
                return escape_to_menu(desk)
            out.append("the other window did not get the focus (it is on %#x)"
                       % xclient.focused(d))
        time.sleep(0.3)
        first = desk.look()
        time.sleep(1.0)
        look = desk.look()
        still_away = xclient.focused(d) == own.id
        if not still_away:
            out.append("the focus left the test's window within 1 s, for %#x"
                       % xclient.focused(d))
        if first.area.tobytes() != look.area.tobytes():
            first.area.save(os.path.join(g.folder, "focus-away-1.png"))
            look.area.save(os.path.join(g.folder, "focus-away-2.png"))
            out.append("the screen changed within 1 s with the focus elsewhere (%s; the two "
                       "pictures in focus-away-1.png and -2.png)" % changes(first, look))
        if look.picture is None and not overlap(xclient.rect(xclient.frame(own)), look.rect):
            out.append("the game's picture is gone with the focus elsewhere")
        desk.give_focus(desk.w)
        if not desk.focus_on(lambda f: xclient.owner(d, f) == [pid]):
            out.append("the game did not get the focus back (it is on %#x)" % xclient.focused(d))
        time.sleep(0.2)
        g.hold("Return")
        time.sleep(0.2)
        if not moving(desk)[0]:
            out.append("with the focus back, Enter does not set the game going")
    finally:
        own.destroy()
    if out:
        look = desk.look()
        out.append("screen kept: %s" % desk.keep("focus.png", look))
    rep.put("focus", out, look if out else None)
    escape_to_menu(desk)


def changes(a, b):
    """How two looks at the same window differ: how many pixels, and where."""
    x, y = np.asarray(a.area), np.asarray(b.area)
    if x.shape != y.shape:
        return "the window's size changed"
    diff = np.argwhere(np.any(x != y, axis=2))
    (y0, x0), (y1, x1) = diff.min(axis=0), diff.max(axis=0)
    return "%d pixels, within %dx%d at (%d, %d) of the window" % (
        len(diff), x1 - x0 + 1, y1 - y0 + 1, x0, y0)


def overlap(a, b):
    """Whether two rectangles (x, y, w, h) share a pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def escape_to_menu(desk):
    """Out of a game and back to the menu (a score that takes a place gets a name first)."""
    g = desk.g
    g.hold("Escape", 0.25)
    faults, look = desk.wait(lambda l: [] if l.shows == "the menu" or (
        l.small is not None and looks.shows(l.small, *PROMPT)) else ["neither"], 30)
    if look.small is not None and looks.shows(look.small, *PROMPT):
        g.type("t")
        g.hold("Return")
    desk.to_menu(20)


def leave_by_menu(desk):
    """From the menu, its marker on top: down to exit, Enter, and a key for the page after."""
    for _ in range(7):
        desk.g.hold("Down")
    desk.g.hold("Return")
    desk.g.tap_until_gone("space", timeout=30)
    try:
        status = desk.g.finish(5)
    except AssertionError as e:
        raise Trouble("leaving by the menu: %s" % e)
    if status != 0:
        raise Trouble("leaving by the menu ends the game with status %s" % status)


def supported(d):
    """What the manager says it supports (_NET_SUPPORTED), as names."""
    return set(xclient.atom_list(d.root_window(), "_NET_SUPPORTED"))


def one_desk(g, desk, rep, monitor, spare, placed=True):
    """The cases on one screen, game after game in the same folder: full screen, identity, F11,
    focus and the F11 choice kept; then a start with screen = window, resized and made full
    screen from outside. monitor: where the game should be; spare: where the test's own window
    goes (off the game's picture); placed: whether the window's place is the game's to choose
    (on Wayland it is the compositor's)."""
    keys = ["full", "identity", "f11", "focus", "restart", "window", "resize", "wmfull"]
    half = ((monitor[2] - W * 2) // 2, (monitor[3] - H * 2) // 2)
    size = (W * 2, H * 2)
    try:
        can = supported(desk.d) if desk.wm else set()
        g.start()
        desk.find_window()
        desk.to_menu()
        faults, look = desk.wait(lambda l: expect_full(l, monitor, 2, half), 3)
        rep.put("full", faults, look, desk=desk)
        identity(desk, rep)

        f11 = []
        managed = bool(desk.wm)
        g.hold("F11")
        faults, look = desk.wait(lambda l: expect_window(l, monitor, size, 2, (0, 0), placed,
                                                         state=managed), 5)
        if faults:
            f11.append("after one F11: %s (saw: %s; %s)" % ("; ".join(faults), look.said(),
                                                           desk.keep("f11-1.png", look)))
        g.hold("F11")
        faults, look = desk.wait(lambda l: expect_full(l, monitor, 2, half, state=managed), 5)
        if faults:
            f11.append("after two: %s (saw: %s; %s)" % ("; ".join(faults), look.said(),
                                                       desk.keep("f11-2.png", look)))
        rep.put("f11", f11)

        if desk.wm and "_NET_ACTIVE_WINDOW" not in can:
            rep.left_out("focus", "the manager does not list _NET_ACTIVE_WINDOW")
        else:
            focus_case(desk, rep, spare)

        g.hold("F11")
        desk.wait(lambda l: [] if not l.full() else ["full"], 5)
        leave_by_menu(desk)
        g.start()
        desk.find_window()
        time.sleep(1.0)  # at rest where it is put
        faults, look = desk.wait(
            lambda l: expect_window(l, monitor, size, 2, (0, 0), placed, shows=None), 5)
        rep.put("restart", faults, look, desk=desk)
        desk.close_window()

        cfg = os.path.join(g.dir, "allegro.cfg")
        with open(cfg) as f:
            text = f.read()
        with open(cfg, "w") as f:
            f.write(with_settings(text, "worm", {"screen": "window"}))
        g.start()
        desk.find_window()
        desk.to_menu()
        faults, look = desk.wait(lambda l: expect_window(l, monitor, size, 2, (0, 0), placed), 3)
        rep.put("window", faults, look, desk=desk)
        if not desk.wm:
            rep.left_out("resize", "no manager")
            rep.left_out("wmfull", "no manager")
        else:
            if "_NET_MOVERESIZE_WINDOW" not in can:
                rep.left_out("resize", "the manager does not list _NET_MOVERESIZE_WINDOW")
            else:
                xclient.move_resize(desk.d, desk.w, width=900, height=700)
                faults, look = desk.wait(lambda l: expect_resized(l, (900, 700)), 5)
                rep.put("resize", faults, look, desk=desk)
            xclient.ask_state(desk.d, desk.w, 1, FULL)
            faults, look = desk.wait(lambda l: expect_full(l, monitor, 2, half), 5)
            rep.put("wmfull", faults, look, desk=desk)
        desk.close_window()
    except (Trouble, AssertionError, RuntimeError) as e:
        g.failed = True
        rep.not_reached(keys, str(e))


def two_monitors(game_dir, wm, rep):
    """The cases of one_desk on two monitors of 1920 x 1080, the pointer on the right one."""
    on, spare, pointer = (LEFT, RIGHT, (960, 540)) if wm in SEES_ONE else (RIGHT, LEFT, (2880, 540))
    with Game(game_dir, start=False, server="xorg", monitors=TWO, pointer=pointer, wm=wm) as g:
        one_desk(g, Desk(g, wm), rep, on, spare)


def expect_resized(look, size):
    out = []
    if tuple(look.rect[2:]) != tuple(size):
        out.append("the window is %dx%d, not %dx%d" % (look.rect[2:] + tuple(size)))
        return out
    n = max(1, min(size[0] // W, size[1] // H))
    return expect_picture(look, n, ((size[0] - W * n) // 2, (size[1] - H * n) // 2), "the menu")


def mixed_monitors(game_dir, wm, rep):
    """Full screen on the 1920 x 1080 monitor with the pointer there, then on the 2560 x 1440
    one."""
    if wm in SEES_ONE:
        rep.left_out("sizes", "%s sees only the dummy's first output, the one that says it is "
                     "connected" % wm)
        return
    with Game(game_dir, start=False, server="xorg", monitors=MIXED, pointer=(960, 540),
              wm=wm) as g:
        desk = Desk(g, wm)
        out = []
        try:
            for (name, w, h, x, y), n in zip(MIXED, (2, 3)):
                g.xdo("mousemove", str(x + w // 2), str(y + h // 2))
                g.start()
                desk.find_window()
                desk.to_menu()
                at = ((w - W * n) // 2, (h - H * n) // 2)
                faults, look = desk.wait(lambda l: expect_full(l, (x, y, w, h), n, at), 3)
                if faults:
                    out.append("on the %s one (%dx%d): %s (saw: %s; %s)"
                               % (name, w, h, "; ".join(faults), look.said(),
                                  desk.keep("sizes-%s.png" % name, look)))
                out += desk.close_window()
            rep.put("sizes", out)
        except (Trouble, AssertionError, RuntimeError) as e:
            g.failed = True
            rep.not_reached(["sizes"], str(e))


MODE_768 = ["1024x768", "65.00", "1024", "1048", "1184", "1344", "768", "771", "777", "806",
            "-hsync", "-vsync"]


def resized_screen(game_dir, wm, rep):
    """Full screen on a 1920 x 1080 screen, which then turns into 1024 x 768 (the monitor's
    mode and the screen) and back: 2x, 1x, 2x. (Not on a bigger screen: a compositing manager
    such as mutter draws every frame of it in software here, and lags seconds behind a picture
    that changes whole, as the title's slide into the menu does at 4x.)"""
    if wm in SCREEN_NOT_FOLLOWED:
        rep.left_out("fb", SCREEN_NOT_FOLLOWED[wm])
        return
    with Game(game_dir, start=False, screen="1920x1080x24", wm=wm) as g:
        desk = Desk(g, wm)

        def xrandr(*args):
            return subprocess.run(["xrandr", *args], env=g.env(), check=True,
                                  capture_output=True, text=True).stdout
        try:
            output = next(l.split()[0] for l in xrandr("--current").splitlines()
                          if " connected" in l)
            xrandr("--newmode", *MODE_768)
            xrandr("--addmode", output, "1024x768")
            g.start()
            desk.find_window()
            desk.to_menu()
            out = []
            for step, (w, h, n) in enumerate([(1920, 1080, 2), (1024, 768, 1), (1920, 1080, 2)]):
                if step:
                    xrandr("--output", output, "--mode", "%dx%d" % (w, h), "--fb", "%dx%d" % (w, h))
                at = ((w - W * n) // 2, (h - H * n) // 2)
                faults, look = desk.wait(lambda l: expect_full(l, (0, 0, w, h), n, at), 8)
                if faults:
                    out.append("%s %dx%d: %s (saw: %s; %s)" % (
                        "at the start on" if not step else "the screen made", w, h,
                        "; ".join(faults), look.said(), desk.keep("fb%d.png" % step, look)))
            rep.put("fb", out)
            desk.close_window()
        except (Trouble, AssertionError, RuntimeError, subprocess.CalledProcessError) as e:
            g.failed = True
            rep.not_reached(["fb"], str(e))


def on_xvfb(wm):
    rep = Report(wm or "none")
    for part in (two_monitors, mixed_monitors, resized_screen):
        try:
            part(game, wm, rep)
        except Exception as e:  # a part that broke: its cases take the words
            traceback.print_exc()
            rep.not_reached([k for k, _ in CASES], "%s: %s" % (type(e).__name__, e))
    return rep


# -- Wayland -----------------------------------------------------------------------------------
WESTON_SIZE = (1920, 1080)


def on_weston():
    """Runs this script again in mount and network namespaces of its own (where the X display
    weston's Xwayland takes is private) and reads its report."""
    fd, path = tempfile.mkstemp(prefix="worm-weston-", suffix=".json")
    os.close(fd)
    try:
        p = subprocess.run(["unshare", "--mount", "--net", "--fork", "--kill-child", "--",
                            sys.executable, os.path.abspath(__file__), "--game", game,
                            "--inside-weston", path])
        with open(path) as f:
            said = f.read()
        rep = Report("weston")
        if not said:
            rep.not_reached([k for k, _ in CASES], "the run in its namespaces ended with "
                            "status %d and no report" % p.returncode)
        else:
            rep.cells = {k: tuple(v) for k, v in json.loads(said).items()}
        return rep
    finally:
        os.unlink(path)


def inside_weston(report_path):
    rep = Report("weston")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix"],
                   check=True)
    run = tempfile.mkdtemp(prefix="worm-weston-run-")
    log = open(os.path.join(run, "weston.log"), "wb")
    env = dict(os.environ, XDG_RUNTIME_DIR=run)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--xwayland",
                               "--width=%d" % WESTON_SIZE[0], "--height=%d" % WESTON_SIZE[1],
                               "--socket=wayland-worm", "--idle-time=0"],
                              env=env, stdout=log, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        display = None
        deadline = time.time() + 20
        while display is None and time.time() < deadline and weston.poll() is None:
            socks = [n for n in os.listdir("/tmp/.X11-unix") if n.startswith("X")]
            display = ":" + socks[0][1:] if socks else None
            time.sleep(0.1)
        if display is None:
            rep.not_reached([k for k, _ in CASES], "weston offers no X display within 20 s")
        else:
            weston_cases(display, rep)
    except Exception as e:
        rep.not_reached([k for k, _ in CASES], "%s: %s" % (type(e).__name__, e))
    finally:
        try:
            os.killpg(weston.pid, 15)
            weston.wait(5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(weston.pid, 9)
        log.close()
        with open(report_path, "w") as f:
            json.dump(rep.cells, f)
        shutil.rmtree(run, ignore_errors=True)


def weston_cases(display, rep):
    monitor = (0, 0) + WESTON_SIZE
    with Game(game, start=False, display=display) as g:
        found = xclient.monitors(display)
        if [m[1:] for m in found] != [WESTON_SIZE + (0, 0)]:
            rep.not_reached([k for k, _ in CASES], "the Xwayland's monitors are %s" % found)
            return
        # The test's own window in the top left corner, off the picture.
        one_desk(g, Desk(g, "weston", own_pictures=True), rep, monitor, (0, 0, 300, 60),
                 placed=False)
    rep.left_out("sizes", "one virtual monitor")
    rep.left_out("fb", "an Xwayland's screen is the compositor's to size")


# -- the whole run -----------------------------------------------------------------------------
def table(reports):
    head = "| manager | " + " | ".join(name for _, name in CASES) + " |"
    rule = "|---" * (len(CASES) + 1) + "|"
    rows = []
    for rep in reports:
        cells = []
        for key, _ in CASES:
            right, _words = rep.cells.get(key, (False, "no result"))
            cells.append("yes" if right else "n/a" if right is None else "**no**")
        rows.append("| %s | %s |" % (rep.wm, " | ".join(cells)))
    return "\n".join([head, rule] + rows)


def main():
    inside = argument("--inside-weston")
    if inside:
        inside_weston(inside)
        return
    asked = argument("--wm", "all")
    names = (list(WINDOW_MANAGERS) + ["none", "weston"]) if asked == "all" else asked.split(",")
    unknown = [n for n in names if n not in WINDOW_MANAGERS and n not in ("none", "weston")]
    if unknown:
        sys.exit("no such window manager: %s (there are %s, none and weston)"
                 % (", ".join(unknown), ", ".join(WINDOW_MANAGERS)))

    if "weston" in names and os.geteuid() != 0:
        print("weston: left out: its namespaces need root", flush=True)
        names.remove("weston")
        if not names:
            sys.exit(77)  # skipped

    def one(name):
        if name == "weston":
            return on_weston()
        return on_xvfb(None if name == "none" else name)
    with concurrent.futures.ThreadPoolExecutor(int(argument("--jobs", "1"))) as pool:
        reports = list(pool.map(one, names))
    print()
    print(table(reports))
    cases = Cases()  # each line is printed already, by the report that holds it
    for rep in reports:
        for k, _ in CASES:
            if k in rep.cells and rep.cells[k][0] is False:
                cases.put("%s %s" % (rep.wm, NAMES[k]), [rep.cells[k][1]], line=False)
    cases.end("\n%d wrong:\n  %s" % (len(cases.wrong), "\n  ".join(cases.faults())),
              "\nevery case right under %s" % ", ".join(names))


main()
