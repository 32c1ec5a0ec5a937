"""The screen for one run: WORM_SCREEN, which the launcher sets for --window and --fullscreen,
over the screen allegro.cfg keeps, on a 1920 x 1080 screen with no window manager.

- screen = full kept, WORM_SCREEN=window: the game comes up in a 1280 x 960 window in the middle,
  the menu at 2x in it; left by the menu, it leaves allegro.cfg as it was, byte for byte;
- screen = window kept, WORM_SCREEN=full: full screen, the menu at 2x in the middle; the same;
- screen = full kept, WORM_SCREEN=window, then F11 twice: full screen, then the window again,
  which is now the player's own choice: allegro.cfg keeps screen = window."""

import os
import time

from drive import Cases, Game, game_dir_from_args, with_settings
from menu_look import Looks
import screens_look
import xclient

game = game_dir_from_args()
looks = Looks(game)
with open(os.path.join(game, "allegro.cfg")) as f:
    CONFIG = f.read()
SCREEN = (0, 0, 1920, 1080)
WINDOW = (320, 60, 1280, 960)
MENU_IN_FULL = (320, 60)  # the 2x picture in the middle of the screen
MENU_IN_WINDOW = (0, 0)   # the window is the 2x picture


def kept_screen(path):
    """[worm]'s screen in the file, as the library reads it (the first one counts)."""
    section = ""
    with open(path) as f:
        for line in f:
            words = line.strip()
            if words.startswith("["):
                section = words.lower()
            elif section == "[worm]" and words.split("=")[0].strip().lower() == "screen":
                return words.split("=", 1)[1].strip()
    return None


def shows_menu(g, w, at):
    """Whether the window w is where it is and shows the menu at 2x from `at` in it."""
    x, y, ww, wh = xclient.rect(w)
    return looks.marker_at(screens_look.small(g.shot_area(x, y, ww, wh), at[0], at[1], 2), 0)


def wait_placed(g, w, rect, at, what, timeout):
    """Waits until the window is at rect and shows the menu from `at`; a fault, or None."""
    deadline = time.time() + timeout
    while True:
        g.check_running(what)
        now = xclient.rect(w)
        if now == rect and shows_menu(g, w, at):
            return None
        if time.time() > deadline:
            g.failed = True
            g.save("once.png")
            return "%s: the window is %dx%d at (%d, %d), not %dx%d at (%d, %d), or shows no " \
                   "menu at 2x at (%d, %d) in it" % ((what,) + now[2:] + now[:2] + rect[2:]
                                                     + rect[:2] + at)
        time.sleep(0.1)


def leave(g):
    """From the menu, its marker on top: down to exit, Enter, a key for the page after; the
    status, or a fault."""
    for _ in range(7):
        g.hold("Down")
    g.hold("Return")
    g.tap_until_gone("space", timeout=30)
    return g.finish(5)


CASES = [
    # what, the kept screen, WORM_SCREEN, F11 presses, where the window is then, the kept screen
    # after the run
    ("a window for this run over a kept full screen", "full", "window", 0, WINDOW, "full"),
    ("full screen for this run over a kept window", "window", "full", 0, SCREEN, "window"),
    ("F11 twice in a window given for this run", "full", "window", 2, WINDOW, "window"),
]
cases = Cases()
for what, kept, once, presses, rect, after in CASES:
    faults = []
    config = with_settings(CONFIG, "worm", {"screen": kept})
    with Game(game, config=config, screen="1920x1080x24", env={"WORM_SCREEN": once}) as g:
        cfg = os.path.join(g.dir, "allegro.cfg")
        with open(cfg) as f:
            before = f.read()
        w = xclient.game_window(g.link(), g.proc.pid)
        if w is None:
            g.failed = True
            cases.put(what, ["no window of the game's process is shown within 60 s"])
            continue
        first = WINDOW if once == "window" else SCREEN
        # The title waits for a key; the menu ignores Escape.
        try:
            g.wait_for(lambda: xclient.rect(w) == first and shows_menu(
                g, w, MENU_IN_WINDOW if first == WINDOW else MENU_IN_FULL), 40,
                "the menu in a window of %dx%d at (%d, %d)" % (first[2:] + first[:2]),
                nudge="Escape", every=0.55)
        except AssertionError:
            x, y, ww, wh = xclient.rect(w)
            faults.append("at the start the window is %dx%d at (%d, %d), not %dx%d at (%d, %d)"
                          % ((ww, wh, x, y) + first[2:] + first[:2]))
        for press in range(presses):
            if faults:
                break
            g.hold("F11")
            to = SCREEN if (first == WINDOW) == (press % 2 == 0) else WINDOW
            fault = wait_placed(g, w, to, MENU_IN_WINDOW if to == WINDOW else MENU_IN_FULL,
                                "after F11 number %d" % (press + 1), 10)
            if fault:
                faults.append(fault)
        if not faults and xclient.rect(w) != rect:
            faults.append("the window ends at %s, not %s" % (xclient.rect(w), rect))
        if not faults:
            status = leave(g)
            if status != 0:
                faults.append("leaving by the menu ends the game with status %s" % status)
            with open(cfg) as f:
                now = f.read()
            if kept_screen(cfg) != after:
                faults.append("allegro.cfg keeps screen = %s, not %s:\n%s"
                              % (kept_screen(cfg), after, now))
            elif after == kept and now != before:
                faults.append("allegro.cfg was written:\n%s\nnot\n%s" % (now, before))
        if faults:
            g.failed = True
    cases.put(what, faults)

cases.end("wrong: %s" % ", ".join(cases.names()),
          "the screen given for one run plays, is never written, and F11 still keeps the "
          "player's choice")
