#!/usr/bin/python3
# usage: /usr/bin/python3 bench/net_timing.py --game build/game [--net 80,20,0.05] [--rounds 15] [--seconds 3]
"""A game over the network timed from outside, as bench/screen_timing.py times a game at one
machine: the host's own worm from a held Left key to its turn on the host's screen (turn), and
the intervals between the host's screen changes with both worms circling (cadence), at speed 5.
The joiner plays on an X server of its own and reaches the host through a relay that delays
each datagram by DELAY ms with JITTER ms of jitter and loses a share LOSS of them, each way
(--net DELAY,JITTER,LOSS; 0,0,0 is plain loopback through the relay).

Beside the cadence windows: the host's CPU (its process's user and system time over the
window, in % of one core) and the bytes each way through the relay, per second. With
--offline, the same measures of a two-player game at one machine, for comparison.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e",
                                "lib"))
import rig as R  # noqa: E402
import screen_timing as S  # noqa: E402
from relay import Relay, free_port  # noqa: E402


class Networked(S.Subject):
    """The host of a network game, with its joiner through a relay."""

    def __init__(self, label, path, a):
        self.net = a.net
        super().__init__(label, path, a)

    def start(self):
        a = self.a
        port = free_port()
        self.relay = Relay(port, *self.net)
        self.rig = R.Rig(self.path, args=["--host", str(port)], config=a.cfg,
                         scores=R.table_bytes(999999), size=a.size, scales=a.scales)
        self.joiner = R.Rig(self.path, args=["--join", "127.0.0.1:%d" % self.relay.port],
                            config=a.cfg, scores=R.table_bytes(999999))
        self.damage = R.Damage(self.rig.display)
        R.to_menu(self.rig, self.looks, 0)
        R.set_speed(self.rig, self.looks, 0, a.speed, 0)
        R.at_rest(self.rig, (0, 0, R.W, R.H), "menu", still=0.3)
        R.to_menu(self.joiner, self.looks, 0)
        R.menu_move(self.joiner, self.looks, 0, 1)

    def close(self):
        super().close()
        self.joiner.close()
        self.relay.close()

    def start_game(self, entry):
        g, j, looks = self.rig, self.joiner, self.looks
        if entry == 0:
            R.menu_move(g, looks, 0, 1)
        j.hold("Return", 0.03, 0)
        time.sleep(0.2 + self.net[0] / 500)
        g.hold("Return", 0.03, 0)
        g.wait_for(lambda: not looks.marker_at(g.view, 1), 10, "game's field", poll=0.002)
        g.wait_for(lambda: looks.rate_line(g.view), 10, "game's first tick", poll=0.002)
        if entry == 1:
            # The cadence's game: the joiner's worm circles too, once clear of its gate.
            # (The joiner's game started a network's delay later.)
            time.sleep(9 * S.tick_ms(self.a.speed) / 1000 + 2 * (self.net[0] + self.net[1]) / 1000)
            j.key("Left", True)

    def end_game(self, entry):
        self.joiner.key("Left", False)
        for k in S.TURN_KEYS:
            self.rig.key(k, False)
        R.to_menu(self.rig, self.looks, 1)
        R.to_menu(self.joiner, self.looks, 1)
        R.menu_move(self.rig, self.looks, 1, 0)


def measure(subject, a, turns, windows):
    for _ in range(a.rounds):
        ms, why = subject.turn()
        if ms is not None:
            turns.append(ms)
    for _ in range(max(1, a.rounds // 5)):
        pid = subject.rig.proc.pid
        joiner = getattr(subject, "joiner", None)
        other = joiner.proc.pid if joiner else None
        relay = getattr(subject, "relay", None)
        b0 = (relay.bytes_in, relay.bytes_out) if relay else (0, 0)
        c0, t0 = R.cpu_seconds(pid), time.perf_counter()
        o0 = R.cpu_seconds(other) if other else 0
        mine, _, _, note = subject.cadence(a.seconds)
        c1, t1 = R.cpu_seconds(pid), time.perf_counter()
        o1 = R.cpu_seconds(other) if other else 0
        b1 = (relay.bytes_in, relay.bytes_out) if relay else (0, 0)
        if note:
            print("window left out: %s" % note, file=sys.stderr)
            if os.environ.get("NET_TIMING_SHOTS"):
                subject.rig.save(os.path.join(os.environ["NET_TIMING_SHOTS"], "host.png"))
                subject.joiner.save(os.path.join(os.environ["NET_TIMING_SHOTS"], "joiner.png"))
            continue
        windows.append({"intervals": mine, "cpu": 100 * (c1 - c0) / (t1 - t0),
                        "joiner": 100 * (o1 - o0) / (t1 - t0),
                        "in": (b1[0] - b0[0]) / (t1 - t0), "out": (b1[1] - b0[1]) / (t1 - t0)})


def describe(label, turns, windows):
    print("## %s" % label)
    if turns:
        print("own worm, Left to turned pixels: median %.1f ms, worst %.1f ms (%d trials)"
              % (statistics.median(turns), max(turns), len(turns)))
    if windows:
        iv = [x for w in windows for x in w["intervals"]]
        within = sum(1 for x in iv if abs(x - 15) <= 2) / len(iv)
        print("cadence: median %.2f ms, sd %.2f ms, %.0f %% within 15 +- 2 ms (%d intervals)"
              % (statistics.median(iv), statistics.pstdev(iv), 100 * within, len(iv)))
        cpu = [w["cpu"] for w in windows]
        print("host CPU in play: %.2f %% of a core (windows: %s)"
              % (statistics.mean(cpu), ", ".join("%.2f" % c for c in cpu)))
        if any(w["joiner"] for w in windows):
            print("joiner CPU in play: %.2f %% of a core"
                  % statistics.mean(w["joiner"] for w in windows))
        if any(w["in"] for w in windows):
            print("bytes/s joiner -> host %.0f, host -> joiner %.0f (UDP payload)"
                  % (statistics.mean(w["in"] for w in windows),
                     statistics.mean(w["out"] for w in windows)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--net", default="0,0,0", help="DELAY,JITTER,LOSS each way (0,0,0)")
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--seconds", type=float, default=3)
    ap.add_argument("--offline", action="store_true")
    a = ap.parse_args()
    d, j, loss = a.net.split(",")
    a.net = (int(d), int(j), float(loss))
    a.speed, a.players, a.size, a.scales = 5, 2, (R.W, R.H), (1,)
    a.cfg = R.SILENT_CFG
    path = os.path.abspath(a.game)
    if a.offline:
        s = S.Subject("offline", path, a)
        turns, windows = [], []
        try:
            measure(s, a, turns, windows)
        finally:
            s.close()
        describe("offline two-player game", turns, windows)
    s = Networked("net", path, a)
    turns, windows = [], []
    try:
        measure(s, a, turns, windows)
    finally:
        s.close()
    describe("network game, %d ms each way, %d ms jitter, %.0f %% lost" % (
        a.net[0], a.net[1], 100 * a.net[2]), turns, windows)


if __name__ == "__main__":
    main()
