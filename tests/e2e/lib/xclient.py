"""A connection of the script's own to an X server, straight through libX11 (ctypes), with no
helper process: pictures of the screen, key events through the XTest extension, the changes of
the screen as the Damage extension reports them, and what the server knows of the game's screen
and windows, read from outside the game.

A picture of the whole 640 x 480 screen takes a few milliseconds, several times less than a
screen dump by a program of its own; a small region well under one. Only the 24-bit true-colour
screens the tests use are read (32 bits a pixel, red in 0xff0000); any other kind raises.

The game's windows are found by its process: the X-Resource extension names the process of every
local client, and every window a client makes has an id in that client's range. Then: a window's
place and size, WM_CLASS, WM_NAME, _NET_WM_ICON, what it asked of a window manager, whether
anyone holds a grab; the RandR monitors and the mode the monitor is in (from xrandr and
xvidtune).

An X error raises XError, and the loss of the server RuntimeError, in the call that met it,
instead of Xlib's own way of printing a line and ending the whole process.
"""

import ctypes
import ctypes.util
import os
import re
import select
import subprocess
import time

from PIL import Image

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
try:
    _xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
except OSError:  # only the scripts that time the screen need it
    _xdamage = None
try:
    _xres = ctypes.CDLL(ctypes.util.find_library("XRes") or "libXRes.so.1")
except OSError:  # only the scripts that look for the game's windows need it
    _xres = None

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


class _XKeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int),
                ("y", ctypes.c_int), ("x_root", ctypes.c_int), ("y_root", ctypes.c_int),
                ("state", ctypes.c_uint), ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", _XDamageNotify), ("key", _XKeyEvent),
                ("client", _XClientMessage), ("pad", ctypes.c_long * 24)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XSetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


class _XResClientIdSpec(ctypes.Structure):
    _fields_ = [("client", ctypes.c_ulong), ("mask", ctypes.c_uint)]


class _XResClientIdValue(ctypes.Structure):
    _fields_ = [("client", _XResClientIdSpec), ("length", ctypes.c_long), ("value", ctypes.c_void_p)]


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
_ulong_p = ctypes.POINTER(ctypes.c_ulong)
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XGetAtomName.restype = ctypes.c_void_p
_x11.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                    ctypes.c_long, ctypes.c_int, ctypes.c_ulong, _ulong_p,
                                    ctypes.POINTER(ctypes.c_int), _ulong_p, _ulong_p,
                                    ctypes.POINTER(ctypes.c_void_p)]
_x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                 ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, _ulong_p, _ulong_p,
                            ctypes.POINTER(_ulong_p), _uint_p]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(_XWindowAttributes)]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_int), _ulong_p]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
_x11.XGetInputFocus.argtypes = [ctypes.c_void_p, _ulong_p, ctypes.POINTER(ctypes.c_int)]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
_x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_int, ctypes.c_ulong]
_x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_ulong]
_x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XCreateWindow.restype = ctypes.c_ulong
_x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                               ctypes.POINTER(_XSetWindowAttributes)]
_x11.XWhitePixel.restype = ctypes.c_ulong
_x11.XWhitePixel.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
_x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x11.XCreateGC.restype = ctypes.c_void_p
_x11.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
_x11.XFreeGC.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
_x11.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int,
                                ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
if _xres:
    _xres.XResQueryClientIds.argtypes = [ctypes.c_void_p, ctypes.c_long,
                                         ctypes.POINTER(_XResClientIdSpec),
                                         ctypes.POINTER(ctypes.c_long),
                                         ctypes.POINTER(ctypes.POINTER(_XResClientIdValue))]
    _xres.XResGetClientPid.restype = ctypes.c_int
    _xres.XResGetClientPid.argtypes = [ctypes.POINTER(_XResClientIdValue)]
    _xres.XResClientIdsDestroy.argtypes = [ctypes.c_long, ctypes.POINTER(_XResClientIdValue)]
if _xdamage:
    _xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                               ctypes.POINTER(ctypes.c_int)]
    _xdamage.XDamageQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    _xdamage.XDamageCreate.restype = ctypes.c_ulong
    _xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

