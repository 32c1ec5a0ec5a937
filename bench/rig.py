"""What the measuring scripts in bench/ add to the end-to-end driver (tests/e2e/lib): a Rig is the
driver's Game with the defaults of a measurement, reading the game's picture at the scale it
shows at; the way through the game's menu; and the figures of the machine and of a process.

The X screen may be bigger than the game's 640 x 480 and the game's picture on it scaled by a
whole number N and centred: a View reads in the game's own coordinates and gives 640 x 480 back
(the middle pixel of each N x N block). Which N a game really shows is found from its picture
(View.seen), so a game that leaves its picture unscaled is measured all the same.

Everything started here is killed when the script dies (PR_SET_PDEATHSIG) and stopped in
Rig.close() otherwise, stopped processes included.
"""

import os
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e",
                                "lib"))
import menu_look  # noqa: E402
import scores_look  # noqa: E402
from drive import Game, die_with_parent  # noqa: E402,F401 - die_with_parent for the scripts
from xclient import Damage  # noqa: E402,F401 - for the scripts that time the screen

W, H, MASK = menu_look.W, menu_look.H, menu_look.MASK
PROMPT = scores_look.PROMPT  # the name entry's prompt: (text, left edge, bottom edge)
FLOOR_COLOUR = (0, 64, 128)  # what idle_floor paints the screen with

# allegro.cfg for a measurement: no digital driver, no MIDI driver.
SILENT_CFG = "[sound]\ndigi_card = 0\nmidi_card = 0\n"


def parse_size(text):
    """"WxH" as (W, H)."""
    w, sep, h = text.lower().partition("x")
    if not sep or not w.isdigit() or not h.isdigit() or int(w) < W or int(h) < H:
        raise ValueError("a screen size is WxH, at least %dx%d, not %r" % (W, H, text))
    return int(w), int(h)


def scaled_cfg(scale, base=SILENT_CFG):
    """allegro.cfg for a measurement with the game full screen at scale N (or "auto")."""
    return base + "[worm]\nscreen = full\nscale = %s\n" % scale


def table_bytes(score):
    """A high-score file of ten rows all holding score."""
    return scores_look.table_bytes([(score, "row%d" % i) for i in range(10)])


class View:
    """Reads of a game's picture in its own coordinates, on a screen of size (w, h).

    scales: the whole-number scales the picture may stand at, centred on the screen, the first
    the expected one; reads use it until seen() has found which one the picture shows."""

    def __init__(self, game, size, scales):
        self.game = game
        self.width, self.height = size
        self.scales = [n for i, n in enumerate(scales) if n not in scales[:i] and self.fits(n)]
        if not self.scales:
            raise ValueError("no scale of %s fits a %dx%d screen" % (list(scales), *size))
        self.found = len(self.scales) == 1
        self.use(self.scales[0])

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

    def grab(self, x=0, y=0, w=W, h=H):
        """The region of the game's picture as an RGB picture in the game's coordinates."""
        n = self.scale
        shot = self.game.shot_area(self.ox + n * x, self.oy + n * y, n * w, n * h)
        return shot if n == 1 else shot.resize((w, h), Image.NEAREST)


class Looks:
    """The game's screens, told from its own pictures and font by the end-to-end tests' menu
    helper (menu_look.Looks), each check reading only its part of the picture through a View."""

    def __init__(self, game_dir):
        self.menu = menu_look.Looks(game_dir)
        with open(os.path.join(game_dir, "help.txt"), "rb") as f:
            self.help_first = f.readline()[:99].decode(errors="replace").rstrip("\n")

    def marker_box(self, n):
        return self.menu.marker_box(n)

    def marker_at(self, view, n):
        """Whether every drawn pixel of the menu marker stands at entry n."""
        box = self.menu.marker_box(n)
        return self.menu.marker_at(view.grab(*box), n, box[:2])

    def shows(self, view, text, x, y):
        """Whether text stands with its left edge at x and its bottom edge at y."""
        box = self.menu.text_box(text, x, y)
        return self.menu.shows(view.grab(*box), text, x, y, at=box[:2])

    def rate_line(self, view):
        """The red frame-rate line of a game at the bottom left."""
        box = menu_look.RATE_BOX
        return menu_look.rate_line(view.grab(*box), box[:2])


