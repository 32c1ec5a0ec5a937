"""Plays random two-player games on the real worm for a while and watches it hold up.

Not a test: it prints figures. The game runs under its own Xvfb (see tests/e2e/lib/drive.py) at
the speed asked for; both worms are steered at random (turns, held fast keys, random lengths),
each verdict is answered with a key and the menu's "two player game" starts the next one. Every
10 s it prints the games played and the game's resident memory (VmRSS); at the end it checks
that the menu still answers (Down moves the marker) and leaves by "exit".
    /usr/bin/python3 bench/soak.py --game build/game [--minutes 30] [--speed 5] [--seed N]
Exit status 0 when the game kept answering and ended by itself with status 0.
"""

import argparse
import os
import random
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "lib"))
from drive import Game  # noqa: E402
from menu_look import SPEED, Looks, leave_by_exit, wait_menu  # noqa: E402

TWO = 1  # the menu's "two player game"
VERDICTS = [("player 1 wins", 190), ("player 2 wins", 190), ("stalemate", 230)]  # left edges
VERDICT_Y = 225  # the verdict's bottom edge
PLAYERS = [("Left", "Right", "space"), ("a", "d", "Control_L")]
LONGEST = 300  # s: a game still going after this long is ended with Escape (and counted)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for %d" % pid)


class Soak:
    def __init__(self, g, looks, rng):
        self.g, self.looks, self.rng = g, looks, rng
        self.verdicts = [looks.text(t, x, VERDICT_Y) for t, x in VERDICTS]
        self.cover = looks.marker_cover(TWO)

    def on_two(self, shot):
        p = shot.load()
        return all(p[xy] == c for xy, c in self.cover.items())

    def verdict(self, shot):
        p = shot.load()
        return any(all(p[xy] == c for xy, c in pixels.items()) for pixels in self.verdicts)

    def steer(self):
        """Both players hold a random choice of keys (or none) for a random while."""
        keys = []
        for left, right, fast in PLAYERS:
            turn = self.rng.choice([None, left, right, right, left])
            if turn:
                keys.append(turn)
                if self.rng.random() < 0.3:
                    keys.append(fast)
        held = self.rng.uniform(0.05, 0.6)
        for k in keys:
            self.g.down(k)
        time.sleep(held)
        for k in keys:
            self.g.up(k)


def set_speed(g, looks, speed):
    """From the menu on its top entry: Down to the speed, Left or Right to `speed`, Up to "two
    player game"; the value must show."""
    for _ in range(4):
        g.hold("Down")
    for _ in range(abs(speed - 3)):
        g.hold("Right" if speed > 3 else "Left")
    for _ in range(3):
        g.hold("Up")
    g.wait_until(lambda p: looks.marker_at(p, TWO) and looks.value_is(p, speed, range(1, 6), SPEED,
                                                                       TWO),
                 10, "speed %d and the marker on two player game" % speed)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True, help="the game directory (build/game)")
    ap.add_argument("--minutes", type=float, default=30)
    ap.add_argument("--speed", type=int, default=5, choices=range(1, 6))
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    seed = a.seed if a.seed is not None else int(time.time())
    rng = random.Random(seed)
    looks = Looks(a.game)
    print("soak: %g min of two-player games at speed %d, seed %d" % (a.minutes, a.speed, seed),
          flush=True)

    # The game's copy goes into a folder of the soak's own, so that a clean-up of the end-to-end
    # tests' scratch folders does not pull the files from under a half-hour run.
    # A failed run keeps it, for a look at the last screen.
    tempfile.tempdir = tempfile.mkdtemp(prefix="soak-")
    status = soak(a, looks, rng)
    shutil.rmtree(tempfile.tempdir, ignore_errors=True)
    return status


def soak(a, looks, rng):
    with Game(a.game) as g:
        wait_menu(g, looks, 0)
        set_speed(g, looks, a.speed)
        soak = Soak(g, looks, rng)
        began = time.time()
        end = began + 60 * a.minutes
        games = ended_by_escape = 0
        playing_since = None
        longest = 0.0
        rss = []
        next_report = began
        while True:
            now = time.time()
            if now >= next_report:
                rss.append(rss_kb(g.proc.pid))
                print("%6.0f s  games %5d  VmRSS %6d kB" % (now - began, games, rss[-1]),
                      flush=True)
                next_report += 10
            if not g.running():
                raise AssertionError("worm ended (status %s) during the soak; it said: %s"
                                     % (g.proc.returncode, g.output()[-2000:]))
            shot = g.shot()
            if soak.on_two(shot):
                if playing_since is not None:
                    games += 1
                    longest = max(longest, now - playing_since)
                    playing_since = None
                if now >= end:
                    break
                g.hold("Return", 0.05, 0.05)
                g.wait_until(lambda p: not soak.on_two(p), 10, "a game after Enter")
                playing_since = time.time()
            elif soak.verdict(shot):
                g.hold("space", 0.05, 0.05)
            elif playing_since is not None and now - playing_since > LONGEST + 60:
                g.save("stuck.png")
                raise AssertionError("neither the menu nor a verdict %d s after a game began "
                                     "(screen kept in %s)" % (now - playing_since, g.folder))
            elif playing_since is not None and now - playing_since > LONGEST:
                g.hold("Escape", 0.1, 0.05)
                ended_by_escape += 1
            else:
                soak.steer()

        rss.append(rss_kb(g.proc.pid))
        # Does the menu still answer? Down moves the marker to the next entry.
        g.hold("Down")
        try:
            g.wait_until(lambda p: looks.marker_at(p, TWO + 1), 5, "the marker on help after Down")
            answered = True
        except AssertionError:
            answered = False
        if answered:
            for _ in range(3):  # help, one player game, exit: round the top
                g.hold("Up")
            g.wait_until(lambda p: looks.marker_at(p, 7), 5, "the marker on exit")
            leave_by_exit(g, "exit ends worm with status 0")
        minutes = (time.time() - began) / 60

    print("games played: %d in %.1f min (%d ended with Escape after %d s); longest game %.0f s"
          % (games, minutes, ended_by_escape, LONGEST, longest))
    print("VmRSS: first %d kB, last %d kB, max %d kB, min %d kB (%d samples)"
          % (rss[0], rss[-1], max(rss), min(rss), len(rss)))
    print("menu answered at the end: %s" % ("yes" if answered else "NO"))
    return 0 if answered else 1


if __name__ == "__main__":
    sys.exit(main())
