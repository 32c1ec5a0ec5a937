"""The game on screens of many sizes: its 640 x 480 picture enlarged by a whole number N, each
pixel an N x N block, in the right place, black all around it, and block for block the picture
the game shows at 1x on a 640 x 480 screen at the same point of the same key script.

First the game runs on a 640 x 480 Xvfb; its pictures (the title at rest, the menu, the menu
after a few keys) are checked against the game's own data and kept. Then each screen of the
table plays the same keys. The game never seeds rand(), so the tint of the menu is the same in
every run. For every screen also: the window covers the pointer's monitor exactly (full screen)
or is 640 N x 480 N centred on it (a window); full screen is asked of the window manager, a
window is not; no one holds a grab of the keyboard or the pointer; and the game says nothing on
stderr, or one line for a setting it cannot follow.
"""

import concurrent.futures
import os
import sys

from drive import Cases, Game, game_dir_from_args, with_settings
from menu_look import Looks
import screens_look
import title_pictures as tp
import xclient

game = game_dir_from_args()
looks = Looks(game)
with open(os.path.join(game, "allegro.cfg")) as f:
    CONFIG = f.read()

TWO = [("left", 1920, 1080, 0, 0), ("right", 1920, 1080, 1920, 0)]


class Case:
    def __init__(self, what, screen, settings, window, n, at, monitors=None, pointer=None,
                 full=True, said=None):
        """window: the window's rectangle on the screen (x, y, w, h); n and at: the scale and
        the picture's top left corner on the screen; pointer: where the pointer is when the game
        starts (the middle of the screen if None); said: the word the one line on stderr names
        (None: no line)."""
        self.what, self.screen, self.settings = what, screen, settings
        self.window, self.n, self.at = window, n, at
        self.monitors, self.full, self.said = monitors, full, said
        w, h = (int(v) for v in screen.split("x")[:2])
        self.pointer = pointer or (w // 2, h // 2)

    def config(self):
        if self.settings is None:  # no [worm] at all: the defaults
            return without_worm(CONFIG)
        if not self.settings:
            return None  # the game directory's own
        return with_settings(CONFIG, "worm", self.settings)


def without_worm(config):
    out, inside = [], False
    for line in config.splitlines():
        if line.strip().startswith("["):
            inside = line.strip() == "[worm]"
        if not inside:
            out.append(line)
    return "\n".join(out) + "\n"


REFERENCE = Case("640x480, full: 1x at (0, 0)", "640x480x24", {}, (0, 0, 640, 480), 1, (0, 0))
CASES = [
    Case("1920x1080, full: 2x at (320, 60)", "1920x1080x24", {}, (0, 0, 1920, 1080), 2, (320, 60)),
    Case("1920x1080 with no [worm] in allegro.cfg: full, 2x", "1920x1080x24", None,
         (0, 0, 1920, 1080), 2, (320, 60)),
    Case("3840x2160, full: 4x at (640, 120)", "3840x2160x24", {}, (0, 0, 3840, 2160), 4,
         (640, 120)),
    Case("3840x1080 as two 1920x1080 monitors, the pointer on the right one: full on it, 2x",
         "3840x1080x24", {}, (1920, 0, 1920, 1080), 2, (2240, 60), monitors=TWO,
         pointer=(2880, 540)),
    Case("1920x1080, screen = window: a 1280 x 960 window in the middle", "1920x1080x24",
         {"screen": "window"}, (320, 60, 1280, 960), 2, (320, 60), full=False),
    Case("3840x1080 as two monitors, screen = window, the pointer on the right one: the window "
         "in its middle", "3840x1080x24", {"screen": "window"}, (2240, 60, 1280, 960), 2,
         (2240, 60), monitors=TWO, pointer=(2880, 540), full=False),
    Case("1920x1080, scale = 1: 1x in the middle", "1920x1080x24", {"scale": "1"},
         (0, 0, 1920, 1080), 1, (640, 300)),
    Case("3840x2160, scale = 3: 3x at (960, 360)", "3840x2160x24", {"scale": "3"},
         (0, 0, 3840, 2160), 3, (960, 360)),
    Case("3840x2160, scale = 8 does not fit: one line, and 4x", "3840x2160x24", {"scale": "8"},
         (0, 0, 3840, 2160), 4, (640, 120), said="scale"),
    Case("1920x1080, scale = 0 is no scale: one line, and 2x", "1920x1080x24", {"scale": "0"},
         (0, 0, 1920, 1080), 2, (320, 60), said="scale"),
    Case("1920x1080, screen = tv is no screen: one line, and full", "1920x1080x24",
         {"screen": "tv"}, (0, 0, 1920, 1080), 2, (320, 60), said="screen"),
]

TITLE = tp.title_picture(game)
GRID = [(x, y) for x in range(0, 640, 16) for y in range(0, 480, 16)]

# The key script: before each picture, the keys that lead to it; and what the 1x picture must
# show, from the game's data.
STEPS = [
    ("the title at rest", [], 40, lambda p: not tp.differs(p, TITLE, GRID, 0)),
    ("the menu", ["space"], 20, lambda p: looks.menu_shows(p, 0, 3, 1, 10)),
    ("the menu with the speed set to 5", ["Down"] * 4 + ["Right"] * 2, 20,
     lambda p: looks.menu_shows(p, 4, 5, 1, 10)),
]


def steady(g, area, test, timeout):
    """A picture of the area that passes test and is the same 0.3 s later, or None if none
    comes within timeout s."""
    try:
        return g.wait_steady(test, timeout, "steady picture", still=0.3,
                             read=lambda: g.shot_area(*area))
    except AssertionError:
        return None


def worm_lines(g):
    return [l for l in g.output().splitlines() if l.startswith("worm:")]


def run(case, reference=None):
    """Plays the key script on the case's screen; the list of what went wrong and the 1x
    pictures it saw (the reference run's, checked against the data)."""
    wrong = []
    seen = []
    with Game(game, start=False, config=case.config(), screen=case.screen,
              monitors=case.monitors, pointer=case.pointer) as g:
        watch = xclient.RootWatch(g.display)
        try:
            g.start()
            d = g.link()
            w = xclient.game_window(d, g.proc.pid)
            if w is None:
                g.failed = True
                return ["no window of the game's process is shown within 60 s"], seen
            x0, y0, ww, wh = case.window
            got = xclient.rect(w)
            if got != case.window:
                wrong.append("the window is %d x %d at (%d, %d), not %d x %d at (%d, %d)"
                             % (got[2], got[3], got[0], got[1], ww, wh, x0, y0))
            area = case.window
            px, py = case.at[0] - x0, case.at[1] - y0
            for i, (what, keys, timeout, looks_right) in enumerate(STEPS):
                for k in keys:
                    g.hold(k)
                if reference is None:
                    shot = steady(g, area, lambda p: looks_right(p.crop((px, py, px + 640,
                                                                         py + 480))), timeout)
                    want = shot.crop((px, py, px + 640, py + 480)) if shot else None
                else:
                    want = reference[i]
                    shot = steady(g, area, lambda p: not screens_look.faults(p, px, py, case.n,
                                                                             want), timeout)
                if shot is None:
                    g.failed = True
                    last = g.shot_area(*area)
                    name = "step%d.png" % (i + 1)
                    last.save(os.path.join(g.folder, name))
                    if want is None:
                        wrong.append("%s: not seen within %d s (%s in %s)" % (what, timeout, name, g.folder))
                    else:
                        wrong.append("%s: not seen at %dx at (%d, %d) within %d s: %s; %s (%s in %s)"
                                     % (what, case.n, case.at[0], case.at[1], timeout,
                                        "; ".join(screens_look.faults(last, px, py, case.n, want)),
                                        screens_look.describe(last, want), name, g.folder))
                    break
                seen.append(want)
                if i == 0:
                    # The window is up and at rest: what it asked for, and the grabs.
                    if xclient.asks_fullscreen(watch, w) != case.full:
                        wrong.append("the window %s full screen" %
                                     ("does not ask for" if case.full else "asks for"))
                    held = xclient.grabs(d)
                    if held:
                        wrong.append("someone holds a grab of the %s" % " and the ".join(sorted(held)))
            lines = worm_lines(g)
            if case.said is None and lines:
                wrong.append("the game said: %s" % lines)
            if case.said is not None and (len(lines) != 1 or case.said not in lines[0]):
                wrong.append("not one line naming %r on stderr but: %s" % (case.said, lines))
            if wrong:
                g.failed = True
        finally:
            watch.close()
    return wrong, seen


cases = Cases()
wrong, reference = run(REFERENCE)
cases.put(REFERENCE.what, wrong)
if len(reference) < len(STEPS):
    sys.exit("the 1x run did not show the pictures the others are compared with: %s" % wrong)

# The screens are independent: three at a time.
with concurrent.futures.ThreadPoolExecutor(3) as pool:
    runs = {pool.submit(run, c, reference): c for c in CASES}
    for f in concurrent.futures.as_completed(runs):
        case = runs[f]
        try:
            wrong, _ = f.result()
        except Exception as e:  # a run that broke counts as a failure of its own case
            wrong = ["%s: %s" % (type(e).__name__, e)]
        cases.put(case.what, wrong)

cases.end("%d of %d screens wrong:\n  %s" % (len(cases.wrong), len(CASES) + 1,
                                            "\n  ".join(cases.names())),
          "every screen shows the picture at its scale and place")
