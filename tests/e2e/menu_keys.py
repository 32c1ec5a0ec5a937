"""The menu on the real screen: its first picture, the marker moving and wrapping, a speed change."""

from drive import Game, expect, game_dir_from_args
from menu_look import SPEED, Looks, wait_menu, wait_shows

game = game_dir_from_args()
looks = Looks(game)

with Game(game) as g:
    shot = wait_menu(g, looks, 0)
    expect(looks.menu_shows(shot, 0, 3, 1, 10),
           "the first menu shows every entry, speed 3, music 1, volume 10 and the marker on the top",
           g, "first.png")

    moves = [("Down", 1), ("Down", 2), ("Up", 1), ("Up", 0), ("Up", 7), ("Down", 0)]
    for key, n in moves:
        g.hold(key)
        shot = g.wait_until(lambda p: looks.marker_entry(p) == n, 15,
                            "the marker on entry %d" % n)
        expect(looks.menu_shows(shot, n, 3, 1, 10), "after %s the menu is whole with its marker on %d"
               % (key, n), g, "move.png")

    for key in ["Down"] * 4 + ["Right"]:
        g.hold(key)
    wait_shows(g, looks, 4, 4, 1, 10, "Right on the speed shows 4")
    for key in ["Right", "Right", "Right"]:
        g.hold(key)
    shot = g.wait_until(lambda p: looks.value_is(p, 5, range(1, 6), SPEED, 4), 15, "speed 5")
    for key in ["Left"] * 6:
        g.hold(key)
    wait_shows(g, looks, 4, 1, 1, 10, "the speed stops at 1")

    # Escape and Enter on a setting change nothing.
    g.hold("Escape")
    g.hold("Return")
    g.hold("Up")
    shot = g.wait_until(lambda p: looks.marker_entry(p) == 3, 15, "the marker on entry 3")
    expect(g.running(), "Enter on a setting does not leave the menu")
    expect(looks.menu_shows(shot, 3, 1, 1, 10), "the menu after Escape and Enter on a setting", g,
           "still.png")
print("menu: first picture, moves, wrap-around and speed changes seen")
