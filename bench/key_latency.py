#!/usr/bin/python3
# usage: /usr/bin/python3 bench/key_latency.py --game before=OLD/build/game --game after=build/game [--presses 20]
"""How soon the menu shows a key press: the time from a Down key event (and from the Up that
takes the marker back) to the first read of the screen that shows the marker on its new entry.

Every game directory gets its own Xvfb and a copy of the game with sound off; the games take
turns press by press, the others stopped (SIGSTOP) meanwhile. The key goes in through XTest on
the script's own X connection and the clock starts once the server has taken it (XSync); the
screen is then read over the band of the two entries, about once a millisecond, until it
equals the band read earlier with the menu at rest on the new entry. Prints the median and the
worst per game and key, and writes every press to a CSV.
"""

import argparse
import csv
import os
import signal
import statistics
import sys
import time

import rig as R


def band(looks):
    """The screen rows the marker covers on entry 0 or entry 1."""
    x, y, w, h = looks.marker_box(0)
    return x, y, w, 40 + h


class Menu:
    def __init__(self, label, path):
        self.label = label
        self.looks = R.Looks(path)
        self.rig = R.Rig(path)
        try:
            R.to_menu(self.rig, self.looks, 0)
            # The band as it stands at rest on each entry: what a press must end in.
            self.rest = {0: self.at_rest(0)}
            R.menu_move(self.rig, self.looks, 0, 1)
            self.rest[1] = self.at_rest(1)
            R.menu_move(self.rig, self.looks, 1, 0)
            if self.at_rest(0) != self.rest[0]:
                raise RuntimeError("%s: the menu does not come back to the same picture" % label)
        except BaseException:
            self.rig.close(keep=True)
            raise

    def at_rest(self, entry):
        return R.at_rest(self.rig, band(self.looks), "menu on entry %d" % entry,
                         still=0.3).tobytes()

    def read(self):
        return self.rig.view.grab(*band(self.looks)).tobytes()

    def press(self, keysym, there, timeout=5.0):
        """Milliseconds from the key event to the first read that shows entry `there`."""
        self.rig.key(keysym, True)
        t0 = time.perf_counter()
        try:
            while True:
                shown = self.read() == self.rest[there]
                t = time.perf_counter()
                if shown:
                    return 1000 * (t - t0)
                if t - t0 > timeout:
                    self.rig.check_running("after %s" % keysym)
                    raise RuntimeError("%s: no marker on entry %d %.0f s after %s"
                                       % (self.label, there, timeout, keysym))
                time.sleep(0.0005)
        finally:
            time.sleep(0.03)
            self.rig.key(keysym, False)

    def close(self):
        self.rig.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", action="append", required=True, metavar="LABEL=DIR")
    ap.add_argument("--presses", type=int, default=20, help="presses of Down (and of Up) (20)")
    ap.add_argument("--settle", type=float, default=0.5,
                    help="seconds between waking a game and its press (0.5)")
    ap.add_argument("--csv", default="key_latency.csv")
    a = ap.parse_args()
    games = []
    for item in a.game:
        label, eq, path = item.partition("=")
        if not eq or not os.path.isfile(os.path.join(path, "worm")):
            sys.exit("--game wants LABEL=DIR with a worm program in DIR, not %r" % item)
        games.append((label, os.path.abspath(path)))
    if a.presses < 1:
        sys.exit("--presses must be at least 1")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    menus = []
    try:
        for label, path in games:
            m = Menu(label, path)
            m.rig.pause()
            menus.append(m)
        times = {}
        with open(a.csv, "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["press", "game", "key", "ms"])
            for i in range(a.presses):
                for m in menus[i % len(menus):] + menus[:i % len(menus)]:
                    m.rig.resume()
                    try:
                        for keysym, there in (("Down", 1), ("Up", 0)):
                            time.sleep(a.settle)
                            ms = m.press(keysym, there)
                            times.setdefault((m.label, keysym), []).append(ms)
                            w.writerow([i, m.label, keysym, "%.2f" % ms])
                    finally:
                        m.rig.pause()
        print("# Menu key to screen, %d presses each of Down and Up, in ms" % a.presses)
        print("\n| game | Down median | Down worst | Up median | Up worst |")
        print("|---|---|---|---|---|")
        for label, _ in games:
            d, u = times[(label, "Down")], times[(label, "Up")]
            print("| %s | %.1f | %.1f | %.1f | %.1f |" % (label, statistics.median(d), max(d),
                                                           statistics.median(u), max(u)))
        print("every press: %s" % a.csv)
    finally:
        for m in menus:
            m.close()


if __name__ == "__main__":
    main()
