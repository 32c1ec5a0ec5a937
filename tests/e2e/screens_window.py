"""The game's window as a desktop sees it, full screen and in a window: WM_CLASS worm-arcade,
the title "Worm", the desktop icon in _NET_WM_ICON at every size it is drawn in (16 to 256), and
WM_DELETE_WINDOW among its protocols. Then its close button, at 2x too: a WM_DELETE_WINDOW
message, as a window manager sends it, ends the game from the menu with status 0."""

import os

from drive import Cases, Game, game_dir_from_args, with_settings
from icons_look import icon_faults
from menu_look import Looks
import screens_look
import xclient

game = game_dir_from_args()
looks = Looks(game)
with open(os.path.join(game, "allegro.cfg")) as f:
    CONFIG = f.read()
SIZES = (16, 24, 32, 48, 64, 128, 256)


CASES = [
    # what, screen, allegro.cfg's [worm], where the picture is and its scale
    ("full screen, 640x480", "640x480x24", {}, (0, 0, 1)),
    ("full screen, 1920x1080 (2x)", "1920x1080x24", {}, (320, 60, 2)),
    ("a window, 1920x1080 (2x)", "1920x1080x24", {"screen": "window"}, (0, 0, 2)),
]
cases = Cases()
for what, screen, settings, (x, y, n) in CASES:
    faults = []
    with Game(game, config=with_settings(CONFIG, "worm", settings), screen=screen) as g:
        d = g.link()
        w = xclient.game_window(d, g.proc.pid)
        if w is None:
            g.failed = True
            cases.put(what, ["no window of the game's process is shown within 20 s"])
            continue
        if xclient.wm_class(w) != ("worm-arcade", "worm-arcade"):
            faults.append("WM_CLASS is %s" % (xclient.wm_class(w),))
        for name in ("WM_NAME", "_NET_WM_NAME"):
            title = xclient.text_property(w, name)
            if title != "Worm" and (title is not None or name == "WM_NAME"):
                faults.append("%s is %r" % (name, title))
        faults += icon_faults(w, SIZES)
        if "WM_DELETE_WINDOW" not in xclient.atom_list(w, "WM_PROTOCOLS"):
            faults.append("WM_PROTOCOLS lacks WM_DELETE_WINDOW: %s"
                          % xclient.atom_list(w, "WM_PROTOCOLS"))

        # The close button, from the menu.
        wx, wy, ww, wh = xclient.rect(w)
        def marker_on_top(p):
            return looks.marker_at(screens_look.small(p, x, y, n), 0)
        try:
            # The title waits for a key; the menu ignores Escape.
            g.wait_for(lambda: marker_on_top(g.shot_area(wx, wy, ww, wh)), 40,
                       "menu at %dx at (%d, %d) in the window" % (n, x, y), nudge="Escape",
                       every=0.55)
            xclient.ask_to_close(d, w)
            status = g.finish(10)
            if status != 0:
                faults.append("closing the window ends the game with status %s" % status)
        except AssertionError as e:
            faults.append(str(e))
        if faults:
            g.failed = True
    cases.put(what, faults)

cases.end("wrong: %s" % ", ".join(cases.names()),
          "the window is named, shows its icon and closes with status 0")
