#!/usr/bin/python3
# usage: /usr/bin/python3 bench/title_startup_time.py --game before=OLD/build/game --game after=build/game [--runs 15]
"""How long the real game takes from its start to the first picture of the title.

Not a test: it prints figures. Each run starts a fresh Xvfb, watches it through the Damage
extension (every rectangle drawn on the screen is reported the moment the server has drawn it),
then starts worm in a scratch copy of the game directory, with the game's own allegro.cfg
(--silent: sound off). The clock runs from just before the program is started to the first
change of the screen after which a pixel of it is lit (the windows the library opens first are
black): sixteen rows across the change are read for a lit pixel, as a whole big screen takes
longer to read than the game takes to draw its next picture, and the changes are taken on a
thread of their own, each timed as it comes, meanwhile. The game directories take turns run by run, each round starting one further on; every
run is written to a CSV. A plain DIR counts as a game labelled by its path:
    /usr/bin/python3 bench/title_startup_time.py --game build/game [--runs 15]
"""

import argparse
import csv
import os
import queue
import signal
import statistics
import sys
import threading
import time

import rig as R


ROWS = 16  # rows read across a change to see whether it lit the screen


def first_picture(path, cfg, size, timeout):
    """ms from the start of worm to its first lit picture, on a fresh X server."""
    g = R.Rig(path, config=cfg, size=size, start=False)
    damage = None
    try:
        damage = R.Damage(g.display)
        # The changes are taken as they come on a thread of their own, so that the time of each
        # is the time it came even while this one reads a big screen to see whether it is lit.
        came = queue.Queue()
        done = threading.Event()

        def watch():
            while not done.is_set():
                rects = damage.take(0.05)
                if rects:
                    came.put(rects)

        watcher = threading.Thread(target=watch, daemon=True)
        t0 = time.perf_counter()
        g.launch()
        watcher.start()
        try:
            while time.perf_counter() - t0 < timeout:
                try:
                    rects = came.get(timeout=0.1)
                except queue.Empty:
                    g.check_running("before its first picture")
                    continue
                x0 = min(r[2] for r in rects)
                y0 = min(r[3] for r in rects)
                x1 = max(r[2] + r[4] for r in rects)
                y1 = max(r[3] + r[5] for r in rects)
                # A few rows across the change, each read in well under a millisecond: reading
                # the whole of a big screen takes longer than the game takes to draw its next
                # picture, which the read would then see in place of this one.
                step = max(1, (y1 - y0) // ROWS)
                if any(g.shot_area(x0, y, x1 - x0, 1).getbbox() is not None
                       for y in range(y0 + step // 2, y1, step)):
                    return 1000 * (rects[-1][0] - t0)
        finally:
            done.set()
            watcher.join()
        raise RuntimeError("no title picture within %g s; worm said: %s"
                           % (timeout, g.output()[-500:]))
    finally:
        if damage:
            damage.close()
        g.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", action="append", required=True, metavar="[LABEL=]DIR")
    ap.add_argument("--runs", type=int, default=15, help="runs per game directory (15)")
    ap.add_argument("--silent", action="store_true", help="sound off in the copy's allegro.cfg")
    ap.add_argument("--size", help="WxH: the X screen's size (640x480)")
    ap.add_argument("--timeout", type=float, default=20, help="s to wait for a picture (20)")
    ap.add_argument("--csv", default="title_startup_time.csv")
    a = ap.parse_args()
    games = []
    for item in a.game:
        label, eq, path = item.partition("=")
        if not eq:
            label, path = item, item
        if not os.path.isfile(os.path.join(path, "worm")):
            sys.exit("%s holds no worm program" % path)
        if any(label == l for l, _ in games):
            sys.exit("the label %r is given twice" % label)
        games.append((label, os.path.abspath(path)))
    if a.runs < 1:
        sys.exit("--runs must be at least 1")
    try:
        size = R.parse_size(a.size) if a.size else (R.W, R.H)
    except ValueError as e:
        sys.exit(str(e))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    machine = R.Machine()
    load = machine.load()
    times = {}
    with open(a.csv, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["run", "game", "ms"])
        for r in range(a.runs):
            for label, path in games[r % len(games):] + games[:r % len(games)]:
                ms = first_picture(path, R.SILENT_CFG if a.silent else None, size, a.timeout)
                times.setdefault(label, []).append(ms)
                w.writerow([r, label, "%.2f" % ms])
                f.flush()
    print("# Start to the title's first picture, ms, %d runs each, interleaved, %s, %dx%d screen; "
          "load average %s at the start"
          % (a.runs, "sound off" if a.silent else "the game's own allegro.cfg", size[0], size[1],
             load))
    print("\n| game | median | quartiles | best | worst |")
    print("|---|---|---|---|---|")
    for label, _ in games:
        xs = times[label]
        q = statistics.quantiles(xs, n=4) if len(xs) > 1 else [xs[0]] * 3
        print("| %s | %.1f | %.1f-%.1f | %.1f | %.1f |"
              % (label, statistics.median(xs), q[0], q[2], min(xs), max(xs)))
    print("\nmachine: %s; every run: %s" % (machine.report(), a.csv))


if __name__ == "__main__":
    main()
