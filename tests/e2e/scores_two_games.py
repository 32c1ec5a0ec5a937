"""One player, two games at once in one game directory, each on a display of its own: both end
with a score that earns a place, both ask for a name, and the names are given one after the
other. The file afterwards holds both rows (the second below the first, the scores being equal),
and the second game's table screen shows both. Then the same again with the Enter keys the
other way round."""

import os

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, wait_menu
from scores_look import PROMPT, escape_held, hiscores, table_bytes, table_shows

OLD = [(-10 * (i + 1), "old%d" % i) for i in range(10)]

game = game_dir_from_args()
looks = Looks(game)


def to_prompt(g):
    """From the menu, a one-player game that ends at once with a score of 0, to the name prompt."""
    with escape_held(g):
        g.wait_until(lambda p: looks.shows(p, *PROMPT), 20, "the name prompt")


def named(g, name):
    g.type(name)
    # Every name here has three letters: centred under the prompt, they start at x 290.
    g.wait_until(lambda p: looks.shows(p, name, 290, 240), 10,
                 "%s under the prompt" % name)


with Game(game, start=False) as one, Game(game, start=False) as two:
    path = os.path.join(one.dir, "hiscores")
    one.start()
    two.start(cwd=one.dir)  # the second display's game plays in the first one's folder
    for g in (one, two):
        wait_menu(g, looks, 0)

    for first, second, names in ((one, two, ("ada", "bob")), (two, one, ("cyd", "dee"))):
        with open(path, "wb") as f:
            f.write(table_bytes(OLD))
        # Both games have read the table and wait for a name before either saves.
        to_prompt(first)
        to_prompt(second)
        named(first, names[0])
        named(second, names[1])
        first.hold("Return")
        first.wait_until(lambda p: table_shows(looks, p, [(0, names[0])] + OLD[:9]), 10,
                         "the first game's table with %s on top" % names[0])
        second.hold("Return")
        rows = [(0, names[0]), (0, names[1])] + OLD[:8]
        second.wait_until(lambda p: table_shows(looks, p, rows), 10,
                          "the second game's table with both names")
        expect(hiscores(one) == table_bytes(rows),
               "the file keeps both names %s, not %r" % (names, hiscores(one)))
        for g in (first, second):
            g.hold("space")
            wait_menu(g, looks, 0)

    for g in (one, two):
        said = [s for s in g.output().splitlines() if s.startswith("worm:")]
        expect(not said, "the games said nothing of the table: %s" % said)
print("two games at once in one folder: both names kept, whichever saves first")
