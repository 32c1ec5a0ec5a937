"""Takes the pictures of docs/ from the real game, played under its own Xvfb with real keys:
the title, the menu, a two-player verdict, the high-score table and a one-player game in play.
Each is a picture the game holds still (a screen that waits for a key), or, for the game in play,
one exact tick of it: the game is stopped with SIGSTOP once the worm's head shows that tick, and
taken standing. The game's random numbers come from the C library unseeded, so every run plays
the same games and gives the same pictures, the frame-rate line and all.

    /usr/bin/python3 tools/screenshots.py --game build/game [--out docs]
"""

import argparse
import os
import signal
import sys
import time

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e", "lib"))

from drive import Game  # noqa: E402
from menu_look import Looks, wait_menu  # noqa: E402
from scores_look import table_bytes, table_shows  # noqa: E402

# The table the pictures show, in a folder of its own.
TABLE = [(1280, "ada"), (1135, "grace"), (990, "alan"), (845, "edsger"), (700, "barbara"),
         (555, "ken"), (410, "dennis"), (265, "margaret"), (120, "linus"), (35, "bjarne")]
# The one-player game in play: worm 1 runs straight up from its start, one dot of 9 pixels every
# 8 pixels a tick; the picture is that of this tick.
HEAD_X, START_Y, TICK = 320, 453, 14


def still(g, test, what, timeout=30):
    """A picture that passes test and stays the same for a moment: a screen waiting for a key."""
    return g.wait_steady(test, timeout, "still picture of %s" % what, still=0.3)


def marker_to(g, looks, entry, to):
    step = "Down" if to > entry else "Up"
    while entry != to:
        entry += 1 if to > entry else -1
        g.hold(step)
        g.wait_until(lambda p, n=entry: looks.marker_at(p, n), 5, "the marker on entry %d" % entry)


def set_speed(g, looks, from_speed, to_speed):
    """From the menu's top entry: the speed set, and the marker back on top."""
    marker_to(g, looks, 0, 4)
    key = "Right" if to_speed > from_speed else "Left"
    for _ in range(abs(to_speed - from_speed)):
        g.hold(key)
    time.sleep(0.2)
    marker_to(g, looks, 4, 0)


def head_tick(shot, board):
    """How many ticks worm 1 has run straight up: the highest of its places that shows a dot
    (the tail is wiped behind it)."""
    p, b = shot.load(), board.load()
    drawn = [k for k in range(1, 50) if p[HEAD_X, START_Y - 8 * k] != b[HEAD_X, START_Y - 8 * k]]
    return max(drawn, default=0)


def in_play(g, board, timeout=10):
    """The tick-TICK picture of the one-player game just started. The game is stopped (SIGSTOP)
    as soon as a shot shows that tick, and the picture taken while it stands still; a stop that
    came a tick late gives None."""
    deadline = time.time() + timeout
    started = False  # until then the menu may still show, which is nothing like the field
    try:
        while time.time() < deadline:
            k = head_tick(g.shot(), board)
            started = started or 1 <= k <= TICK
            if not started:
                continue
            if k > TICK:
                return None
            if k == TICK:
                g.proc.send_signal(signal.SIGSTOP)
                time.sleep(0.1)
                shot = g.shot()
                return shot if head_tick(shot, board) == TICK else None
        return None
    finally:
        g.proc.send_signal(signal.SIGCONT)


def capture(game):
    looks = Looks(game)
    pictures = {}

    def setup(folder):
        with open(os.path.join(folder, "hiscores"), "wb") as f:
            f.write(table_bytes(TABLE))

    with Game(game, setup=setup) as g:
        board = Image.open(os.path.join(g.dir, "graphics", "board.pcx")).convert("RGB")
        pictures["title.png"] = still(g, lambda p: p.getpixel((320, 240)) != (0, 0, 0),
                                      "the title after its zoom")
        wait_menu(g, looks, 0)
        pictures["menu.png"] = still(g, lambda p: looks.menu_shows(p, 0, 3, 1, 10), "the menu")
        # A two-player game at speed 5: the worms run at each other and it is over in well under
        # a second, before the frame-rate line shows anything but 0.
        set_speed(g, looks, 3, 5)
        marker_to(g, looks, 0, 1)
        g.hold("Return")
        verdicts = [("player 1 wins", 190), ("player 2 wins", 190), ("stalemate", 230)]
        pictures["verdict.png"] = still(
            g, lambda p: any(looks.shows(p, t, x, 225) for t, x in verdicts), "the verdict")
        g.hold("space")
        wait_menu(g, looks, 1)
        marker_to(g, looks, 1, 3)
        g.hold("Return")
        pictures["table.png"] = still(g, lambda p: table_shows(looks, p, TABLE), "the table")
        g.hold("space")
        wait_menu(g, looks, 3)
        marker_to(g, looks, 3, 0)
        set_speed(g, looks, 5, 1)
        g.xdo("key", "Return")
        shot = in_play(g, board)
        if shot is None:
            return None
        pictures["screenshot.png"] = shot
    return pictures


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", default=os.path.join(HERE, "..", "docs"))
    args = ap.parse_args()
    # The game in play is caught between two ticks of 55 ms; a run that misses it plays again.
    for _ in range(5):
        pictures = capture(args.game)
        if pictures:
            break
    else:
        sys.exit("the game in play was not caught at tick %d in five runs" % TICK)
    os.makedirs(args.out, exist_ok=True)
    for name, picture in sorted(pictures.items()):
        picture.save(os.path.join(args.out, name), format="PNG", optimize=False)
        print(os.path.join(args.out, name))


if __name__ == "__main__":
    main()
