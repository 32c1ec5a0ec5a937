"""What the measuring scripts in bench/ share: a private Xvfb, a copy of a game directory, the
game or the floor program started in it, key events and screen reads straight through Xlib
(ctypes, no helper processes: a read of a small region takes well under a millisecond), the
screens of the game recognised from its own pictures, the changes of the X server's picture as
its Damage extension reports them, and the CPU time of a process.

The X screen may be bigger than the game's 640 x 480 and the game's picture on it scaled by a
whole number N and centred: reads are asked for in the game's own coordinates and come back at
640 x 480 (the middle pixel of each N x N block). Which N a game really shows is found from its
picture (Screen.seen), so a game that leaves its picture unscaled is measured all the same.

Everything started here is killed when the script dies (PR_SET_PDEATHSIG) and stopped in
Rig.close() otherwise, stopped processes included.
"""

import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import sys
import time

from PIL import Image

# The end-to-end driver's helpers: how Xvfb is started and stopped and how the game's font is
# looked up.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e",
                                "lib"))
from drive import start_xvfb, stop_process  # noqa: E402
from menu_look import glyph  # noqa: E402

W, H = 640, 480
MID = W // 2
MASK = (255, 0, 255)
RED = (255, 0, 0)
FLOOR_COLOUR = (0, 64, 128)  # what idle_floor paints the screen with

# allegro.cfg for a measurement: no digital driver, no MIDI driver.
SILENT_CFG = "[sound]\ndigi_card = 0\nmidi_card = 0\n"

_libc = ctypes.CDLL(None, use_errno=True)
_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
try:
    _xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
except OSError:  # only the scripts that time the screen need it
    _xdamage = None


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
if _xdamage:
    _xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                               ctypes.POINTER(ctypes.c_int)]
    _xdamage.XDamageQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    _xdamage.XDamageCreate.restype = ctypes.c_ulong
    _xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]


