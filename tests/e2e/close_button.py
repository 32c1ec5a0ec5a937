"""The window's close button: a WM_DELETE_WINDOW message, as a window manager sends it, ends worm
at once with status 0 wherever it is (the title, the menu, a game, a paused game, the name entry),
with no farewell, and leaves hiscores exactly as it was; a name that was being typed is dropped."""

import os
import time

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, rate_line, wait_menu
from scores_look import OLD, hiscores, table_bytes, table_file, typing_a_name
import xclient

game = game_dir_from_args()
looks = Looks(game)
with open(os.path.join(game, "allegro.cfg")) as f:
    WINDOWED = f.read().replace("\nscreen = full\n", "\nscreen = window\n")
assert "\nscreen = window\n" in WINDOWED, "the game's allegro.cfg names no screen = full"


def game_window(d):
    """The top-level 640 x 480 window that shows the game (in full screen there is also a small
    hidden one that the library makes at start-up)."""
    for w in d.root_window().children():
        if w.geometry()[2:] == (640, 480) and w.viewable():
            return w
    return None


def asks_to_be_told(d):
    """The top-level window that lists WM_DELETE_WINDOW in its WM_PROTOCOLS, the one a window
    manager would tell (in full screen the small hidden one)."""
    delete = d.atom("WM_DELETE_WINDOW")
    for w in d.root_window().children():
        p = w.property("WM_PROTOCOLS")
        if p is not None and delete in p[2]:
            return w
    return None


def close_window(g, find=game_window):
    """Sends WM_DELETE_WINDOW to the game's window; returns when it is on its way."""
    d = xclient.Connection(g.display)
    try:
        deadline = time.time() + 10
        w = find(d)
        while w is None and time.time() < deadline:
            time.sleep(0.1)
            w = find(d)
        expect(w is not None, "a window of the game to tell (%s)" % find.__name__, g)
        xclient.ask_to_close(d, w)
    finally:
        d.close()



def playing(shot):
    """A game prints its frame-rate line in red at the bottom left, and shows no menu marker."""
    return rate_line(shot) and looks.marker_entry(shot) is None


def to_game(g):
    wait_menu(g, looks, 0)
    g.hold("Return")
    g.wait_until(playing, 15, "a game with its frame-rate line")


def paused(g):
    to_game(g)
    g.down("p")  # the game holds while P is down, until Enter
    # Held, it draws nothing more: the worm, which moves every tick, stands still.
    g.wait_steady(playing, 10, "game held still by P", still=0.3)


def typing(g):
    typing_a_name(g, looks)


def title(g):
    g.wait_until(lambda p: p.getpixel((320, 240)) != (0, 0, 0), 20, "the title's zoom")


def menu(g):
    wait_menu(g, looks, 0)


cases = [
    # what, allegro.cfg, where to be when the window closes, which window is told
    ("the title, in a window", WINDOWED, title, game_window),
    ("the menu", None, menu, game_window),
    ("the menu, told through the window that asks for it", None, menu, asks_to_be_told),
    ("a game", None, to_game, game_window),
    ("a paused game", None, paused, game_window),
    ("the name entry, two letters typed", None, typing, game_window),
]
for what, config, reach, find in cases:
    with Game(game, config=config, setup=table_file) as g:
        before = sorted(os.listdir(g.dir))
        reach(g)
        close_window(g, find)
        # Not a measure of speed: a farewell or any screen that waits for a key would never end.
        status = g.finish(10)
        expect(status == 0, "closing the window in %s ends worm with status 0, not %s; it said: %s"
               % (what, status, g.output()))
        expect(hiscores(g) == table_bytes(OLD), "closing in %s leaves hiscores as it was" % what)
        expect(sorted(os.listdir(g.dir)) == before,
               "closing in %s leaves no file behind: %s" % (what, sorted(os.listdir(g.dir))))
        said = [l for l in g.output().splitlines() if l.startswith("worm:") or "Allegro" in l]
        expect(not said, "closing in %s says nothing of its own: %s" % (what, said))
    print("closed in %s: status 0, hiscores whole" % what)
