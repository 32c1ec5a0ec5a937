"""Plays the real worm the way a person would: on its own X server, with real key events.

A Game copies the run directory to a scratch folder, without the high scores of earlier play (so
every run starts alike, and high scores written by a test stay there), starts Xvfb at 640x480x24
(or any other screen, split into RandR monitors if asked, or a real Xorg with the dummy video
driver) on a free display (one of WORM_E2E_DISPLAYS when that is set: "200-299"), starts ./worm
in the copy and offers key presses, screenshots and waits. Use it as a context manager:

    with Game(game_dir) as g:
        g.wait_pixel(320, 62, (255, 255, 255))
        g.hold("Down")
        assert g.finish() == 0

Keys, screenshots and what the server knows of windows go through a connection of the script's
own to the X server (xclient.py), with no helper process for each. A wait polls the screen until it shows what is waited for, and
fails naming it, with the last screen kept.

A script's own checks fail the same way through expect(); a script of many cases gathers what
each found in a Cases, which prints a line for each and ends the script with what went wrong.
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image

import xclient

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def die_with_parent():
    """Runs in a child before exec: it is killed when the script that started it dies, even by a
    timeout."""
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


DISPLAYS = "WORM_E2E_DISPLAYS"


def display_numbers():
    """The display numbers the X servers the driver starts may take, from WORM_E2E_DISPLAYS:
    a number or a range of them, or several, "200-299", "7", "200-209,250"; None when it is not
    set (or empty): then each server picks a free one itself (-displayfd)."""
    text = os.environ.get(DISPLAYS, "").strip()
    if not text:
        return None
    numbers = []
    for part in text.split(","):
        m = re.fullmatch(r"\s*(\d+)\s*(?:-\s*(\d+)\s*)?", part)
        if not m or int(m.group(2) or m.group(1)) < int(m.group(1)):
            raise ValueError("%s=%s: give a display number or a range of them, as 200-299"
                             % (DISPLAYS, text))
        numbers += range(int(m.group(1)), int(m.group(2) or m.group(1)) + 1)
    return numbers


def _taken(n):
    """Whether a server of this machine holds display n, by its lock file or its socket."""
    return os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n)


# What a server says when another holds its display.
_TAKEN = ("already active", "server already running")


def start_server(command, what, **popen):
    """Starts the X server command (without a display) and waits until it takes clients: on
    the first free display of WORM_E2E_DISPLAYS, or else on one it picks itself. The server and
    its display name (":N"). popen: more for subprocess.Popen (the server's stdout and stderr
    are dropped: its log is its own to keep, as the dummy Xorg's -logfile)."""
    numbers = display_numbers()
    tried = []
    for n in [None] if numbers is None else numbers:
        if n is not None and _taken(n):
            tried.append("%d in use" % n)
            continue
        said = tempfile.TemporaryFile()
        r, w = os.pipe()
        args = [command[0]] + ([":%d" % n] if n is not None else []) + command[1:]
        server = subprocess.Popen(args + ["-displayfd", str(w)], pass_fds=(w,),
                                  stdout=subprocess.DEVNULL, stderr=said,
                                  preexec_fn=popen.pop("preexec_fn", die_with_parent), **popen)
        os.close(w)
        try:
            return server, _read_display(r, server, what)
        except RuntimeError as e:
            said.seek(0)
            words = said.read().decode(errors="replace")
            if n is None or not any(t in words for t in _TAKEN):
                raise RuntimeError("%s: %s" % (e, words.strip().splitlines()[-3:]))
            tried.append("%d taken as it started" % n)  # by a server started meanwhile
        finally:
            said.close()
    raise RuntimeError("%s: no free display in %s=%s (%s)"
                       % (what, DISPLAYS, os.environ.get(DISPLAYS), ", ".join(tried)))


def start_xvfb(screen):
    """Starts Xvfb with one screen of the given geometry on a free display; the server and its
    display name (":N"). The server dies with this process."""
    # -noreset: the server stays up between clients, so a key sent just as the game ends
    # still finds the display instead of a server in the middle of its reset.
    return start_server(["Xvfb", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"], "Xvfb")


# The dummy Xorg's modes, the first the one it starts in. Its driver adds the usual modes of a
# monitor between them; these two are named so that both are surely there.
DUMMY_MODES = ("1920x1080", "640x480")
_MODELINES = {
    "1920x1080": "148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync",
    "640x480": "25.175 640 656 752 800 480 490 492 525 -hsync -vsync",
}
NOBODY = 65534


def _dummy_xorg_conf(modes, virtual=None):
    w = max(int(m.split("x")[0]) for m in modes)
    h = max(int(m.split("x")[1]) for m in modes)
    if virtual:
        w, h = max(w, virtual[0]), max(h, virtual[1])
    lines = "\n".join('  Modeline "%s" %s' % (m, _MODELINES[m]) for m in modes)
    names = " ".join('"%s"' % m for m in modes)
    # No input devices of its own (the keys come through XTEST), no switch of the console.
    return """Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
%s
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes %s
    Virtual %d %d
  EndSubSection
EndSection
Section "ServerLayout"
  Identifier "layout"
  Screen "screen"
EndSection
""" % (lines, names, w, h)


def _read_display(r, server, what):
    number = b""
    deadline = time.time() + 20
    while not number.endswith(b"\n") and time.time() < deadline:
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    if not number.strip():
        server.kill()
        server.wait()
        raise RuntimeError("%s did not start" % what)
    return ":" + number.decode().strip()


def start_dummy_xorg(folder, modes=DUMMY_MODES, virtual=None):
    """Starts Debian's Xorg with the dummy video driver, a server with the video-mode extension
    (XFree86-VidMode) and real mode switches, in the first of modes, on a free display; its
    xorg.conf and log go to folder/xorg. The server, its display name and its log. It dies with
    this process.

    It needs no privilege and takes none: run by root, it runs as nobody, so that it never opens
    the console or an input device."""
    where = os.path.join(folder, "xorg")
    os.mkdir(where)
    conf = os.path.join(where, "xorg.conf")
    log = os.path.join(where, "Xorg.log")
    with open(conf, "w") as f:
        f.write(_dummy_xorg_conf(modes, virtual))
    root = os.getuid() == 0
    if root:
        os.chmod(folder, 0o711)
        os.chmod(conf, 0o644)
        os.chown(where, NOBODY, NOBODY)

    def child():
        if root:
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
        die_with_parent()  # after the change of user, which clears it

    xorg, name = start_server(["/usr/lib/xorg/Xorg", "-config", conf, "-logfile", log,
                               "-nolisten", "tcp", "-noreset", "-novtswitch"],
                              "Xorg (log in %s)" % log, preexec_fn=child, cwd=where)
    return xorg, name, log


def _modeline(w, h):
    """A 60 Hz modeline for a w x h mode, which the dummy driver takes as it is."""
    clock = (w + 160) * (h + 30) * 60 / 1e6
    return ["%.2f" % clock, str(w), str(w + 48), str(w + 80), str(w + 160), str(h), str(h + 3),
            str(h + 8), str(h + 30), "+hsync", "-vsync"]


def real_outputs(display, monitors, again=False):
    """Turns the dummy Xorg's outputs DUMMY0, DUMMY1 ... on as monitors [(name, width, height, x,
    y)], each with a mode and a CRTC of its own, as a desk of several monitors has them (window
    managers that read outputs, not RandR's monitors, see them too). again: the modes are there
    already; the outputs are only set to them once more (mutter sets the monitors to modes of its
    own choice as it starts)."""
    env = dict(os.environ, DISPLAY=display)

    def xrandr(*args):
        subprocess.run(["xrandr", *args], env=env, check=True, capture_output=True)
    made = set()
    for i, (_, w, h, x, y) in enumerate(monitors):
        mode = "worm%dx%d" % (w, h)
        if not again and mode not in made:
            xrandr("--newmode", mode, *_modeline(w, h))
            made.add(mode)
        if not again:
            xrandr("--addmode", "DUMMY%d" % i, mode)
        xrandr("--output", "DUMMY%d" % i, "--mode", mode, "--pos", "%dx%d" % (x, y))


def split_monitors(display, monitors):
    """Splits the X screen into RandR monitors, [(name, width, height, x, y)]. The first takes
    the screen's own output: a monitor without one leaves the output's own monitor, the whole
    screen, beside the new ones."""
    env = dict(os.environ, DISPLAY=display)
    query = subprocess.run(["xrandr", "--current"], env=env, check=True, capture_output=True,
                           text=True).stdout
    output = next(l.split()[0] for l in query.splitlines() if " connected" in l)
    for i, (name, w, h, x, y) in enumerate(monitors):
        geometry = "%d/%dx%d/%d+%d+%d" % (w, w * 254 // 960, h, h * 254 // 960, x, y)
        subprocess.run(["xrandr", "--setmonitor", name, geometry, output if i == 0 else "none"],
                       env=env, check=True, capture_output=True)


# The lines under [worm] that the game writes itself when the player changes them.
KEPT_SETTINGS = ("speed", "music", "volume", "screen")


def _without_kept_settings(path):
    """Takes out of the copy's allegro.cfg the settings that play in the run directory leaves
    there, so that every run starts with the game's first choices: each line of KEPT_SETTINGS
    under [worm], read as the library reads names (up to a space, "=" or "#", in any case)."""
    if not os.path.isfile(path) or os.path.islink(path):
        return
    with open(path, newline="") as f:
        lines = f.read().splitlines(keepends=True)
    out, section = [], ""
    for line in lines:
        name = re.match(r"\s*([^\s=#]*)", line).group(1).lower()
        if name.startswith("[") and name.endswith("]"):
            section = name
        elif section == "[worm]" and name in KEPT_SETTINGS:
            continue
        out.append(line)
    if len(out) != len(lines):
        with open(path, "w", newline="") as f:
            f.write("".join(out))


# The window managers a game can be played under: the command that starts each on the display
# in DISPLAY, and how it names itself on its check window (_NET_WM_NAME, the start of it).
WINDOW_MANAGERS = {
    "openbox": (["openbox"], "Openbox"),
    "xfwm4": (["dbus-run-session", "--", "xfwm4", "--compositor=off"], "Xfwm4"),
    "icewm": (["icewm"], "IceWM"),
    "fluxbox": (["fluxbox"], "Fluxbox"),
    "mutter": (["dbus-run-session", "--", "mutter", "--x11", "--replace"], "Mutter"),
    # Without its compositor, which would draw every frame in software here.
    "kwin": (["dbus-run-session", "--", "kwin_x11", "--replace"], "KWin"),
}
_MANAGER_ENV = {"kwin": {"KWIN_COMPOSE": "N"}}


def manager_name(display):
    """The name the window manager on display gives itself, or None while none manages it: the
    window that the root's _NET_SUPPORTING_WM_CHECK names must carry the same property, naming
    itself, and its _NET_WM_NAME is the name."""
    d = xclient.Connection(display)
    try:
        p = d.root_window().property("_NET_SUPPORTING_WM_CHECK")
        if p is None or not p[2] or p[1] != 32:
            return None
        w = d.window(p[2][0])
        try:
            own = w.property("_NET_SUPPORTING_WM_CHECK")
            name = w.property("_NET_WM_NAME")
        except xclient.XError:
            return None  # a check window of a manager that has gone
        if own is None or list(own[2])[:1] != [w.id] or name is None:
            return None
        v = name[2]
        return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)
    finally:
        d.close()


def start_manager(display, name, folder, timeout=30):
    """Starts the window manager name (a key of WINDOW_MANAGERS) on display, in a process group
    of its own, with a home of its own in folder (where it may write its settings), and waits
    until it manages the screen. The process; stop it with stop_group."""
    command, called = WINDOW_MANAGERS[name]
    home = os.path.join(folder, "wm-home")
    run = os.path.join(folder, "wm-run")
    os.makedirs(home, exist_ok=True)
    os.makedirs(run, mode=0o700, exist_ok=True)
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=run,
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    env.update(_MANAGER_ENV.get(name, {}))
    log = open(os.path.join(folder, "wm.log"), "wb")
    p = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL, start_new_session=True,
                         preexec_fn=die_with_parent)
    log.close()
    deadline = time.time() + timeout
    while True:
        said = manager_name(display)
        if said is not None and said.lower().startswith(called.lower()):
            return p
        if p.poll() is not None or time.time() > deadline:
            stop_group(p)
            raise RuntimeError("%s %s within %d s (its output in %s)"
                               % (name, "ended" if p.poll() is not None else "does not manage the screen",
                                  timeout, os.path.join(folder, "wm.log")))
        time.sleep(0.1)


def stop_group(p, wait=3):
    """Ends a process started in a group of its own and everything else in that group (the
    session bus that dbus-run-session starts beside the manager, say): asked, then killed."""
    if p is None:
        return
    def signal_group(sig):
        try:
            os.killpg(p.pid, sig)
        except ProcessLookupError:
            pass
    signal_group(signal.SIGTERM)
    try:
        p.wait(wait)
    except subprocess.TimeoutExpired:
        pass
    signal_group(signal.SIGKILL)
    if p.poll() is None:
        p.wait()


def with_settings(config, section, settings):
    """The text of an allegro.cfg with settings ({name: value}) set in [section]: a name that is
    there already gets the new value in its place (the library takes a name's first value),
    the others come at the top of the section, or in a new section at the end."""
    lines = config.splitlines()
    left = dict(settings)
    out = []
    inside = False
    for line in lines:
        words = line.strip()
        if words.startswith("["):
            inside = words == "[%s]" % section
            out.append(line)
            if inside:
                out += ["%s = %s" % kv for kv in left.items() if not _set_in(lines, section, kv[0])]
            continue
        name = words.split("=", 1)[0].strip() if "=" in words and not words.startswith("#") else None
        if inside and name in left:
            out.append("%s = %s" % (name, left.pop(name)))
            continue
        out.append(line)
    if not any(l.strip() == "[%s]" % section for l in lines) and left:
        out += ["", "[%s]" % section] + ["%s = %s" % kv for kv in left.items()]
    return "\n".join(out) + "\n"


def _set_in(lines, section, name):
    inside = False
    for line in lines:
        words = line.strip()
        if words.startswith("["):
            inside = words == "[%s]" % section
        elif inside and "=" in words and not words.startswith("#") \
                and words.split("=", 1)[0].strip() == name:
            return True
    return False


def game_dir_from_args():
    """The run directory named by --game DIR on the command line."""
    args = sys.argv[1:]
    if "--game" in args:
        return args[args.index("--game") + 1]
    sys.exit("usage: %s --game DIR" % sys.argv[0])


class Game:
    def __init__(self, game_dir, start=True, config=None, env=None, setup=None,
                 screen="640x480x24", monitors=None, pointer=None, server="xvfb", wm=None,
                 display=None):
        """game_dir: the run directory to copy (None: an empty folder, for a program of its
        own); config: text that replaces allegro.cfg in the copy; setup(folder): edits the copy
        first; screen: the X server's screen, WIDTHxHEIGHTxDEPTH; monitors: RandR monitors to
        split it into, [(name, width, height, x, y)] (on the dummy Xorg: its outputs, each with a
        CRTC of its own, as real monitors are); pointer: (x, y) to put the pointer at before the
        start, once the manager runs; server: "xvfb", or "xorg" for the dummy Xorg (in
        DUMMY_MODES, screen unused); wm: a window manager (a key of WINDOW_MANAGERS) to start on the server once
        it is split, and to end at the close; display: an X server that is there already
        (":N", an Xwayland, say) to play on instead of one of the game's own.

        The scratch folder goes when the game is closed, unless something failed on the way (it
        then holds the last screen of a wait that timed out, and worm.log) or WORM_KEEP_E2E is
        set; a kept folder is named on stderr."""
        self.game_dir = os.path.abspath(game_dir) if game_dir else None
        self.folder = tempfile.mkdtemp(prefix="worm-e2e-")
        self.dir = os.path.join(self.folder, "game")
        self.extra_env = env or {}
        self.screen = screen
        self.monitors = monitors
        self.pointer = pointer
        self.server = server
        self.server_log = None
        self.wm = wm
        self.wm_proc = None
        self.display = display
        self._link = None
        self.xvfb = None
        self.proc = None
        self.log = os.path.join(self.folder, "worm.log")
        self.failed = False
        try:
            if self.game_dir:
                shutil.copytree(self.game_dir, self.dir, symlinks=True, ignore=self._played)
                _without_kept_settings(os.path.join(self.dir, "allegro.cfg"))
            else:
                os.mkdir(self.dir)
            if config is not None:
                with open(os.path.join(self.dir, "allegro.cfg"), "w") as f:
                    f.write(config)
            if setup:
                setup(self.dir)
            self._start_x()
            if start:
                self.start()
        except BaseException:
            # No with-block will close what has been started so far.
            self.failed = True
            self.close()
            raise

    def _played(self, folder, names):
        """What play leaves in the game directory, which a copy starts without: the high scores
        and the temporary files of saves that were cut short (the settings kept in allegro.cfg
        go too, by _without_kept_settings). A test that needs a table writes its own."""
        if os.path.abspath(folder) != self.game_dir:
            return []
        return [n for n in names
                if n == "hiscores" or n.startswith(("hiscores.new-", "allegro.cfg.new-"))]

    # -- the X server ------------------------------------------------------------------
    def _start_x(self):
        if self.display:
            pass  # someone else's server
        elif self.server == "xorg":
            big = None
            if self.monitors:
                big = (max(x + w for _, w, h, x, y in self.monitors),
                       max(y + h for _, w, h, x, y in self.monitors))
            self.xvfb, self.display, self.server_log = start_dummy_xorg(self.folder, virtual=big)
        else:
            self.xvfb, self.display = start_xvfb(self.screen)
        if self.monitors and self.server == "xorg":
            real_outputs(self.display, self.monitors)
        elif self.monitors:
            split_monitors(self.display, self.monitors)
        if self.wm:
            self.wm_proc = start_manager(self.display, self.wm, self.folder)
            if self.monitors and self.server == "xorg":
                real_outputs(self.display, self.monitors, again=True)
        # After the manager, which may put the pointer where it likes as it starts (mutter does).
        if self.pointer:
            self.xdo("mousemove", str(self.pointer[0]), str(self.pointer[1]))

    def link(self):
        """The script's own connection for screenshots, keys and what the server knows of
        windows (xclient.Connection), kept till the end."""
        if self._link is None:
            self._link = xclient.Connection(self.display)
        return self._link

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        e.update(self.extra_env)
        return e

    # -- the game ----------------------------------------------------------------------
    def start(self, program="./worm", args=(), cwd=None, session=False):
        """Starts program (by default the copy's worm) with args, in cwd (by default the copy).
        session: in a session of its own, so that a program parked by pause() does not get the
        hang-up the kernel sends to the stopped members of a process group whose parent has
        gone (as when the script runs in the background of a shell that has ended)."""
        if getattr(self, "logfile", None):
            self.logfile.close()  # the run before's
        self.logfile = open(self.log, "wb")
        self.proc = subprocess.Popen([program, *args], cwd=cwd or self.dir, env=self.env(),
                                     stdout=self.logfile, stderr=subprocess.STDOUT,
                                     preexec_fn=die_with_parent, start_new_session=session)
        self.started = time.time()

    def output(self):
        """What worm printed so far (stdout and stderr)."""
        with open(self.log, "rb") as f:
            return f.read().decode(errors="replace")

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def check_running(self, when):
        """Fails if the program started has ended; when says at what point, for the message."""
        if self.proc is not None and self.proc.poll() is not None:
            raise AssertionError("%s ended (status %s) %s; it said: %s"
                                 % (os.path.basename(self.proc.args[0]), self.proc.returncode,
                                    when, self.output()))

    def finish(self, timeout=30):
        """Waits for worm to end by itself and returns its exit status."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("worm did not end within %d s" % timeout)

    def pause(self):
        """Parks the running program (SIGSTOP), every thread of it."""
        if self.running():
            self.proc.send_signal(signal.SIGSTOP)

    def resume(self):
        self.proc.send_signal(signal.SIGCONT)

    # -- keys --------------------------------------------------------------------------
    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env(), check=True)

    def key(self, keysym, down):
        """Presses (down) or lets go of a key; returns once the X server has taken the event."""
        self.link().key(keysym, down)

    def down(self, keysym):
        self.key(keysym, True)

    def up(self, keysym):
        self.key(keysym, False)

    def hold(self, keysym, seconds=0.12, after=0.08):
        """Presses a key long enough for a once-a-tick poll of the key state to see it, then
        leaves the game `after` seconds to see it let go before the next key."""
        self.down(keysym)
        time.sleep(seconds)
        self.up(keysym)
        time.sleep(after)

    def tap_until_gone(self, keysym="space", held=0.05, gap=1.0, timeout=60):
        """Taps a key every gap seconds until the game ends by itself, for the screens on the way
        out that each wait for a key; returns as soon as it has ended."""
        deadline = time.time() + timeout
        while self.running() and time.time() < deadline:
            self.hold(keysym, held, 0.0)
            try:
                self.proc.wait(gap)
            except subprocess.TimeoutExpired:
                pass

    def type(self, text):
        """Types text key by key (readkey catches every tap)."""
        for ch in text:
            self.hold(ch if ch.isalnum() else {" ": "space"}.get(ch, ch), 0.05, 0.05)

    # -- the picture -------------------------------------------------------------------
    def shot(self):
        """The whole screen as an RGB picture."""
        return self.link().shot()

    def shot_area(self, x, y, w, h):
        """The rectangle of the screen at (x, y), w x h, as an RGB picture (quick on a big
        screen)."""
        return self.link().grab(x, y, w, h)

    def shot_window(self, window, x, y, w, h):
        """The rectangle at (x, y), w x h, of a window's own contents (window: its id)."""
        return self.link().grab(x, y, w, h, window)

    def save(self, name):
        """Keeps a screenshot beside the test's scratch folder, for looking at failures."""
        path = os.path.join(self.folder, name)
        self.shot().save(path)
        return path

    def wait_for(self, test, timeout=20, what="the expected picture", poll=0.05, nudge=None,
                 every=0.7):
        """Calls test() every poll seconds until it gives something true, and returns that; test
        reads the screen itself. nudge: a key tapped every `every` seconds meanwhile, for a
        screen that waits for a key on the way. Fails if the program ends first or nothing
        comes within timeout seconds; the screen is then kept in the scratch folder."""
        deadline = time.time() + timeout
        tapped = time.time()
        while time.time() < deadline:
            self.check_running("while waiting for %s" % what)
            found = test()
            if found:
                return found
            if nudge and time.time() - tapped > every:
                self.hold(nudge, 0.05, 0.05)
                tapped = time.time()
            time.sleep(poll)
        self.failed = True
        try:
            kept = "last screen kept in %s" % self.save("timeout.png")
        except RuntimeError as e:  # the report below matters more than the picture
            kept = "no screen to keep: %s" % e
        raise AssertionError("no %s within %g s (%s)" % (what, timeout, kept))

    def wait_until(self, test, timeout=20, what="the expected picture", nudge=None, every=0.7):
        """Polls screenshots until test(picture) is true; returns that picture."""
        def look():
            shot = self.shot()
            return shot if test(shot) else None
        return self.wait_for(look, timeout, what, nudge=nudge, every=every)

    def wait_steady(self, test, timeout=20, what="the expected picture", still=0.05, read=None,
                    nudge=None, every=0.7):
        """Waits for a picture that passes test and is the same still seconds later: a screen
        that has finished drawing. read(): the picture to look at, if not the whole screen (a
        part of it, say). Returns the picture."""
        read = read or self.shot

        def look():
            first = read()
            if not test(first):
                return None
            time.sleep(still)
            again = read()
            return again if again.tobytes() == first.tobytes() else None
        return self.wait_for(look, timeout, what, nudge=nudge, every=every)

    def wait_pixel(self, x, y, rgb, tolerance=0, timeout=20):
        return self.wait_until(lambda p: close(p.getpixel((x, y)), rgb, tolerance), timeout,
                               "pixel %s at (%d, %d)" % (rgb, x, y))

    # -- clean-up ----------------------------------------------------------------------
    def sanitizer_report(self):
        """The lines from the first sanitizer report worm printed (a sanitized build stops at
        its first memory error or undefined behaviour), or None."""
        try:
            said = self.output().splitlines()
        except OSError:
            return None
        for i, line in enumerate(said):
            if any(mark in line for mark in _SANITIZER_MARKS):
                return "\n".join(said[i:i + 40])
        return None

    def close(self):
        """Stops worm and the X server, whatever happens to either, then keeps or removes the
        scratch folder. A sanitizer report in what worm said fails the run, even one that came
        after the last check."""
        report = None
        try:
            stop_process(self.proc)
            if self._link is not None:
                self._link.close()
                self._link = None
            if not self.failed:
                report = self.sanitizer_report()
                self.failed = report is not None
        finally:
            try:
                try:
                    stop_group(self.wm_proc)
                finally:
                    stop_process(self.xvfb)
            finally:
                if getattr(self, "logfile", None):
                    self.logfile.close()
                if self.failed:
                    print("kept %s (worm.log and the screens of the failure)" % self.folder,
                          file=sys.stderr)
                elif os.environ.get("WORM_KEEP_E2E"):
                    print("kept", self.folder)
                else:
                    shutil.rmtree(self.folder, ignore_errors=True)
        if report:
            raise AssertionError("worm's sanitizer report:\n" + report)

    def __enter__(self):
        return self

    def stacks(self):
        """Every thread's stack of a game that is still running, from gdb, kept in the scratch
        folder as stacks.txt and returned; None without gdb or a running game."""
        if not self.running() or not shutil.which("gdb"):
            return None
        try:
            out = subprocess.run(["gdb", "-q", "-batch", "-nx", "-p", str(self.proc.pid),
                                  "-ex", "thread apply all bt"],
                                 capture_output=True, text=True, timeout=60).stdout
        except subprocess.TimeoutExpired:
            return None
        with open(os.path.join(self.folder, "stacks.txt"), "w") as f:
            f.write(out)
        return out

    def __exit__(self, kind, value, trace):
        if kind is not None:
            self.failed = True
            try:
                print("worm said:", self.output(), file=sys.stderr)
            except OSError:
                pass  # no log yet: worm never started
            # A game that failed a wait while still running may be stuck: where it is goes into
            # the log, which is all that a failed run elsewhere leaves.
            stacks = self.stacks()
            if stacks:
                print("worm's threads when the test failed:\n" + stacks, file=sys.stderr)
        self.close()
        return False


# How reports of AddressSanitizer and UBSan begin.
_SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: ")


def stop_process(p, wait=3):
    """Ends a child that is still running, whatever its state: woken first if stopped (SIGSTOP),
    asked, then killed if it does not go within wait seconds."""
    if p is None or p.poll() is not None:
        return
    try:
        p.send_signal(signal.SIGCONT)
        p.send_signal(signal.SIGTERM)
        p.wait(wait)
    except subprocess.TimeoutExpired:
        pass
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()


def expect(ok, what, g=None, name="failed.png"):
    """Fails with what unless ok; with a Game g, its screen is kept first, as name in its
    scratch folder, and the folder with it."""
    if not ok:
        if g is not None:
            g.save(name)
            what += " (screen kept in %s)" % g.folder
            os.environ["WORM_KEEP_E2E"] = "1"
        raise AssertionError(what)


class Cases:
    """What a script's cases found, and the script's end. Each case gives its faults, a list of
    words ([] when it is right), and a line on stdout as it ends; at the end the script fails,
    saying what went wrong, when any case did:

        cases = Cases()
        for what, screen in CASES:
            cases.put(what, faults_on(screen))
        cases.end("wrong: %s" % ", ".join(cases.names()), "every screen right")
    """

    def __init__(self):
        self.wrong = []  # (name, faults) of each case that went wrong, in the order they came

    def put(self, name, faults, said=None, line=True):
        """A case's faults. Its line (none if line is false): the name, then said, or else
        the faults joined by "; ", or "right"."""
        if line:
            print("%s: %s" % (name, said or "; ".join(faults) or "right"), flush=True)
        if faults:
            self.wrong.append((name, list(faults)))

    def names(self):
        """The names of the cases that went wrong."""
        return [name for name, _ in self.wrong]

    def faults(self):
        """Every fault of the cases that went wrong, each as "name: fault"."""
        return ["%s: %s" % (name, f) for name, faults in self.wrong for f in faults]

    def end(self, message, right=None, fail=SystemExit, listed=False):
        """Ends the cases. When one went wrong the script fails with message: by SystemExit,
        message on stderr and status 1 as sys.exit(message) gives, or by raising fail(message)
        (AssertionError: with a traceback); listed, every fault goes to stderr before, a line
        each. Else right is printed, when given."""
        if self.wrong:
            if listed:
                print("\n".join(self.faults()), file=sys.stderr)
            raise fail(message)
        if right is not None:
            print(right)


def close(a, b, tolerance=0):
    """Whether two colours agree within tolerance on every channel."""
    return all(abs(int(p) - int(q)) <= tolerance for p, q in zip(a, b))


def picture(game_dir, name):
    """A data picture of the game as RGB, e.g. picture(dir, "graphics/select.pcx")."""
    return Image.open(os.path.join(game_dir, name)).convert("RGB")