ALL_PLANES = ctypes.c_ulong(-1).value
Z_PIXMAP = 2
# The protocol's numbers that the tests use.
KEY_PRESS, KEY_RELEASE, CLIENT_MESSAGE = 2, 3, 33
KEY_PRESS_MASK, KEY_RELEASE_MASK = 1 << 0, 1 << 1
STRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_NOTIFY_MASK = 1 << 17, 1 << 19
SUBSTRUCTURE_REDIRECT_MASK, FOCUS_CHANGE_MASK = 1 << 20, 1 << 21
IS_VIEWABLE = 2
ANY_PROPERTY_TYPE = 0
ALREADY_GRABBED = 1
_CW_BACK_PIXEL, _CW_OVERRIDE_REDIRECT, _CW_EVENT_MASK = 1 << 1, 1 << 9, 1 << 11
_GRAB_MODE_ASYNC = 1
_LOCAL_CLIENT_PID_MASK = 1 << 1

# What went wrong on each connection (by its Display pointer), for the call that met it to
# raise: an X error's code, or that the server is gone. Xlib calls both handlers in the thread
# of the call.
_errors = {}
_lost = set()


class XError(RuntimeError):
    """An X error: a window gone since it was named, a request the server refused."""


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
        self._atoms = {}

    def _check(self, what):
        """Raises if the last calls met an X error or lost the server."""
        if self.dpy in _lost:
            raise RuntimeError("the X server %s has gone (%s)" % (self.name, what))
        error = _errors.pop(self.dpy, None)
        if error:
            raise XError("%s on %s: %s" % (what, self.name, error))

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

    # -- the server's own ---------------------------------------------------------------
    def sync(self):
        """Waits until the server has taken every request so far; raises for any it refused."""
        _x11.XSync(self.dpy, 0)
        self._check("a request")

    def atom(self, name):
        """The atom named name, made if the server has none yet."""
        a = self._atoms.get(name)
        if a is None:
            a = _x11.XInternAtom(self.dpy, name.encode(), 0)
            self._check("the atom %s" % name)
            self._atoms[name] = a
        return a

    def atom_name(self, atom):
        p = _x11.XGetAtomName(self.dpy, atom)
        self._check("the name of atom %d" % atom)
        if not p:
            raise XError("no atom %d on %s" % (atom, self.name))
        try:
            return ctypes.string_at(p).decode()
        finally:
            _x11.XFree(p)

    def window(self, wid):
        return Window(self, wid)

    def root_window(self):
        return Window(self, self.root)

    def events(self):
        """The events that have come so far, each a copy of Xlib's XEvent."""
        _x11.XSync(self.dpy, 0)
        out = []
        while _x11.XPending(self.dpy):
            ev = _XEvent()
            _x11.XNextEvent(self.dpy, ctypes.byref(ev))
            out.append(ev)
        self._check("the events")
        return out

    def focused(self):
        """The id of the window that has the keyboard focus (0 for none, 1 for the pointer's)."""
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        _x11.XGetInputFocus(self.dpy, ctypes.byref(focus), ctypes.byref(revert))
        self._check("the focus")
        return focus.value

    def set_input_focus(self, window):
        """Gives window the focus, as XSetInputFocus (RevertToPointerRoot, CurrentTime)."""
        _x11.XSetInputFocus(self.dpy, int(window), 1, 0)
        self.sync()

    def create_window(self, x, y, width, height, events=0, override_redirect=False):
        """A window of the caller's own on the root, white, not mapped yet."""
        a = _XSetWindowAttributes()
        a.background_pixel = _x11.XWhitePixel(self.dpy, _x11.XDefaultScreen(self.dpy))
        a.event_mask = events
        a.override_redirect = int(override_redirect)
        wid = _x11.XCreateWindow(self.dpy, self.root, x, y, width, height, 0, 0, 1, None,
                                 _CW_BACK_PIXEL | _CW_EVENT_MASK | _CW_OVERRIDE_REDIRECT,
                                 ctypes.byref(a))
        self.sync()
        return Window(self, wid)

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            _lost.discard(self.dpy)
            _errors.pop(self.dpy, None)
            self.dpy = None