class _XDamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong),
                ("damage", ctypes.c_ulong), ("level", ctypes.c_int), ("more", ctypes.c_int),
                ("timestamp", ctypes.c_ulong), ("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("gx", ctypes.c_short), ("gy", ctypes.c_short),
                ("gwidth", ctypes.c_ushort), ("gheight", ctypes.c_ushort)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", _XDamageNotify), ("pad", ctypes.c_long * 24)]

ALL_PLANES = ctypes.c_ulong(-1).value
Z_PIXMAP = 2


def _die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def parse_size(text):
    """"WxH" as (W, H)."""
    w, sep, h = text.lower().partition("x")
    if not sep or not w.isdigit() or not h.isdigit() or int(w) < W or int(h) < H:
        raise ValueError("a screen size is WxH, at least %dx%d, not %r" % (W, H, text))
    return int(w), int(h)


def scaled_cfg(scale, base=SILENT_CFG):
    """allegro.cfg for a measurement with the game full screen at scale N (or "auto")."""
    return base + "[worm]\nscreen = full\nscale = %s\n" % scale


class Screen:
    """An Xvfb (by default of the game's size) with one Xlib connection for keys and reads.

    scales: the whole-number scales the game's picture may stand at, centred on the screen, the
    first the expected one; reads use it until seen() has found which one the picture shows."""

    def __init__(self, size=(W, H), scales=(1,)):
        self.dpy = None
        self.width, self.height = size
        self.scales = [n for i, n in enumerate(scales) if n not in scales[:i] and self.fits(n)]
        if not self.scales:
            raise ValueError("no scale of %s fits a %dx%d screen" % (list(scales), *size))
        self.found = len(self.scales) == 1
        self.use(self.scales[0])
        self.proc, self.name = start_xvfb("%dx%dx24" % size)
        self.dpy = _x11.XOpenDisplay(self.name.encode())
        if not self.dpy:
            stop_process(self.proc)
            raise RuntimeError("cannot open display %s" % self.name)
        self.root = _x11.XDefaultRootWindow(self.dpy)
        # Keys held through a whole game must not fill the game's key buffer with repeats.
        _x11.XAutoRepeatOff(self.dpy)
        _x11.XSync(self.dpy, 0)
        self.codes = {}

    def fits(self, n):
        return n >= 1 and W * n <= self.width and H * n <= self.height

    def use(self, n):
        """Reads from now on take the picture at scale n, centred."""
        self.scale = n
        self.ox, self.oy = (self.width - W * n) // 2, (self.height - H * n) // 2

    def seen(self, test):
        """test() with the scale found, or, until one is, with each possible scale in turn:
        the first that passes is kept for every later read."""
        if self.found:
            return test()
        for n in self.scales:
            self.use(n)
            if test():
                self.found = True
                return True
        self.use(self.scales[0])
        return False

    def key(self, keysym, down):
        code = self.codes.get(keysym)
        if code is None:
            code = _x11.XKeysymToKeycode(self.dpy, _x11.XStringToKeysym(keysym.encode()))
            if not code:
                raise ValueError("no key code for %s" % keysym)
            self.codes[keysym] = code
        _xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        _x11.XSync(self.dpy, 0)

    def tap(self, keysym, held=0.05, after=0.05):
        self.key(keysym, True)
        time.sleep(held)
        self.key(keysym, False)
        time.sleep(after)

    def grab(self, x=0, y=0, w=W, h=H):
        """The region of the game's picture as an RGB picture in the game's coordinates."""
        n = self.scale
        shot = self.grab_root(self.ox + n * x, self.oy + n * y, n * w, n * h)
        return shot if n == 1 else shot.resize((w, h), Image.NEAREST)

    def grab_root(self, x, y, w, h):
        """The region of the X screen as an RGB picture."""
        img = _x11.XGetImage(self.dpy, self.root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
        if not img:
            raise RuntimeError("XGetImage failed on %s" % self.name)
        try:
            i = img.contents
            if i.bits_per_pixel != 32 or i.red_mask != 0xff0000 or i.blue_mask != 0xff:
                raise RuntimeError("unexpected screen format: %d bits per pixel" %
                                   i.bits_per_pixel)
            raw = ctypes.string_at(i.data, i.bytes_per_line * h)
            order = "BGRX" if i.byte_order == 0 else "XRGB"
            return Image.frombuffer("RGB", (w, h), raw, "raw", order, i.bytes_per_line, 1).copy()
        finally:
            _x11.XDestroyImage(img)

    def lit_root(self, x, y, w, h):
        """Whether any pixel of the region of the X screen is other than black."""
        return self.grab_root(x, y, w, h).getbbox() is not None

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None
        stop_process(self.proc)


class Damage:
    """The changes of an X server's picture, as its Damage extension reports them: one event for
    every rectangle drawn anywhere on the screen, read on a connection of its own so that the
    time of arrival is the time this script saw it."""

    def __init__(self, name):
        if not _xdamage:
            raise RuntimeError("no libXdamage: the screen cannot be timed")
        self.dpy = _x11.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display %s" % name)
        base, errors = ctypes.c_int(), ctypes.c_int()
        if not _xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(errors)):
            _x11.XCloseDisplay(self.dpy)
            raise RuntimeError("%s has no Damage extension" % name)
        major, minor = ctypes.c_int(1), ctypes.c_int(1)
        _xdamage.XDamageQueryVersion(self.dpy, ctypes.byref(major), ctypes.byref(minor))
        self.notify = base.value  # XDamageNotify is the extension's first event
        _xdamage.XDamageCreate(self.dpy, _x11.XDefaultRootWindow(self.dpy), 0)  # raw rectangles
        _x11.XSync(self.dpy, 0)
        self.fd = _x11.XConnectionNumber(self.dpy)
        self.event = _XEvent()

    def take(self, timeout):
        """What has come, or else what comes within timeout s: a list of (time seen, server time
        in ms, x, y, w, h), one per rectangle; empty when nothing came."""
        out = []
        if not _x11.XPending(self.dpy):
            ready, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
            if not ready:
                return out
        t = time.perf_counter()
        ev = self.event
        while _x11.XPending(self.dpy):
            _x11.XNextEvent(self.dpy, ctypes.byref(ev))
            if ev.type == self.notify:
                d = ev.damage
                out.append((t, d.timestamp, d.x, d.y, d.width, d.height))
        return out

    def drain(self):
        """Forgets everything that has come so far."""
        _x11.XSync(self.dpy, 0)
        while self.take(0):
            pass

    def record(self, seconds):
        """Every rectangle that comes within the next seconds."""
        out = []
        end = time.perf_counter() + seconds
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                return out
            out += self.take(left)

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None


def changes(rects, gap=0.003):
    """Rectangles grouped into changes of the screen: a new change begins where nothing has come
    for more than gap s. A list of (first time seen, last time seen, first server ms, count,
    bounding box (x0, y0, x1, y1))."""
    out = []
    for t, ms, x, y, w, h in rects:
        if out and t - out[-1][1] <= gap:
            t0, _, ms0, n, (a, b, c, d) = out[-1]
            out[-1] = (t0, t, ms0, n + 1, (min(a, x), min(b, y), max(c, x + w), max(d, y + h)))
        else:
            out.append((t, t, ms, 1, (x, y, x + w, y + h)))
    return out


class Looks:
    """The game's screens, told from its own pictures and font (as the game draws them)."""

    def __init__(self, game_dir):
        marker = Image.open(os.path.join(game_dir, "graphics/select.pcx")).convert("RGB")
        self.font = Image.open(os.path.join(game_dir, "graphics/font.pcx")).convert("RGB")
        with open(os.path.join(game_dir, "font.txt"), "rb") as f:
            self.map = f.readline()[:255]
        self.mw, self.mh = marker.size
        m = marker.load()
        self.marker = [(x, y, m[x, y]) for y in range(self.mh) for x in range(self.mw)
                       if m[x, y] != MASK]
        with open(os.path.join(game_dir, "help.txt"), "rb") as f:
            self.help_first = f.readline()[:99].decode(errors="replace").rstrip("\n")

    def marker_box(self, n):
        return (W - self.mw) // 2, 40 * n + 55, self.mw, self.mh

    def marker_at(self, scr, n):
        """Whether every drawn pixel of the menu marker stands at entry n (a small read)."""
        x0, y0, w, h = self.marker_box(n)
        h = min(h, H - y0)
        p = scr.grab(x0, y0, w, h).load()
        return all(p[x, y] == c for x, y, c in self.marker if y < h)

    def any_marker(self, scr):
        shot = scr.grab()
        p = shot.load()
        for n in range(8):
            x0, y0, _, _ = self.marker_box(n)
            if all(p[x0 + x, y0 + y] == c for x, y, c in self.marker if y0 + y < H):
                return True
        return False

    def shows(self, scr, text, x, y):
        """Whether text stands with its left edge at x and its bottom edge at y."""
        f = self.font.load()
        fw, fh = self.font.size
        shot = scr.grab(0, max(0, y - 30), W, 30 if y >= 30 else y)
        p = shot.load()
        top = max(0, y - 30)
        seen = 0
        for i, ch in enumerate(text.encode()):
            g = glyph(self.map, ch)
            for gy in range(min(30, fh)):
                for gx in range(29):
                    sx, px, py = 30 * g + gx, x + 20 * i + gx, y - 30 + gy
                    if sx < fw and f[sx, gy] != MASK and 0 <= px < W and top <= py < H:
                        if p[px, py - top] != f[sx, gy]:
                            return False
                        seen += 1
        return seen > 0

    def rate_line(self, scr):
        """The red frame-rate line of a game at the bottom left."""
        p = scr.grab(0, H - 10, 200, 10).load()
        return any(p[x, y] == RED for y in range(10) for x in range(200))


class Machine:
    """How busy the whole machine is: the load average now, and since this was made the share
    of all the CPUs' time that went to work and the share the hypervisor took (steal)."""

    def __init__(self):
        self.start = self._stat()

    @staticmethod
    def _stat():
        with open("/proc/stat") as f:
            v = [int(x) for x in f.readline().split()[1:]]
        # user nice system idle iowait irq softirq steal ...
        return sum(v[:8]), v[3] + v[4], v[7]

    @staticmethod
    def load():
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])

    def report(self):
        total, idle, steal = (b - a for a, b in zip(self.start, self._stat()))
        if total <= 0:
            return "load average %s" % self.load()
        return ("load average %s; since the start the CPUs were %.0f %% busy, %.0f %% of their "
                "time stolen by the hypervisor" % (self.load(), 100 * (total - idle - steal) / total,
                                                   100 * steal / total))


