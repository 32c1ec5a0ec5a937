"""Games kept and played back. `--record FOLDER`: a two-player game in which player 1 turns
left for a while and player 2 turns right is kept there as one file when it ends. `--replay
FILE` plays it back with no title and no menu: the same end picture, pixel for pixel but for
the frame-rate line (each run counts its own frames), the same verdict, and a key ends the
program with status 0. A file that is no recorded game is refused in one line, with status 1,
before any window opens."""

import os
import time

import numpy as np

from drive import Game, expect, game_dir_from_args
from menu_look import RATE_BOX, Looks, leave_by_exit, wait_menu

game = game_dir_from_args()
looks = Looks(game)
verdict_y = 225
VERDICTS = (("player 1 wins", 190), ("player 2 wins", 190), ("stalemate", 230))


def verdict(shot):
    said = [v for v, x in VERDICTS if looks.shows(shot, v, x, verdict_y)]
    return said[0] if len(said) == 1 else None


def without_rate(shot):
    a = np.asarray(shot.convert("RGB")).copy()
    x, y, w, h = RATE_BOX
    a[y:y + h, x:x + w] = 0
    return a


with Game(game, start=False) as g:
    folder = os.path.join(g.folder, "kept")
    os.mkdir(folder)
    g.start(args=["--record", folder])
    wait_menu(g, looks, 0)
    g.hold("Down")
    g.wait_until(lambda p: looks.marker_at(p, 1), 5, "the marker on two player game")
    g.hold("Return")
    time.sleep(0.5)
    g.down("Left")
    g.down("d")
    time.sleep(0.6)
    g.up("Left")
    g.up("d")
    played = g.wait_until(lambda p: verdict(p) is not None, 30, "a verdict")
    said = verdict(played)
    g.hold("space")
    wait_menu(g, looks, 1, timeout=15)
    g.hold("Down")  # to help, high scores, and on round to exit
    for _ in range(5):
        g.hold("Down")
    g.wait_until(lambda p: looks.marker_at(p, 7), 10, "the marker on exit")
    leave_by_exit(g, "the recording run ends with status 0")
    kept = os.listdir(folder)
    expect(len(kept) == 1 and kept[0].startswith("game-") and kept[0].endswith(".wormgame"),
           "one game kept in the folder, not %s" % kept)
    path = os.path.join(folder, kept[0])

    g.start(args=["--replay", path])
    again = g.wait_until(lambda p: verdict(p) is not None, 40, "the verdict played back")
    expect(verdict(again) == said, "the same verdict played back: %s, not %s"
           % (said, verdict(again)), g, "verdict.png")
    differ = np.argwhere(np.any(without_rate(again) != without_rate(played), axis=2))
    if len(differ):
        played.save(os.path.join(g.folder, "played.png"))
    expect(len(differ) == 0, "the end picture played back is the one played, but for its "
           "frame-rate line (%d pixels differ, the first at %s)"
           % (len(differ), tuple(differ[0][::-1]) if len(differ) else None), g, "again.png")
    g.hold("space")
    status = g.finish(10)
    expect(status == 0, "the replay ends with status 0 after its verdict, not %s; it said: %s"
           % (status, g.output()))

    damaged = os.path.join(g.folder, "damaged.wormgame")
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data[len(data) // 2] ^= 0x55
    with open(damaged, "wb") as f:
        f.write(data)
    g.start(args=["--replay", damaged])
    status = g.finish(10)
    said_lines = [l for l in g.output().splitlines() if l.startswith("worm:")]
    expect(status == 1 and len(said_lines) == 1 and "damaged" in said_lines[0],
           "a damaged file is refused in one line with status 1, not %s: %s"
           % (status, g.output()))
print("replay: the game kept by --record plays back with the same end picture and verdict")