class Window:
    """A window of the server's (an id), read through a connection."""

    def __init__(self, link, wid):
        self.link, self.id = link, int(wid)

    def __int__(self):
        return self.id

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return self.id

    def __repr__(self):
        return "<window %#x>" % self.id

    def _check(self, what):
        self.link._check("%s of window %#x" % (what, self.id))

    def tree(self):
        """(parent, [children, bottom first])."""
        root, parent, kids, n = ctypes.c_ulong(), ctypes.c_ulong(), _ulong_p(), ctypes.c_uint()
        ok = _x11.XQueryTree(self.link.dpy, self.id, ctypes.byref(root), ctypes.byref(parent),
                             ctypes.byref(kids), ctypes.byref(n))
        self._check("the tree")
        if not ok:
            raise XError("no tree for window %#x" % self.id)
        try:
            return Window(self.link, parent.value), [Window(self.link, kids[i])
                                                     for i in range(n.value)]
        finally:
            if kids:
                _x11.XFree(kids)

    def children(self):
        return self.tree()[1]

    def parent(self):
        return self.tree()[0]

    def geometry(self):
        """(x, y, width, height): the place in its parent, the size without the border."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        ok = _x11.XGetGeometry(self.link.dpy, self.id, ctypes.byref(root), ctypes.byref(x),
                               ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                               ctypes.byref(border), ctypes.byref(depth))
        self._check("the geometry")
        if not ok:
            raise XError("no geometry for window %#x" % self.id)
        return x.value, y.value, w.value, h.value

    def viewable(self):
        a = _XWindowAttributes()
        ok = _x11.XGetWindowAttributes(self.link.dpy, self.id, ctypes.byref(a))
        self._check("the attributes")
        return bool(ok) and a.map_state == IS_VIEWABLE

    def on_root(self):
        """Where the window's corner (inside its border) is on the screen."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        _x11.XTranslateCoordinates(self.link.dpy, self.id, self.link.root, 0, 0, ctypes.byref(x),
                                   ctypes.byref(y), ctypes.byref(child))
        self._check("the place")
        return x.value, y.value

    def property(self, name, kind=ANY_PROPERTY_TYPE):
        """The property name as (type, format, value), or None if absent: value is bytes for
        format 8, else a list of numbers (those of format 32 unsigned, as the protocol has
        them)."""
        actual, fmt, n, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = _x11.XGetWindowProperty(self.link.dpy, self.id, self.link.atom(name), 0,
                                         0x7fffffff, 0, kind, ctypes.byref(actual),
                                         ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after),
                                         ctypes.byref(data))
        try:
            self._check("the property %s" % name)
            if status != 0 or actual.value == 0:
                return None
            if fmt.value == 8:
                value = ctypes.string_at(data, n.value)
            elif fmt.value == 16:
                value = [v & 0xffff for v in ctypes.cast(data, ctypes.POINTER(ctypes.c_short))[:n.value]]
            else:  # Xlib hands 32-bit items over as C longs
                value = [v & 0xffffffff for v in ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[:n.value]]
            return actual.value, fmt.value, value
        finally:
            if data:
                _x11.XFree(data)

    def set_property(self, name, kind, value):
        """Replaces the property name: value bytes (format 8) or a list of numbers (format 32)."""
        if isinstance(value, (bytes, str)):
            raw = value.encode() if isinstance(value, str) else value
            buf, fmt, n = ctypes.create_string_buffer(raw, len(raw)), 8, len(raw)
        else:
            buf, fmt, n = (ctypes.c_long * len(value))(*value), 32, len(value)
        _x11.XChangeProperty(self.link.dpy, self.id, self.link.atom(name), self.link.atom(kind),
                             fmt, 0, buf, n)  # PropModeReplace
        self.link.sync()

    def send_to(self, destination, kind, data, mask):
        """A client message about this window (kind: its type's name, data: up to five numbers,
        format 32) sent to the window destination, for the clients that listen there (mask)."""
        ev = _XEvent()
        m = ev.client
        m.type, m.send_event, m.display = CLIENT_MESSAGE, 1, self.link.dpy
        m.window, m.message_type, m.format = self.id, self.link.atom(kind), 32
        for i, v in enumerate((list(data) + [0] * 5)[:5]):
            m.l[i] = v
        _x11.XSendEvent(self.link.dpy, int(destination), 0, mask, ctypes.byref(ev))
        self.link.sync()

    def select(self, events):
        _x11.XSelectInput(self.link.dpy, self.id, events)
        self.link.sync()

    def map(self):
        _x11.XMapWindow(self.link.dpy, self.id)
        self.link.sync()

    def fill(self, x, y, width, height, rgb):
        """A rectangle of the window painted in rgb (0xRRGGBB)."""
        gc = _x11.XCreateGC(self.link.dpy, self.id, 0, None)
        try:
            _x11.XSetForeground(self.link.dpy, gc, rgb)
            _x11.XFillRectangle(self.link.dpy, self.id, gc, x, y, width, height)
        finally:
            _x11.XFreeGC(self.link.dpy, gc)
        self.link.sync()

    def destroy(self):
        _x11.XDestroyWindow(self.link.dpy, self.id)
        self.link.sync()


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
    if int(wid) in (0, 1):  # no window, or the pointer's
        return []
    if not _xres:
        raise RuntimeError("no libXRes: the game's windows cannot be told by their process")
    wanted = _XResClientIdSpec(int(wid), _LOCAL_CLIENT_PID_MASK)
    n, ids = ctypes.c_long(), ctypes.POINTER(_XResClientIdValue)()
    status = _xres.XResQueryClientIds(d.dpy, 1, ctypes.byref(wanted), ctypes.byref(n),
                                      ctypes.byref(ids))
    try:
        d._check("the client of %#x" % int(wid))
    except XError:
        return []  # gone since it was named
    if status != 0:
        return []
    try:
        pids = [_xres.XResGetClientPid(ctypes.byref(ids[i])) for i in range(n.value)]
        return [p for p in pids if p >= 0]
    finally:
        _xres.XResClientIdsDestroy(n, ids)


