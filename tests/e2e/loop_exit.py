"""The main loop through help and the high-score table back to the menu, each time on the
entry last chosen, then exit: the process ends by itself with status 0."""

import time

from drive import Game, game_dir_from_args
from menu_look import Looks, expect, wait_menu

game = game_dir_from_args()
looks = Looks(game)

with Game(game) as g:
    wait_menu(g, looks, 0)
    for entry in (2, 3):  # help, then high scores
        while looks.marker_entry(g.shot()) != entry:
            g.hold("Down")
        g.hold("Return")
        shot = wait_menu(g, looks, entry, timeout=20)
        expect(looks.menu_shows(shot, entry, 3, 1, 10), "the menu is back on entry %d" % entry, g,
               "back%d.png" % entry)

    g.hold("Up")
    g.hold("Up")
    g.hold("Up")
    g.hold("Up")
    g.wait_until(lambda p: looks.marker_at(p, 7), 5, "the marker wrapped round to exit")
    g.hold("Return")
    # The farewell may end on a key: tap one now and then until the game has gone.
    deadline = time.time() + 40
    while g.running() and time.time() < deadline:
        time.sleep(1.0)
        if g.running():
            g.hold("space", 0.05, 0.0)
    status = g.finish(5)
    expect(status == 0, "exit ends worm with status 0, not %s; it said: %s" % (status, g.output()))
    lines = [l for l in g.output().splitlines() if l.startswith("worm:") or "Allegro" in l]
    expect(not lines, "a clean exit says nothing of its own: %s" % lines)
print("main loop: help and high scores come back to their entries; exit ends with status 0")
