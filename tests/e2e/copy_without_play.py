"""A game directory that has been played in: it holds a player's high scores and the temporary
files of saves that were cut short. Every end-to-end run still starts from what the build made:
the copy holds neither, and the game in it shows the default table."""

import os
import shutil
import tempfile

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, wait_menu
from scores_look import FRESH, leave, table_bytes, table_from_menu

game = game_dir_from_args()
looks = Looks(game)
PLAYED = [(900 - i, "player%d" % i) for i in range(10)]


def tree(top):
    """Every path below top, folders marked with a slash."""
    out = []
    for folder, dirs, files in os.walk(top):
        rel = os.path.relpath(folder, top)
        out += [os.path.normpath(os.path.join(rel, d)) + "/" for d in dirs]
        out += [os.path.normpath(os.path.join(rel, f)) for f in files]
    return sorted(out)


with tempfile.TemporaryDirectory(prefix="worm-played-") as scratch:
    played = os.path.join(scratch, "game")
    shutil.copytree(game, played, symlinks=True)
    for name in os.listdir(played):  # what this machine's own play left, if any
        if name.startswith("hiscores"):
            os.remove(os.path.join(played, name))
    built = tree(played)
    with open(os.path.join(played, "hiscores"), "wb") as f:
        f.write(table_bytes(PLAYED))
    for name, data in [("hiscores.new-Xy12Zw", table_bytes(PLAYED)[:40]), ("hiscores.new-000000", b"")]:
        with open(os.path.join(played, name), "wb") as f:
            f.write(data)

    with Game(played) as g:
        copied = tree(g.dir)
        expect(copied == built, "the copy holds what the build made and nothing else: extra %s, "
               "missing %s" % (sorted(set(copied) - set(built)), sorted(set(built) - set(copied))))
        wait_menu(g, looks, 0)
        table_from_menu(g, looks, FRESH, "the default table, not the player's")
        g.hold("space")
        g.wait_until(lambda p: looks.marker_at(p, 3), 10, "the menu on high scores")
        expect(leave(g, looks, 3) == 0, "worm ends with status 0")
    expect(os.path.exists(os.path.join(played, "hiscores.new-Xy12Zw")),
           "the played directory itself is left as it was")
print("a played-in game directory: the copy holds only the build's files; the default table shows")
