"""High scores through the real game: the reset tool's table, a score of 0 that earns no place
in it and leaves the file untouched, the same score entering a table of negative scores under a
typed name (Ctrl+Alt+End, the library's kill key, ending nothing on the way), the table screen
with the new row marked, the table again from the menu, and the file left on disk at the exit."""

import os
import subprocess
import time

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, wait_menu
from scores_look import (FRESH, PROMPT, after_game, bar_marks, escape_held, hiscores, leave,
                         table_bytes, table_from_menu, table_shows)

OLD = [(-10 * (i + 1), name) for i, name in
       enumerate(["kim", "lou", "max", "ned", "ola", "pia", "quin", "rex", "sue", "tod"])]

game = game_dir_from_args()
looks = Looks(game)


with Game(game, start=False) as g:
    path = os.path.join(g.dir, "hiscores")

    # The reset tool replaces whatever was there by the 95-byte default table, saying nothing.
    with open(path, "wb") as f:
        f.write(bytes(range(256)) * 2)
    done = subprocess.run(["./reset"], cwd=g.dir, capture_output=True, timeout=10)
    expect(done.returncode == 0 and not done.stdout and not done.stderr,
           "reset ends with status 0 and prints nothing, not %s %r %r"
           % (done.returncode, done.stdout, done.stderr))
    fresh = table_bytes(FRESH)
    expect(len(fresh) == 95 and hiscores(g) == fresh,
           "reset writes the default table, not %r" % hiscores(g))

    g.start()
    wait_menu(g, looks, 0)

    # A score of 0 does not beat the fresh table's 0: no name is asked for, the menu follows
    # directly, and the file, which already holds the table, is not written again.
    os.utime(path, (1e9, 1e9))
    inode = os.stat(path).st_ino
    with escape_held(g):
        shot = g.wait_until(lambda p: looks.shows(p, *PROMPT) or after_game(looks, p), 20,
                            "the menu or a name prompt after the game")
    expect(not looks.shows(shot, *PROMPT), "a score of 0 earned a place in the fresh table", g,
           "fresh.png")
    expect(looks.menu_shows(shot, 0, 3, 1, 10), "the menu follows the game directly", g, "menu.png")
    expect(hiscores(g) == fresh, "a score that earns no place leaves the same 95 bytes, not %r"
           % hiscores(g))
    expect(os.stat(path).st_mtime == 1e9 and os.stat(path).st_ino == inode,
           "the file was written again although the table did not change")

    # On a table of negative scores the 0 enters at the top under the typed name.
    with open(path, "wb") as f:
        f.write(table_bytes(OLD))
    with escape_held(g):  # the menu is still on the last game's end picture: wait for the prompt
        board = g.wait_until(lambda p: looks.shows(p, *PROMPT), 20,
                             "the name prompt (a score of 0 beats -10)")
    # The library's kill key does nothing here: the name is still asked for, and saved.
    g.down("Control_L")
    g.down("Alt_L")
    g.hold("End", 0.12, 0)
    g.up("Alt_L")
    g.up("Control_L")
    time.sleep(0.5)  # time for a kill key that worked to end the game
    expect(g.running(), "Ctrl+Alt+End ended worm (status %s) during name entry" % g.proc.poll())
    g.type("ada")
    g.wait_until(lambda p: looks.shows(p, "ada", 290, 240), 10, "ada under the prompt")
    g.hold("Return")
    rows = [(0, "ada")] + OLD[:9]
    table = g.wait_until(lambda p: table_shows(looks, p, rows), 10, "the table with ada on top")
    wrong = bar_marks(looks, table, board, rows, 0)
    expect(wrong is None, "the bar over the new row: %s" % wrong, g, "bar.png")
    expect(hiscores(g) == table_bytes(rows),
           "the new row on top, the old rows 0 to 8 below it and the last gone, not %r"
           % hiscores(g))
    time.sleep(0.7)
    expect(table_shows(looks, g.shot(), rows), "the table stays until a key", g, "gone.png")
    g.hold("space")
    g.wait_until(lambda p: looks.menu_shows(p, 0, 3, 1, 10), 10, "the menu after the table")

    # From the menu the same table, again with its top row marked.
    table_from_menu(g, looks, rows, "the table from the menu", table)
    time.sleep(0.7)
    expect(table_shows(looks, g.shot(), rows), "the table stays until a key", g, "gone.png")
    g.hold("space")
    shot = g.wait_until(lambda p: looks.marker_at(p, 3), 10, "the menu on high scores")
    expect(looks.menu_shows(shot, 3, 3, 1, 10), "the menu is back on high scores", g, "back.png")

    status = leave(g, looks, 3)
    expect(status == 0, "exit ends worm with status 0, not %s" % status)
    expect(hiscores(g) == table_bytes(rows), "the file after the exit is %r" % hiscores(g))
    said = [s for s in g.output().splitlines() if s.startswith("worm:")]
    expect(not said, "a run whose table saves says nothing: %s" % said)
print("high scores: reset table, no place for 0 in it, ada entered and marked on top, kept on exit")
