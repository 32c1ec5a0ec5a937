#!/usr/bin/python3
# usage: /usr/bin/python3 bench/fit_cost.py --game build/game [--size 1920x1080] [--seconds 10 --rounds 8]
"""What the fit picture costs against the whole-number scale: the same game directory run twice,
on two X servers of the same size, once with scale = auto and once with scale = fit, sound off.
Both are driven to the menu and measured there, then to a two-player game at speed 5 in which
both worms circle for ever (player 1 holds Left, player 2 holds D), and measured again. The
measurements take turns, window by window: the one not measured is stopped (SIGSTOP).

Prints a markdown table: the median and the quartiles of each one's CPU in % of one core, and the
median of the differences of the rounds (fit less auto), with the machine's load."""

import argparse
import statistics
import time

import rig as R

KEYS_TO_TWO_AT_5 = ["Down", "Down", "Down", "Down", "Right", "Right", "Up", "Up", "Up"]


def start(game, size, scale):
    return R.Rig(game, config=R.scaled_cfg(scale), size=size)


def to_menu(r):
    # The title comes and waits for a key; the menu then waits too.
    time.sleep(5)
    r.hold("space", 0.05, 0.05)
    time.sleep(2)


def to_play(r):
    for k in KEYS_TO_TWO_AT_5:
        r.hold(k, 0.05, 0.1)
    r.hold("Return", 0.05, 0.3)
    r.down("Left")
    r.down("d")
    time.sleep(1)


def window(r, seconds, settle):
    r.resume()
    time.sleep(settle)
    t0, c0 = time.time(), R.cpu_seconds(r.proc.pid)
    time.sleep(seconds)
    used = R.cpu_seconds(r.proc.pid) - c0
    elapsed = time.time() - t0
    r.pause()
    return 100 * used / elapsed


def measure(rigs, seconds, rounds, settle):
    out = {name: [] for name in rigs}
    for i in range(rounds):
        order = list(rigs) if i % 2 == 0 else list(reversed(list(rigs)))
        for name in order:
            out[name].append(window(rigs[name], seconds, settle))
    return out


def row(what, samples):
    auto, fit = samples["auto"], samples["fit"]
    q = lambda v: statistics.quantiles(v, n=4) if len(v) > 1 else [v[0]] * 3
    diffs = [f - a for a, f in zip(auto, fit)]
    return "| %s | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | %+.2f |" % (
        what, statistics.median(auto), q(auto)[0], q(auto)[2], statistics.median(fit),
        q(fit)[0], q(fit)[2], statistics.median(diffs))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", required=True, help="the game directory")
    ap.add_argument("--size", default="1920x1080", help="the X screen, WxH (1920x1080)")
    ap.add_argument("--seconds", type=float, default=10, help="length of a window (10)")
    ap.add_argument("--rounds", type=int, default=8, help="windows of each (8)")
    ap.add_argument("--settle", type=float, default=1, help="seconds before a window (1)")
    a = ap.parse_args()
    size = R.parse_size(a.size)
    machine = R.Machine()
    rigs = {}
    try:
        for scale in ("auto", "fit"):
            rigs[scale] = start(a.game, size, scale)
        for r in rigs.values():
            to_menu(r)
            r.pause()
        menu = measure(rigs, a.seconds, a.rounds, a.settle)
        for r in rigs.values():
            r.resume()
            to_play(r)
            r.pause()
        play = measure(rigs, a.seconds, a.rounds, a.settle)
        for name, r in rigs.items():
            r.resume()
            r.check_running("at the end of the %s measurements" % name)
    finally:
        for r in rigs.values():
            r.close()
    print("CPU in %% of one core on %dx%d, median (quartiles) of %d windows of %g s\n"
          % (size[0], size[1], a.rounds, a.seconds))
    print("| screen | auto | fit | fit - auto |")
    print("|---|---|---|---|")
    print(row("menu", menu))
    print(row("two players, speed 5", play))
    print()
    print(machine.report())


if __name__ == "__main__":
    main()
