"""A save of the high scores whose folder another program keeps locked, as anyone who may read the
folder can (`flock -s FOLDER sleep 600`). Held throughout: the save gives up within its bound and
says so in one line, the table screen shows the new row all the same, the file is left as it was,
and the game goes on to the menu. Held while the X server goes away, then let go: the name still
reaches the file before the game ends, with status 1 and a line that says why."""

import fcntl
import os
import subprocess
import time

from drive import Game, expect, game_dir_from_args
from menu_look import Looks
from scores_look import (OLD, PROMPT, hiscores, saving_in_folder, table_bytes, table_file,
                         table_shows, typing_a_name)

game = game_dir_from_args()
looks = Looks(game)



def messages(g):
    return [s for s in g.output().splitlines() if s.startswith("worm:")]


def entered_while_locked(g, name):
    """The name typed and entered with the folder locked; the save is then waiting. Gives the
    lock's file descriptor, to close."""
    typing_a_name(g, looks, name)
    lock = os.open(g.dir, os.O_RDONLY)
    fcntl.flock(lock, fcntl.LOCK_SH)
    try:
        g.hold("Return")
        g.wait_for(lambda: saving_in_folder(g), 10, "the save waiting for the folder's lock")
        time.sleep(0.3)  # and waiting still
        expect(looks.shows(g.shot(), *PROMPT), "the name entry stays while the save waits", g,
               "waiting.png")
    except BaseException:
        os.close(lock)
        raise
    return lock


with Game(game, setup=table_file) as g:
    lock = entered_while_locked(g, "ada")
    try:
        rows = [(0, "ada")] + OLD[:9]
        began = time.time()
        g.wait_until(lambda p: table_shows(looks, p, rows), 15,
                     "the table with ada on top, the save given up")
        took = time.time() - began
        expect(hiscores(g) == table_bytes(OLD), "the file is left as it was")
        said = messages(g)
        expect(said == ["worm: cannot save the high scores to hiscores: another program has held "
                        "the lock on its folder for 5 s"], "one line says why: %s" % said)
        g.hold("space")
        g.wait_until(lambda p: looks.menu_shows(p, 0, 3, 1, 10), 10, "the menu after the table")
    finally:
        os.close(lock)
print("a folder locked throughout: the save gave up after %.1f s, the row shown, the game on" % took)

with Game(game, setup=table_file) as g:
    lock = entered_while_locked(g, "bob")
    try:
        g.xvfb.kill()
        g.xvfb.wait()
        time.sleep(1)
    finally:
        os.close(lock)
    try:
        status = g.proc.wait(15)
    except subprocess.TimeoutExpired:
        status = None
    expect(status == 1, "worm ends with status 1 once its X server has gone, not %s" % status)
    expect(hiscores(g) == table_bytes([(0, "bob")] + OLD[:9]),
           "the name entered reached the file: %r" % hiscores(g))
    said = messages(g)
    expect(said == ["worm: the connection to the X display was lost; the game ends"],
           "one line says why it ended: %s" % said)
print("the X server gone while a save waited: the name saved, then the end with status 1")
