"""A one-player game from the menu: it starts, Escape ends it, a score that takes a place is
entered and shown in the table, and the menu comes back with its marker on "one player game" and
the speed that was set before the game."""

import time

from drive import Game, expect, game_dir_from_args
from menu_look import SPEED, Looks, rate_line, wait_menu
from scores_look import PROMPT

game = game_dir_from_args()
looks = Looks(game)


def playing(shot):
    """A game prints its frame-rate line in red at the bottom left, and shows no menu marker."""
    return rate_line(shot) and looks.marker_entry(shot) is None


def table(shot):
    return looks.shows(shot, "high scores", 210, 75) and looks.marker_entry(shot) is None


with Game(game) as g:
    wait_menu(g, looks, 0)
    for key in ["Down"] * 4 + ["Right"] + ["Up"] * 4:
        g.hold(key)
    g.wait_until(lambda p: looks.marker_at(p, 0) and looks.value_is(p, 4, range(1, 6), SPEED, 0),
                 5, "speed 4 and the marker back on top")

    g.hold("Return")
    g.wait_until(playing, 10, "a game with its frame-rate line")
    time.sleep(0.5)  # half a second of play, which must not end the game by itself
    expect(playing(g.shot()), "the game goes on until Escape", g, "early.png")
    g.hold("Escape", 0.25)

    # With a fresh table any score above 0 takes a place: then the name is asked for and the
    # table follows. A score of 0 goes straight back to the menu.
    shot = g.wait_until(lambda p: looks.shows(p, *PROMPT) or looks.marker_at(p, 0), 30,
                        "name prompt or the menu after the game")
    asked = looks.shows(shot, *PROMPT)
    if asked:
        g.type("tester")
        g.hold("Return")
        g.wait_until(table, 10, "table after the name, showing the score that took a place")
        g.hold("space")
    shot = wait_menu(g, looks, 0, timeout=10)
    expect(looks.menu_shows(shot, 0, 4, 1, 10),
           "after the game the menu shows its entries, the marker on top and speed 4 still", g,
           "after.png")
    print("the score %s" % ("was entered and shown in the table" if asked else "took no place"))
print("one-player game: started, ended by Escape, back at the menu with speed 4")
