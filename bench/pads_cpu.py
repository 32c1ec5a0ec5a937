#!/usr/bin/python3
# usage: /usr/bin/python3 bench/pads_cpu.py --game build/game --shim build/tests/platform/pad_shim.so [--rounds 3] [--seconds 5]
"""The CPU and the wake-ups of the menu and of two-player play at speed 5 (both worms circling),
with two pads attached and with none: the pads are FIFOs named in allegro.cfg, their device
answered by the tests' preloaded stand-in, at rest all the while. The runs take turns, round by
round. CPU in % of one core (the process's user and system time over the window), wake-ups as
the context switches of all its threads a second."""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e",
                                "lib"))
import rig as R  # noqa: E402
from drive import Game  # noqa: E402
from menu_look import Looks, rate_line, wait_menu  # noqa: E402


def window(pid, seconds):
    s0, c0, t0 = R.wakeups(pid), R.cpu_seconds(pid), time.time()
    time.sleep(seconds)
    s1, c1, t1 = R.wakeups(pid), R.cpu_seconds(pid), time.time()
    return 100 * (c1 - c0) / (t1 - t0), (s1 - s0) / (t1 - t0)


def one_round(a, looks, with_pads, out):
    writers = []

    def setup(folder):
        if not with_pads:
            return
        with open(os.path.join(folder, "allegro.cfg"), "a") as f:
            f.write("[joystick]\n")
            for i in range(2):
                path = os.path.join(folder, "pad%d" % i)
                os.mkfifo(path)
                writers.append(os.open(path, os.O_RDWR | os.O_NONBLOCK))
                f.write("joystick_device_%d = %s\n" % (i, path))

    env = {"LD_PRELOAD": os.path.abspath(a.shim)} if with_pads else {}
    with Game(a.game, config=R.SILENT_CFG, setup=setup, env=env) as g:
        try:
            wait_menu(g, looks, 0)
            time.sleep(1)
            out["menu"].append(window(g.proc.pid, a.seconds))
            for k in ["Down"] * 4 + ["Right"] * 2 + ["Up"] * 3:
                g.hold(k, 0.05, 0.05)
            wait_menu(g, looks, 1)
            g.hold("Return", 0.03, 0)
            g.wait_until(lambda p: rate_line(p), 5, "the game's first tick")
            time.sleep(0.2)
            g.down("Left")
            g.down("a")
            time.sleep(0.3)
            out["play"].append(window(g.proc.pid, a.seconds))
            g.up("Left")
            g.up("a")
        finally:
            for fd in writers:
                os.close(fd)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=5)
    a = ap.parse_args()
    looks = Looks(a.game)
    res = {p: {"menu": [], "play": []} for p in (False, True)}
    for _ in range(a.rounds):
        for p in (False, True):
            one_round(a, looks, p, res[p])
    print("| what | no pads: CPU %, wake-ups/s | two pads: CPU %, wake-ups/s | CPU difference |")
    print("|---|---|---|---|")
    for what, name in (("menu", "the menu"), ("play", "two players, speed 5")):
        n = [statistics.mean(x[i] for x in res[False][what]) for i in (0, 1)]
        y = [statistics.mean(x[i] for x in res[True][what]) for i in (0, 1)]
        print("| %s | %.2f, %.1f | %.2f, %.1f | %+.2f |" % (name, n[0], n[1], y[0], y[1],
                                                           y[0] - n[0]))


if __name__ == "__main__":
    main()
