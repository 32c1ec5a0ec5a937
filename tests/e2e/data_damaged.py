"""Every data file removed, cut to half its length, or replaced by noise of its own length, one
case at a time, on the real game. A missing file, and a damaged background, font, plate picture
or sprite sheet, end the start with one line naming the file and status 1. Any other damaged file
is named in one line that says what the game does without it; the game then starts, reaches the
menu (with a plain frame for a damaged marker) and ends by "exit" with status 0. A cut text is
still text and starts without a word. A pipe in a file's place (which would hang the start) or a
link to /dev/zero (which never ends) is not opened at all: one line names the file, status 1.
Prints the outcome of every case as a table."""

import os
import random
import subprocess
from concurrent.futures import ThreadPoolExecutor

from drive import Cases, Game, game_dir_from_args
from menu_look import MARKER_TOPS, Looks, leave_by_exit

game = game_dir_from_args()
looks = Looks(game)

NEEDED = ["graphics/board.pcx", "graphics/font.pcx", "graphics/boards.pcx", "graphics/sprites.pcx"]
WITHOUT = {
    "font.txt": "signs other than letters and digits may show the wrong glyph",
    "help.txt": "the help page shows it as it stands",
    "contact.txt": "the farewell page shows it as it stands",
    "graphics/select.pcx": "the menu marks its entry with a plain frame",
    "graphics/kelpo.pcx": "the title shows its logo without the tiles behind it",
    "graphics/logo2.pcx": "the title shows its tiles without the logo",
    "sound/bgm.mid": "the game plays no background music",
    "sound/fanfar.mid": "the title plays no fanfare",
    "sound/mm2.wav": "the menu does not click",
    "sound/mmm.wav": "apples are eaten without a sound",
    "sound/ueh.wav": "skulls are eaten without a sound",
    "sound/groovey.wav": "spirals are eaten without a sound",
    "sound/hs.wav": "a new high score comes without its sound",
    "sound/mm.wav": "the farewell goes without its whistle",
}
FILES = list(WITHOUT)[:3] + NEEDED[:2] + list(WITHOUT)[3:6] + NEEDED[2:] + list(WITHOUT)[6:]
TEXTS = ("font.txt", "help.txt", "contact.txt")


def spoil(name, how):
    def do(folder):
        path = os.path.join(folder, name)
        if how == "removed":
            os.remove(path)
            return
        if how in ("pipe", "zero"):
            os.remove(path)
            if how == "pipe":
                os.mkfifo(path)
            else:
                os.symlink("/dev/zero", path)
            return
        with open(path, "rb") as f:
            data = f.read()
        if how == "cut":
            data = data[:len(data) // 2]
        else:
            data = random.Random(name).randbytes(len(data))
        with open(path, "wb") as f:
            f.write(data)
    return do


def expected(name, how):
    """(status, the lines worm says); status 0 means it starts and is left by "exit"."""
    if how == "removed":
        return 1, ["worm: cannot read %s; run worm from its game directory" % name]
    if how in ("pipe", "zero"):
        return 1, ["worm: %s is not a regular file; reinstall the game directory" % name]
    if name in NEEDED:
        return 1, ["worm: %s is damaged; reinstall the game directory" % name]
    if name in TEXTS:
        if how == "cut":
            return 0, []
        return 0, ["worm: %s is not plain text; %s" % (name, WITHOUT[name])]
    return 0, ["worm: %s is damaged; %s" % (name, WITHOUT[name])]


def frame_at(shot, n):
    """The plain marker: a 440 x 50 white frame at entry n's marker place, 100 from the left."""
    x0, y0 = 100, MARKER_TOPS[n]
    corners = [(x0, y0), (x0 + 439, y0), (x0, y0 + 49), (x0 + 439, y0 + 49), (x0 + 1, y0 + 25)]
    return all(shot.getpixel(p) == (255, 255, 255) for p in corners)


def said(text):
    return [line for line in text.splitlines() if line.startswith("worm:")]


def refused(g):
    r = subprocess.run(["./worm"], cwd=g.dir, env=g.env(), capture_output=True, timeout=20)
    out, err = r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")
    if out:
        return r.returncode, ["stdout: " + out]
    return r.returncode, err.splitlines()


def started(g, name):
    marked = (lambda p, n: frame_at(p, n)) if name == "graphics/select.pcx" else looks.marker_at
    g.start()
    # Escape ends the title, and the menu ignores it.
    g.wait_until(lambda p: marked(p, 0), 60, "menu with its marker on the first entry",
                 nudge="Escape", every=0.45)
    g.hold("Up")
    g.wait_until(lambda p: marked(p, 7), 15, "the marker on exit")
    leave_by_exit(g, "worm ends by exit with status 0")
    return g.proc.returncode, said(g.output())


def run(case):
    name, how = case
    want = expected(name, how)
    try:
        with Game(game, start=False, setup=spoil(name, how)) as g:
            got = refused(g) if want[0] == 1 else started(g, name)
    except (AssertionError, subprocess.TimeoutExpired) as e:
        return case, want, str(e)
    return case, want, got


def outcome(want, got):
    if got != want:
        return "FAILED"
    status, lines = want
    what = "; ".join(l[len("worm: "):] for l in lines) or "no message"
    return ("status 1: " if status else "menu, exit 0: ") + what


HOWS = ("removed", "cut", "noise", "pipe", "zero")
CASES = [(name, how) for name in FILES for how in HOWS]
with ThreadPoolExecutor(max_workers=4) as pool:
    results = list(pool.map(run, CASES))

rows = {}
cases = Cases()
for (name, how), want, got in results:
    rows.setdefault(name, {})[how] = outcome(want, got)
    cases.put("%s %s" % (name, how), ["wanted %r, got %r" % (want, got)] if got != want else [],
              line=False)
print("| file | removed | cut | noise | a pipe | a link to /dev/zero |\n|---|---|---|---|---|---|")
for name in FILES:
    print("| %s | %s |" % (name, " | ".join(rows[name][how] for how in HOWS)))
cases.end("%d damaged-data cases went wrong" % len(cases.wrong), fail=AssertionError,
          listed=True)