def client_windows(d, pid):
    """The top-level windows made by the X client that is process pid: children of the root,
    or of the frame a window manager put one in."""
    found = []

    def walk(w):
        try:
            children = w.children()
        except XError:
            return  # gone since its parent was read
        for c in children:
            if owner(d, c) == [pid]:
                found.append(c)
            else:
                walk(c)
    walk(d.root_window())
    return found


def game_window(d, pid, timeout=60):
    """The window that shows the game: the biggest viewable top-level window of process pid
    (the library also makes a small one that is never shown). None if none comes in time."""
    deadline = time.time() + timeout
    while True:
        shown = [w for w in client_windows(d, pid) if _viewable(w)]
        if shown:
            return max(shown, key=lambda w: w.geometry()[2] * w.geometry()[3])
        if time.time() > deadline:
            return None
        time.sleep(0.1)


def _viewable(w):
    try:
        return w.viewable()
    except XError:
        return False


def rect(w):
    """Where the window is on the screen, (x, y, width, height), its border left out."""
    _, _, width, height = w.geometry()
    return w.on_root() + (width, height)


def wm_class(w):
    """WM_CLASS as (instance, class), or None."""
    p = w.property("WM_CLASS")
    if p is None or p[1] != 8:
        return None
    parts = p[2].split(b"\0")
    if len(parts) < 2:
        return None
    return parts[0].decode("utf-8", "replace"), parts[1].decode("utf-8", "replace")


def text_property(w, name):
    """A text property (WM_NAME, _NET_WM_NAME) as a str, or None."""
    p = w.property(name)
    if p is None:
        return None
    v = p[2]
    return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)


def icons(w):
    """_NET_WM_ICON as {(width, height): [ARGB, ...]}; raises on a malformed list."""
    p = w.property("_NET_WM_ICON", w.link.atom("CARDINAL"))
    if p is None:
        return {}
    v = p[2]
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
    p = w.property(name)
    if p is None:
        return []
    return [w.link.atom_name(a) for a in p[2]]


def cardinals(w, name):
    """A CARDINAL property as a list of numbers, or None if absent."""
    p = w.property(name)
    return None if p is None else [int(v) for v in p[2]]


def frame(w):
    """The window a manager put w in and placed on the screen (the child of the root that holds
    it), or w itself without a manager."""
    while True:
        parent = w.parent()
        if parent.id == w.link.root:
            return w
        w = parent


def focused(d):
    """The id of the window that has the keyboard focus (0 for none, 1 for the pointer's)."""
    return d.focused()


def _to_root(d, w, name, data):
    """A client message about window w to the root window, as a pager or a program sends the
    window manager its wishes (the desktop standard's way)."""
    d.window(w).send_to(d.root, name, data, SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK)


FROM_PAGER = 2  # the source of a request: a pager, which managers obey without a second look


def ask_state(d, w, action, state):
    """Asks the manager to remove (0), add (1) or toggle (2) a state of window w
    (_NET_WM_STATE_FULLSCREEN, say)."""
    _to_root(d, w, "_NET_WM_STATE", [action, d.atom(state), 0, FROM_PAGER])


