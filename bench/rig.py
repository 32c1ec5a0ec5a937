"""What the measuring scripts in bench/ share: a private Xvfb, a copy of a game directory, the
game or the floor program started in it, key events and screen reads straight through Xlib
(ctypes, no helper processes: a read of a small region takes well under a millisecond), the
screens of the game recognised from its own pictures, and the CPU time of a process.

Everything started here is killed when the script dies (PR_SET_PDEATHSIG) and stopped in
Rig.close() otherwise, stopped processes included.
"""

import ctypes
import ctypes.util
import os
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

ALL_PLANES = ctypes.c_ulong(-1).value
Z_PIXMAP = 2


def _die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Screen:
    """An Xvfb of the game's size with one Xlib connection for keys and reads."""

    def __init__(self):
        self.dpy = None
        self.proc, self.name = start_xvfb("%dx%dx24" % (W, H))
        self.dpy = _x11.XOpenDisplay(self.name.encode())
        if not self.dpy:
            stop_process(self.proc)
            raise RuntimeError("cannot open display %s" % self.name)
        self.root = _x11.XDefaultRootWindow(self.dpy)
        # Keys held through a whole game must not fill the game's key buffer with repeats.
        _x11.XAutoRepeatOff(self.dpy)
        _x11.XSync(self.dpy, 0)
        self.codes = {}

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
        """The region as an RGB picture."""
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

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None
        stop_process(self.proc)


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
    floor). program and args as for exec, relative to the copy."""

    def __init__(self, game_dir=None, program="./worm", args=(), config=SILENT_CFG, scores=None):
        self.folder = tempfile.mkdtemp(prefix="worm-bench-")
        self.dir = self.folder
        self.screen = None
        self.proc = None
        self.stopped = False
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
            self.screen = Screen()
            self.log = open(os.path.join(self.folder, "out.log"), "wb")
            env = dict(os.environ, DISPLAY=self.screen.name)
            # A session of its own: a program parked with SIGSTOP must not get the SIGHUP that
            # the kernel sends to stopped members of a process group left without its parent
            # (as when this script runs in the background of a shell that has gone).
            self.proc = subprocess.Popen([program, *args], cwd=self.dir, env=env,
                                         stdout=self.log, stderr=subprocess.STDOUT,
                                         preexec_fn=_die_with_parent, start_new_session=True)
        except BaseException:
            self.close()
            raise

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
        if looks.marker_at(rig.screen, n):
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
