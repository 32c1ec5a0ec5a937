"""A start that cannot go on says why in one line and ends with status 1: a missing or a damaged
data file, and no display to open a screen on."""

import os
import re
import subprocess

from drive import Game, game_dir_from_args

game = game_dir_from_args()


def remove(name):
    return lambda d: os.remove(os.path.join(d, name))


def spoil(name):
    def do(d):
        with open(os.path.join(d, name), "wb") as f:
            f.write(b"this is no picture")
    return do


cases = [
    ("help.txt missing", remove("help.txt"), True,
     r"worm: cannot read help\.txt; run worm from its game directory"),
    ("the marker picture missing", remove("graphics/select.pcx"), True,
     r"worm: cannot read graphics/select\.pcx; run worm from its game directory"),
    ("the background damaged", spoil("graphics/board.pcx"), True,
     r"worm: graphics/board\.pcx is damaged; reinstall the game directory"),
    ("no display", None, False,
     r"worm: no 640 x 480 mode at 24 or 32 bits could be set: .+"),
]

failed = []
for what, setup, display, message in cases:
    with Game(game, start=False, setup=setup) as g:
        env = g.env()
        if not display:
            env.pop("DISPLAY", None)
        r = subprocess.run(["./worm"], cwd=g.dir, env=env, capture_output=True, timeout=20)
        out = r.stdout.decode(errors="replace")
        err = r.stderr.decode(errors="replace")
        lines = err.splitlines()
        if r.returncode != 1 or out or len(lines) != 1 or not re.fullmatch(message, lines[0]):
            failed.append("%s: status %s, stdout %r, stderr %r" % (what, r.returncode, out, err))
        else:
            print("%s: %s" % (what, lines[0]))
if failed:
    raise AssertionError("\n".join(failed))
