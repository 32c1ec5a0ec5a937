"""The help page from the menu: help.txt drawn line by line from the top left, kept until a key,
then the menu again with its marker on "help"."""

import os
import time

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, wait_menu

game = game_dir_from_args()
looks = Looks(game)


def page_lines(path, shown=15):
    """The lines a page shows, read as the game reads them: at most 99 bytes a line, a longer
    line going on in the next; the first `shown` of them fit on the screen."""
    lines = []
    with open(path, "rb") as f:
        for whole in f:
            while whole:
                lines.append(whole[:99].decode())
                whole = whole[99:]
    return lines[:shown]


lines = page_lines(os.path.join(game, "help.txt"))
expect(lines and lines[0].strip(), "help.txt has no first line to look for")


def page(shot):
    """Every visible line that has something to draw stands in its place."""
    return all(looks.shows(shot, t, 23, 58 + 30 * i) for i, t in enumerate(lines) if t.strip())


with Game(game) as g:
    wait_menu(g, looks, 0)
    for n in (1, 2):
        g.hold("Down")
        g.wait_until(lambda p: looks.marker_at(p, n), 5, "the marker on entry %d" % n)
    g.hold("Return")
    g.wait_until(lambda p: looks.shows(p, lines[0], 23, 58), 10, "help.txt's first line")
    shot = g.wait_steady(page, 10, "page with help.txt's lines 30 pixels apart from (23, 58)")
    expect(looks.marker_entry(shot) is None, "no menu marker on the help page", g, "page.png")
    time.sleep(0.5)  # half a second without a key, which must change nothing
    expect(g.shot().tobytes() == shot.tobytes(), "the page stays until a key", g, "gone.png")

    g.hold("space")
    shot = g.wait_steady(lambda p: looks.marker_at(p, 2), 10, "menu on help after a key")
    expect(looks.menu_shows(shot, 2, 3, 1, 10), "the menu is back whole, its marker on help", g,
           "back.png")
print("help page: help.txt shown from (23, 58) until a key, then the menu on help")