def cpu_seconds(pid):
    """User plus system time of the whole process (every thread, living or gone), in s."""
    with open("/proc/%d/stat" % pid) as f:
        rest = f.read().rpartition(")")[2].split()
    return (int(rest[11]) + int(rest[12])) / os.sysconf("SC_CLK_TCK")


def run_ns(pid):
    """The scheduler's run time summed over the living threads, in ns (finer than cpu_seconds,
    but blind to threads that ended)."""
    total = 0
    for t in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def threads(pid):
    return len(os.listdir("/proc/%d/task" % pid))


def table_bytes(score, names=("ann", "bob", "cid", "dan", "eve", "fay", "gus", "hal", "ivy",
                               "jon")):
    """A high-score file of ten rows all holding score: the leading word 0, then per row the
    score (4 bytes little-endian), the name and a line feed."""
    out = struct.pack("<i", 0)
    for n in names:
        out += struct.pack("<i", score) + n.encode() + b"\n"
    return out


class Rig:
    """One program on its own Xvfb, in a scratch copy of a game directory (or none, for the
    floor). program and args as for exec, relative to the copy; config replaces the copy's
    allegro.cfg (None keeps the game's own); size and scales as for Screen. With start False
    the program waits for launch(), so that a script can watch the screen from the very start."""

    def __init__(self, game_dir=None, program="./worm", args=(), config=SILENT_CFG, scores=None,
                 size=(W, H), scales=(1,), start=True):
        self.folder = tempfile.mkdtemp(prefix="worm-bench-")
        self.dir = self.folder
        self.screen = None
        self.proc = None
        self.stopped = False
        self.command = [program, *args]
        try:
            if game_dir:
                self.dir = os.path.join(self.folder, "game")
                shutil.copytree(game_dir, self.dir, symlinks=True)
                if config is not None:
                    with open(os.path.join(self.dir, "allegro.cfg"), "w") as f:
                        f.write(config)
                if scores is not None:
                    with open(os.path.join(self.dir, "hiscores"), "wb") as f:
                        f.write(scores)
            self.screen = Screen(size, scales)
            self.log = open(os.path.join(self.folder, "out.log"), "wb")
            if start:
                self.launch()
        except BaseException:
            self.close()
            raise

    def launch(self):
        """Starts the program."""
        env = dict(os.environ, DISPLAY=self.screen.name)
        # A session of its own: a program parked with SIGSTOP must not get the SIGHUP that
        # the kernel sends to stopped members of a process group left without its parent
        # (as when this script runs in the background of a shell that has gone).
        self.proc = subprocess.Popen(self.command, cwd=self.dir, env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT,
                                     preexec_fn=_die_with_parent, start_new_session=True)

    @property
    def pid(self):
        return self.proc.pid

    def output(self):
        with open(os.path.join(self.folder, "out.log"), "rb") as f:
            return f.read().decode(errors="replace")

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def check_alive(self, what):
        if not self.alive():
            raise RuntimeError("%s ended (status %s) %s; it said: %s"
                               % (self.what(), self.proc.returncode, what, self.output()[-500:]))

    def what(self):
        return os.path.basename(self.proc.args[0]) if self.proc else "the program"

    def pause(self):
        if self.alive() and not self.stopped:
            self.proc.send_signal(signal.SIGSTOP)
            self.stopped = True

    def resume(self):
        if self.alive() and self.stopped:
            self.proc.send_signal(signal.SIGCONT)
            self.stopped = False

    def wait_for(self, test, timeout, what, poll=0.02):
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.check_alive("while waiting for %s" % what)
            if test():
                return
            time.sleep(poll)
        path = os.path.join(self.folder, "timeout.png")
        try:
            self.screen.grab().save(path)
        except Exception:  # noqa: BLE001 - the report below matters more than the picture
            path = "(no picture)"
        raise RuntimeError("no %s within %.0f s (screen in %s)" % (what, timeout, path))

    def close(self, keep=False):
        try:
            stop_process(self.proc)
        finally:
            try:
                if self.screen:
                    self.screen.close()
            finally:
                if getattr(self, "log", None):
                    self.log.close()
                if not keep:
                    shutil.rmtree(self.folder, ignore_errors=True)


