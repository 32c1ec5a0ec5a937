"""A connection of the script's own to an X server, straight through libX11 (ctypes), with no
helper process: pictures of the screen, key events through the XTest extension, and the changes
of the screen as the Damage extension reports them.

A picture of the whole 640 x 480 screen takes a few milliseconds, several times less than a
screen dump by a program of its own; a small region well under one. Only the 24-bit true-colour
screens the tests use are read (32 bits a pixel, red in 0xff0000); any other kind raises.

An X error, or the loss of the server, raises RuntimeError in the call that met it, instead of
Xlib's own way of printing a line and ending the whole process.
"""

import ctypes
import ctypes.util
import select
import time

from PIL import Image

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
try:
    _xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
except OSError:  # only the scripts that time the screen need it
    _xdamage = None

# Several connections, one per thread, as the scripts that run games side by side have them.
_x11.XInitThreads()


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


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


_uint_p = ctypes.POINTER(ctypes.c_uint)
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                              _uint_p, _uint_p, _uint_p, _uint_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
_x11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
_x11.XAutoRepeatOn.argtypes = [ctypes.c_void_p]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
if _xdamage:
    _xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                               ctypes.POINTER(ctypes.c_int)]
    _xdamage.XDamageQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    _xdamage.XDamageCreate.restype = ctypes.c_ulong
    _xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

ALL_PLANES = ctypes.c_ulong(-1).value
Z_PIXMAP = 2

# What went wrong on each connection (by its Display pointer), for the call that met it to
# raise: an X error's code, or that the server is gone. Xlib calls both handlers in the thread
# of the call.
_errors = {}
_lost = set()


@ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(_XErrorEvent))
def _on_error(dpy, event):
    e = event.contents
    _errors[dpy] = "X error %d (request %d.%d)" % (e.error_code, e.request_code, e.minor_code)
    return 0


@ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)
def _on_lost(dpy):
    _lost.add(dpy)
    return 0


@ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)
def _stay(_dpy, _data):
    """Returns instead of exiting, as Xlib's own handler does: the connection is left marked
    dead, and every later call on it returns at once."""


_x11.XSetErrorHandler(_on_error)
# Without XSetIOErrorExitHandler (libX11 before 1.7) a lost server still ends the process.
_has_stay = hasattr(_x11, "XSetIOErrorExitHandler")
if _has_stay:
    _x11.XSetIOErrorHandler(_on_lost)
    _x11.XSetIOErrorExitHandler.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]


class Connection:
    """One connection to the X server named name (":N")."""

    def __init__(self, name):
        self.name = name
        self.dpy = _x11.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display %s" % name)
        if _has_stay:
            _x11.XSetIOErrorExitHandler(self.dpy, _stay, None)
        self.root = _x11.XDefaultRootWindow(self.dpy)
        self._codes = {}

    def _check(self, what):
        """Raises if the last calls met an X error or lost the server."""
        if self.dpy in _lost:
            raise RuntimeError("the X server %s has gone (%s)" % (self.name, what))
        error = _errors.pop(self.dpy, None)
        if error:
            raise RuntimeError("%s on %s: %s" % (what, self.name, error))

    # -- the picture -------------------------------------------------------------------
    def size(self):
        """The screen's width and height, as it is now."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        ok = _x11.XGetGeometry(self.dpy, self.root, ctypes.byref(root), ctypes.byref(x),
                               ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                               ctypes.byref(border), ctypes.byref(depth))
        self._check("the screen's size")
        if not ok:
            raise RuntimeError("no size for the screen of %s" % self.name)
        return w.value, h.value

    def grab(self, x, y, w, h, window=None):
        """The rectangle of the screen at (x, y), w x h, as an RGB picture; or of a window's
        own contents (window: its id), where the server keeps them apart from the screen (an
        Xwayland's root shows nothing)."""
        img = _x11.XGetImage(self.dpy, window or self.root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
        self._check("a picture of %d x %d at (%d, %d)" % (w, h, x, y))
        if not img:
            raise RuntimeError("no picture of %d x %d at (%d, %d) on %s" % (w, h, x, y, self.name))
        try:
            i = img.contents
            if i.depth != 24 or i.bits_per_pixel != 32 or (i.red_mask, i.green_mask,
                                                           i.blue_mask) != (0xff0000, 0xff00, 0xff):
                raise RuntimeError("a screen of depth %d, %d bits a pixel: not the 24-bit "
                                   "true-colour screen the tests use" % (i.depth, i.bits_per_pixel))
            raw = ctypes.string_at(i.data, i.bytes_per_line * h)
            order = "BGRX" if i.byte_order == 0 else "XRGB"
            return Image.frombuffer("RGB", (w, h), raw, "raw", order, i.bytes_per_line, 1)
        finally:
            _x11.XDestroyImage(img)

    def shot(self):
        """The whole screen as an RGB picture."""
        return self.grab(0, 0, *self.size())

    # -- keys --------------------------------------------------------------------------
    def code(self, keysym):
        """The key code that types keysym (an X keysym name: "a", "Return", "Left") unshifted."""
        code = self._codes.get(keysym)
        if code is None:
            sym = _x11.XStringToKeysym(keysym.encode())
            code = _x11.XKeysymToKeycode(self.dpy, sym) if sym else 0
            self._check("the key code of %s" % keysym)
            if not code:
                raise ValueError("no key types %r on %s" % (keysym, self.name))
            if _x11.XkbKeycodeToKeysym(self.dpy, code, 0, 0) != sym:
                raise ValueError("%r needs a modifier: hold it down around the key" % keysym)
            self._codes[keysym] = code
        return code

    def key(self, keysym, down):
        """Presses (down) or lets go of a key, as a keyboard would; returns once the server has
        taken the event."""
        _xtst.XTestFakeKeyEvent(self.dpy, self.code(keysym), 1 if down else 0, 0)
        _x11.XSync(self.dpy, 0)
        self._check("the key %s %s" % (keysym, "down" if down else "up"))

    def repeat(self, on):
        """Switches the server's key repeat on or off, for every client."""
        (_x11.XAutoRepeatOn if on else _x11.XAutoRepeatOff)(self.dpy)
        _x11.XSync(self.dpy, 0)
        self._check("the key repeat")

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            _lost.discard(self.dpy)
            _errors.pop(self.dpy, None)
            self.dpy = None


class Damage(Connection):
    """The changes of the server's picture, as its Damage extension reports them: one event for
    every rectangle drawn anywhere on the screen, read on a connection of its own so that the
    time of arrival is the time this script saw it."""

    def __init__(self, name):
        if not _xdamage:
            raise RuntimeError("no libXdamage: the screen cannot be timed")
        super().__init__(name)
        base, errors = ctypes.c_int(), ctypes.c_int()
        if not _xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(errors)):
            self.close()
            raise RuntimeError("%s has no Damage extension" % name)
        major, minor = ctypes.c_int(1), ctypes.c_int(1)
        _xdamage.XDamageQueryVersion(self.dpy, ctypes.byref(major), ctypes.byref(minor))
        self.notify = base.value  # XDamageNotify is the extension's first event
        _xdamage.XDamageCreate(self.dpy, self.root, 0)  # every rectangle as it is drawn
        _x11.XSync(self.dpy, 0)
        self._check("the Damage watch")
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
        self._check("the screen's changes")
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