def activate(d, w):
    """Asks the manager to give window w the focus and raise it (_NET_ACTIVE_WINDOW)."""
    _to_root(d, w, "_NET_ACTIVE_WINDOW", [FROM_PAGER, 0, 0])  # CurrentTime


def move_resize(d, w, x=None, y=None, width=None, height=None):
    """Asks the manager to move or resize window w (_NET_MOVERESIZE_WINDOW); what is None stays.
    width and height are the window's own, its frame left out."""
    flags = 0
    for bit, v in ((8, x), (9, y), (10, width), (11, height)):
        if v is not None:
            flags |= 1 << bit
    _to_root(d, w, "_NET_MOVERESIZE_WINDOW",
             [flags | FROM_PAGER << 12, x or 0, y or 0, width or 0, height or 0])


_US_POSITION, _US_SIZE, _INPUT_HINT = 1, 2, 1


def plain_window(d, x, y, width, height, title):
    """A plain window of the caller's own, asked to stand at (x, y), mapped; it comes up with
    the focus as any new window does."""
    w = d.create_window(x, y, width, height, events=STRUCTURE_NOTIFY_MASK | FOCUS_CHANGE_MASK)
    w.set_property("WM_NAME", "STRING", title)
    w.set_property("WM_CLASS", "STRING", "%s\0%s\0" % (title, title))
    # WM_SIZE_HINTS: flags, x, y, width, height, then 13 fields left unset.
    w.set_property("WM_NORMAL_HINTS", "WM_SIZE_HINTS",
                   [_US_POSITION | _US_SIZE, x, y, width, height] + [0] * 13)
    # WM_HINTS: flags, input, then 7 fields left unset.
    w.set_property("WM_HINTS", "WM_HINTS", [_INPUT_HINT, 1] + [0] * 7)
    w.map()
    return w


def grabs(d):
    """The grabs someone else holds: a subset of {"keyboard", "pointer"}. Tried by grabbing
    each for an instant and letting go."""
    held = set()
    if _x11.XGrabKeyboard(d.dpy, d.root, 0, _GRAB_MODE_ASYNC, _GRAB_MODE_ASYNC, 0) == ALREADY_GRABBED:
        held.add("keyboard")
    else:
        _x11.XUngrabKeyboard(d.dpy, 0)
    if _x11.XGrabPointer(d.dpy, d.root, 0, 0, _GRAB_MODE_ASYNC, _GRAB_MODE_ASYNC, 0, 0,
                         0) == ALREADY_GRABBED:
        held.add("pointer")
    else:
        _x11.XUngrabPointer(d.dpy, 0)
    d.sync()
    return held


class RootWatch(Connection):
    """Listens, from before the game starts, to what clients send to the root window: how a
    client asks a window manager to change its window's state (EWMH _NET_WM_STATE messages).
    Without a window manager nobody acts on them, but they can be seen."""

    def __init__(self, display_name):
        super().__init__(display_name)
        self.root_window().select(SUBSTRUCTURE_NOTIFY_MASK)
        self.state_atom = self.atom("_NET_WM_STATE")
        self.asked = []  # (window id, action, [state names])

    def drain(self):
        for e in self.events():
            if e.type == CLIENT_MESSAGE and e.client.message_type == self.state_atom:
                action, a, b = e.client.l[0], e.client.l[1], e.client.l[2]
                names = [self.atom_name(x) for x in (a, b) if x]
                self.asked.append((e.client.window, action, names))

    def asked_state(self, window, state):
        """Whether a message asked to add (1) or toggle (2) state on window."""
        self.drain()
        return any(wid == window.id and action in (1, 2) and state in names
                   for wid, action, names in self.asked)


def asks_fullscreen(watch, w):
    """Whether the window asks for full screen, by its _NET_WM_STATE before it is mapped or by
    a message to the root window after."""
    return ("_NET_WM_STATE_FULLSCREEN" in atom_list(w, "_NET_WM_STATE")
            or watch.asked_state(w, "_NET_WM_STATE_FULLSCREEN"))


def ask_to_close(d, w):
    """Asks window w to close, as a window manager's close button does (WM_DELETE_WINDOW)."""
    d.window(w).send_to(w, "WM_PROTOCOLS", [d.atom("WM_DELETE_WINDOW"), 0], 0)  # CurrentTime
