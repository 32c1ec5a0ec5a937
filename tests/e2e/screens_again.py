"""A picture that reached the screen only in part is whole again a moment after the game last
showed something. A compositing manager under load can put only part of a frame on the screen,
and the menu then waits for a key with the rest of the screen wrong. Here a client of the test's
own paints over the lower half of the game's window, which the game hears nothing of; the paint
stays while the menu waits. Then Down moves the marker, which changes only the marker's rows, and
within a few seconds the whole menu is back, the painted half with it."""

import time

import numpy as np

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, leave_by_exit, wait_menu
import xclient

PAINT = (0, 260, 640, 220)  # over the last four entries and the values, not the marker's rows
MAGENTA = 0xFF00FF

game = game_dir_from_args()
looks = Looks(game)


def painted(shot):
    x, y, w, h = PAINT
    a = np.asarray(shot.convert("RGB"))[y:y + h, x:x + w]
    return bool(np.all((a[..., 0] == 255) & (a[..., 1] == 0) & (a[..., 2] == 255)))


with Game(game) as g:
    shot = wait_menu(g, looks, 0)
    expect(looks.menu_shows(shot, 0, 3, 1, 10), "the whole menu, the marker on its first entry",
           g, "menu.png")
    time.sleep(1.0)  # the menu has stood still for long enough
    # The game draws into the child of its top window; paint goes where the picture does.
    top = xclient.game_window(g.link(), g.proc.pid)
    kids = top.children()
    (kids[-1] if kids else top).fill(*PAINT, MAGENTA)
    time.sleep(1.0)
    shot = g.shot()
    expect(painted(shot), "the paint stays while the menu waits for a key (the game does not "
           "show its picture again and again by itself)", g, "painted.png")
    g.hold("Down")
    g.wait_until(lambda p: looks.menu_shows(p, 1, 3, 1, 10), 5,
                 "whole menu again, the marker on its second entry")
    g.hold("Up")  # back to the first entry, and round to the last: exit
    g.hold("Up")
    g.wait_until(lambda p: looks.marker_at(p, 7), 15, "the marker on exit")
    leave_by_exit(g, "exit gives status 0")
print("screens again: a picture lost on its way to the screen is whole again after the next key")
