"""A start that cannot go on says why in one line and ends with status 1: a missing or a damaged
data file, a background of another size than the game is laid out for, no display to open a
screen on, and a display of colour maps (an 8-bit screen), where the picture would come out in
the wrong colours."""

import os
import re
import subprocess

from PIL import Image

from drive import Cases, Game, game_dir_from_args

game = game_dir_from_args()


def remove(name):
    return lambda d: os.remove(os.path.join(d, name))


def board_of(w, h):
    def do(d):
        Image.new("RGB", (w, h), (20, 40, 60)).save(os.path.join(d, "graphics/board.pcx"))
    return do


def spoil(name):
    def do(d):
        with open(os.path.join(d, name), "wb") as f:
            f.write(b"this is no picture")
    return do


# What each case does to the copy, whether it has a display and on what screen, and the one line.
ON = "640x480x24"
CASES = [
    ("help.txt missing", remove("help.txt"), ON,
     r"worm: cannot read help\.txt; run worm from its game directory"),
    ("the marker picture missing", remove("graphics/select.pcx"), ON,
     r"worm: cannot read graphics/select\.pcx; run worm from its game directory"),
    ("the background damaged", spoil("graphics/board.pcx"), ON,
     r"worm: graphics/board\.pcx is damaged; reinstall the game directory"),
    ("the font damaged", spoil("graphics/font.pcx"), ON,
     r"worm: graphics/font\.pcx is damaged; reinstall the game directory"),
    ("a background of the wrong size", board_of(320, 240), ON,
     r"worm: graphics/board\.pcx is 320 x 240, not 640 x 480; reinstall the game directory"),
    ("a background far too wide for any screen", board_of(40000, 2), ON,
     r"worm: graphics/board\.pcx is 40000 x 2, not 640 x 480; reinstall the game directory"),
    ("no display", None, None,
     r"worm: no 640 x 480 mode at 24 or 32 bits could be set: .+"),
    ("an 8-bit screen", None, "640x480x8",
     r"worm: no 640 x 480 mode at 24 or 32 bits could be set: the display's screen is 8-bit "
     r"colour-mapped"),
]

cases = Cases()
for what, setup, screen, message in CASES:
    with Game(game, start=False, setup=setup, screen=screen or ON) as g:
        env = g.env()
        if not screen:
            env.pop("DISPLAY", None)
        r = subprocess.run(["./worm"], cwd=g.dir, env=env, capture_output=True, timeout=20)
        out = r.stdout.decode(errors="replace")
        err = r.stderr.decode(errors="replace")
        lines = err.splitlines()
        if r.returncode != 1 or out or len(lines) != 1 or not re.fullmatch(message, lines[0]):
            cases.put(what, ["status %s, stdout %r, stderr %r" % (r.returncode, out, err)],
                      line=False)
        else:
            cases.put(what, [], said=lines[0])
cases.end("\n".join(cases.faults()), fail=AssertionError)
