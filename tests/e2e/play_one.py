"""A one-player game from the menu: it starts, Escape ends it, a score that takes a place is
entered and shown in the table, and the menu comes back with its marker on "one player game" and
the speed that was set before the game."""

import time

from drive import Game, game_dir_from_args
from menu_look import SPEED, Looks, expect, wait_menu

RED = (255, 0, 0)

game = game_dir_from_args()
looks = Looks(game)


def playing(shot):
    """A game prints its frame-rate line in red at the bottom left, and shows no menu marker."""
    p = shot.load()
    line = any(p[x, y] == RED for y in range(470, 480) for x in range(0, 200))
    return line and looks.marker_entry(shot) is None


with Game(game) as g:
    wait_menu(g, looks, 0)
    for key in ["Down"] * 4 + ["Right"] + ["Up"] * 4:
        g.hold(key)
    g.wait_until(lambda p: looks.marker_at(p, 0) and looks.value_is(p, 4, range(1, 6), SPEED, 0),
                 5, "speed 4 and the marker back on top")

    g.hold("Return")
    g.wait_until(playing, 10, "a game with its frame-rate line")
    time.sleep(0.5)
    expect(playing(g.shot()), "the game goes on until Escape", g, "early.png")
    g.hold("Escape", 0.25)

    # With a fresh table any score above 0 takes a place: then the name is asked for and the
    # table follows. A score of 0 goes straight back to the menu.
    asked = tabled = False
    deadline = time.time() + 30
    while True:
        shot = g.shot()
        if looks.marker_at(shot, 0):
            break
        expect(time.time() < deadline, "back to the menu within 30 s after the game", g, "lost.png")
        if not asked and looks.shows(shot, "enter your name", 170, 210):
            asked = True
            g.type("tester")
            g.hold("Return")
        elif looks.shows(shot, "high scores", 210, 75) and looks.marker_entry(shot) is None:
            tabled = True
            g.hold("space")
        time.sleep(0.1)
    expect(tabled or not asked, "a score that took a place is shown in the table", g, "table.png")
    shot = wait_menu(g, looks, 0, timeout=5)
    expect(looks.menu_shows(shot, 0, 4, 1, 10),
           "after the game the menu shows its entries, the marker on top and speed 4 still", g,
           "after.png")
    print("the score %s" % ("was entered and shown in the table" if asked else "took no place"))
print("one-player game: started, ended by Escape, back at the menu with speed 4")