class Rig(Game):
    """One program on its own Xvfb, in a scratch copy of a game directory (or an empty folder,
    for the floor program): program and args as for exec, relative to the copy; config replaces
    the copy's allegro.cfg (None keeps the game's own); scores: the bytes of its hiscores (None:
    none, the game's default table); size and scales as for View, which self.view is. The keys
    do not repeat. With start False the program waits for launch(), so that a script can watch
    the screen from the very start."""

    def __init__(self, game_dir=None, program="./worm", args=(), config=SILENT_CFG, scores=None,
                 size=(W, H), scales=(1,), start=True):
        self.command = (program, list(args))
        self.view = View(self, size, scales)

        def setup(folder):
            if scores is not None:
                with open(os.path.join(folder, "hiscores"), "wb") as f:
                    f.write(scores)
        super().__init__(game_dir, start=False, config=config if game_dir else None, setup=setup,
                         screen="%dx%dx24" % size)
        try:
            # Keys held through a whole game must not fill the game's key buffer with repeats.
            self.link().repeat(False)
            if start:
                self.launch()
        except BaseException:
            self.close(keep=True)
            raise

    def launch(self):
        """Starts the program, in a session of its own: it may be parked (pause())."""
        program, args = self.command
        self.start(program, args, session=True)

    def close(self, keep=False):
        """Stops everything; keep: the scratch folder stays, and is named on stderr."""
        self.failed = self.failed or keep
        super().close()


# -- the way through the game's screens ------------------------------------------------------
def to_menu(rig, looks, n=0, timeout=40):
    """Taps Escape (which the menu ignores) until the menu stands with its marker on entry n:
    it ends the title, a page, a table or a verdict that waits for a key."""
    view, box, what = rig.view, looks.marker_box(n), "menu with its marker on entry %d" % n
    rig.wait_for(lambda: view.seen(lambda: looks.marker_at(view, n)), timeout, what, poll=0.03,
                 nudge="Escape")
    at_rest(rig, box, what, lambda p: looks.menu.marker_at(p, n, box[:2]))


def at_rest(rig, box, what, test=lambda p: True, still=0.1, timeout=5):
    """Waits until the box of the game's picture (x, y, w, h) passes test and stays the same
    for still s, and returns its picture."""
    return rig.wait_steady(test, timeout, "%s at rest" % what, still,
                           read=lambda: rig.view.grab(*box))


def menu_move(rig, looks, here, there):
    """Moves the marker from entry here to entry there, one Up or Down at a time."""
    while here != there:
        step = 1 if there > here else -1
        rig.hold("Down" if step > 0 else "Up", 0.05, 0.05)
        here += step
        rig.wait_for(lambda: looks.marker_at(rig.view, here), 5, "marker on entry %d" % here,
                     poll=0.02)
    return here


def set_speed(rig, looks, here, speed, back_to, now=3):
    """From entry here, sets the speed entry from now to speed and goes to entry back_to."""
    menu_move(rig, looks, here, 4)
    for _ in range(abs(speed - now)):
        rig.hold("Right" if speed > now else "Left", 0.05, 0.05)
    menu_move(rig, looks, 4, back_to)


# -- the screen's changes, the machine and a process ------------------------------------------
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


def wakeups(pid):
    """Context switches summed over the living threads (voluntary_ctxt_switches +
    nonvoluntary_ctxt_switches of each /proc/PID/task/TID/status): a voluntary one is a sleep or
    wait that later ended in a wake-up, an involuntary one a thread put off its CPU while it ran.
    Blind to threads that ended, as run_ns is."""
    total = 0
    for t in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, t)) as f:
                for line in f:
                    key, _, rest = line.partition(":")
                    if key in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                        total += int(rest)
        except (OSError, ValueError, IndexError):
            pass
    return total


def memory_kb(pid):
    """(VmRSS, VmHWM) of the process in kB: its resident set now and at its peak."""
    got = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                got[key] = int(rest.split()[0])
    return got.get("VmRSS", 0), got.get("VmHWM", 0)