# -- the way through the game's screens ------------------------------------------------------
def to_menu(rig, looks, n=0, timeout=40):
    """Taps Escape (which the menu ignores) until the menu stands with its marker on entry n:
    it ends the title, a page, a table or a verdict that waits for a key."""
    deadline = time.time() + timeout
    last = 0.0
    while time.time() < deadline:
        rig.check_alive("before the menu came")
        if rig.screen.seen(lambda: looks.marker_at(rig.screen, n)):
            time.sleep(0.1)
            if looks.marker_at(rig.screen, n):
                return
        if time.time() - last > 0.7:
            rig.screen.tap("Escape")
            last = time.time()
        time.sleep(0.03)
    raise RuntimeError("no menu on entry %d within %d s; it said: %s"
                       % (n, timeout, rig.output()[-500:]))


def menu_move(rig, looks, here, there):
    """Moves the marker from entry here to entry there, one Up or Down at a time."""
    while here != there:
        step = 1 if there > here else -1
        rig.screen.tap("Down" if step > 0 else "Up")
        here += step
        rig.wait_for(lambda: looks.marker_at(rig.screen, here), 5, "the marker on entry %d" % here)
    return here


def set_speed(rig, looks, here, speed, back_to, now=3):
    """From entry here, sets the speed entry from now to speed and goes to entry back_to."""
    menu_move(rig, looks, here, 4)
    for _ in range(abs(speed - now)):
        rig.screen.tap("Right" if speed > now else "Left")
    menu_move(rig, looks, 4, back_to)
