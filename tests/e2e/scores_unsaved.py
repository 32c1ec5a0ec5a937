"""High scores that cannot be saved, in ways that hold for every user, root included.

First hiscores is a link to a table whose name is so long that no file can be made beside it
under a longer name: a score that enters is still asked for, shown and kept for the rest of the
run; the game says so in one line, leaves the old table as it was, and ends normally. Then
hiscores is a directory, which cannot even be read: the game says so in one line, plays on with
the default table, and leaves the directory alone."""

import os

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, wait_menu
from scores_look import (FRESH, PROMPT, after_game, entered_on_top, escape_held, leave, table_bytes,
                         table_from_menu)

OLD = [(-5 * (i + 1), "r%d" % i) for i in range(10)]
LONG = "t" * 250  # a name the file system takes, but not with anything added to it

game = game_dir_from_args()
looks = Looks(game)


def linked(folder):
    with open(os.path.join(folder, LONG), "wb") as f:
        f.write(table_bytes(OLD))
    os.symlink(LONG, os.path.join(folder, "hiscores"))


def messages(g):
    return [s for s in g.output().splitlines() if s.startswith("worm:")]


with Game(game, setup=linked) as g:
    before = sorted(os.listdir(g.dir))
    rows, table = entered_on_top(g, looks, "bo", OLD)
    said = messages(g)
    expect(len(said) == 1 and "save" in said[0] and "high scores" in said[0],
           "one line says that the high scores were not saved: %s" % said)
    with open(os.path.join(g.dir, LONG), "rb") as f:
        expect(f.read() == table_bytes(OLD), "the old table is left as it was")
    expect(os.readlink(os.path.join(g.dir, "hiscores")) == LONG, "hiscores is still the link")
    expect(sorted(os.listdir(g.dir)) == before, "files left behind: %s"
           % (set(os.listdir(g.dir)) - set(before)))

    # The table of this run lives on: the menu's high scores show it as it was after the game.
    g.hold("space")
    g.wait_until(lambda p: looks.menu_shows(p, 0, 3, 1, 10), 10, "the menu after the table")
    table_from_menu(g, looks, rows, "the kept table from the menu", table)
    g.hold("space")
    g.wait_until(lambda p: looks.marker_at(p, 3), 10, "the menu on high scores")

    status = leave(g, looks, 3)
    expect(status == 0, "worm ends with status 0 after a table it could not save, not %s" % status)
    expect(messages(g) == said, "nothing more is said after the one line: %s" % messages(g))

with Game(game, setup=lambda folder: os.mkdir(os.path.join(folder, "hiscores"))) as g:
    wait_menu(g, looks, 0)
    with escape_held(g):  # 0 earns no place in the default table: the menu comes straight back
        shot = g.wait_until(lambda p: looks.shows(p, *PROMPT) or after_game(looks, p), 20,
                            "the menu after the game")
    expect(looks.menu_shows(shot, 0, 3, 1, 10), "the menu follows the game", g, "menu.png")
    said = messages(g)
    expect(len(said) == 1 and "high scores" in said[0],
           "one line says that the high scores cannot be read or kept: %s" % said)
    table_from_menu(g, looks, FRESH, "the default table from the menu")
    g.hold("space")
    g.wait_until(lambda p: looks.marker_at(p, 3), 10, "the menu on high scores")
    status = leave(g, looks, 3)
    expect(status == 0, "worm ends with status 0 beside a hiscores directory, not %s" % status)
    expect(messages(g) == said, "nothing more is said after the one line: %s" % messages(g))
    expect(os.path.isdir(os.path.join(g.dir, "hiscores")) and
           not os.listdir(os.path.join(g.dir, "hiscores")), "the directory is left as it was")
print("unsaved high scores: one line said, the new row shown and kept for the run, exit 0; "
      "a directory in the file's place is left alone")
