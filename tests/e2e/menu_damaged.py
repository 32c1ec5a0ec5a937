"""The menu with its marker picture, its click and the music damaged: the game still starts, a
plain white frame stands in for the marker and moves with the keys, and exit gives status 0."""

import os

from drive import Game, expect, game_dir_from_args
from menu_look import ENTRIES, MARKER_TOPS, Looks, leave_by_exit

game = game_dir_from_args()
looks = Looks(game)
WHITE = (255, 255, 255)


def spoil(d):
    for name in ("graphics/select.pcx", "sound/mm2.wav", "sound/bgm.mid"):
        with open(os.path.join(d, name), "wb") as f:
            f.write(b"not what it should be")


def frame_at(shot, n):
    """The stand-in marker: a 440 x 50 white frame at entry n's marker place, 100 from the left."""
    x0, y0 = 100, MARKER_TOPS[n]
    corners = [(x0, y0), (x0 + 439, y0), (x0, y0 + 49), (x0 + 439, y0 + 49), (x0 + 1, y0 + 25)]
    return all(shot.getpixel(p) == WHITE for p in corners)


def frame_entry(shot):
    found = [n for n in range(8) if frame_at(shot, n)]
    return found[0] if len(found) == 1 else None


with Game(game, setup=spoil) as g:
    # Escape ends the title, and the menu ignores it.
    shot = g.wait_steady(lambda p: frame_entry(p) == 0, 40, "menu with a plain frame on entry 0",
                         nudge="Escape", every=0.55)
    expect(all(looks.shows(shot, t, x, y) for t, x, y in ENTRIES),
           "every entry shows inside and around the frame", g, "entries.png")
    for key, n in [("Down", 1), ("Down", 2), ("Up", 1), ("Up", 0), ("Up", 7)]:
        g.hold(key)
        g.wait_until(lambda p: frame_entry(p) == n, 15, "the frame on entry %d" % n)
    leave_by_exit(g, "exit gives status 0")
print("damaged marker, click and music: a plain frame moves with the keys, exit gives 0")
