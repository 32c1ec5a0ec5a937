"""The main loop through help and the high-score table back to the menu, each time on the
entry last chosen, then exit: the process ends by itself with status 0."""

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, leave_by_exit, wait_menu

game = game_dir_from_args()
looks = Looks(game)

with Game(game) as g:
    wait_menu(g, looks, 0)
    at = 0
    for entry in (2, 3):  # help, then high scores
        # One step at a time, each seen on the screen: a look taken before a slow menu has
        # moved would otherwise send the marker past its entry.
        while at != entry:
            at += 1
            g.hold("Down")
            g.wait_until(lambda p: looks.marker_entry(p) == at, 15, "the marker on entry %d" % at)
        g.hold("Return")
        shot = wait_menu(g, looks, entry, timeout=40)
        expect(looks.menu_shows(shot, entry, 3, 1, 10), "the menu is back on entry %d" % entry, g,
               "back%d.png" % entry)

    g.hold("Up")
    g.hold("Up")
    g.hold("Up")
    g.hold("Up")
    g.wait_until(lambda p: looks.marker_at(p, 7), 15, "the marker wrapped round to exit")
    leave_by_exit(g, "exit ends worm with status 0")
    lines = [l for l in g.output().splitlines() if l.startswith("worm:") or "Allegro" in l]
    expect(not lines, "a clean exit says nothing of its own: %s" % lines)
print("main loop: help and high scores come back to their entries; exit ends with status 0")
