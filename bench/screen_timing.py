#!/usr/bin/python3
# usage: /usr/bin/python3 bench/screen_timing.py --game before=OLD/build/game --game after=build/game [--rounds 25] [--measures cadence,menu,turn,farewell] [--scale N] [--size WxH]
"""When the game's picture reaches the X server, timed from outside through the server's Damage
extension (every rectangle drawn on the screen is reported the moment the server has drawn it):

  cadence   the intervals between changes of the screen in a game at speed 5 (two players by
            default, both worms circling): median, sd and the share within 15 +- 2 ms, and
            beside each window a plain timer (a process that sleeps to every next 15 ms) for
            how steady the machine itself is meanwhile;
  menu      a Down key event (and the Up that takes the marker back) to the first change of the
            screen after which the menu shows its marker on the new entry;
  turn      in a one-player game at speed 5 with the worm going straight up, a held Left key to
            the first change of the screen that shows the worm turned: pixels of the worm's own
            picture in the strip just left of the column it keeps to when it goes straight (a
            trial in which the worm ate something is thrown away);
  farewell  the farewell's shrink (exit on the menu, a key on the contact page): from its first
            change of the screen to the black one at its end, in frames per second of its 120
            frames, and how many separate changes reached the screen meanwhile.

Every game directory gets its own Xvfb and a copy of the game with sound off and a high-score
table no score enters (a game ended by Escape goes straight back to the menu). The games take
turns, one trial or window of each measure a turn, the others stopped (SIGSTOP) meanwhile; each
round starts one game further on. Key events go in through XTest and the clock starts once the
server has taken them (XSync); a change is timed when this script has read it. With --scale N
the X screen is 640N x 480N and the copy's allegro.cfg asks for the game full screen at scale N
(--size WxH: a screen of that size, scale auto); which scale the game really shows is found from
its picture and printed. The farewell ends the game, so each of its trials runs a game of its
own after the other measures.

Prints a markdown table per measure and writes every interval, press, trial and farewell to a
CSV (--csv).
"""

import argparse
import csv
import os
import random
import signal
import statistics
import subprocess
import sys
import time

import rig as R
from PIL import Image

MEASURES = ("cadence", "menu", "turn", "farewell")
FIELD = (23, 23, 594, 434)                # the field on the screen: x, y, w, h
STRAIGHT_X = 297 + 23                     # the middle column of a worm going straight up
TURNED = (STRAIGHT_X - 15, STRAIGHT_X - 5)  # columns only a worm turned left draws in first
WORM_SPRITE = (102, 0, 9, 9)              # player 1's dot in graphics/sprites.pcx
PLATE = (0, 0, 75, 30)                    # player 1's score plate
TURN_KEYS = ("Left", "a")                 # player 1's and player 2's left turn
GAP = 0.003                               # s of quiet that ends one change of the screen
SHRINK_FRAMES = 120                       # 640 x 480: from a half height of 240 down by 2

# The machine's own noise beside each cadence window: a plain timer that sleeps to the next
# multiple of the tick and writes down the intervals between its wake-ups.
PLAIN_TIMER = r"""
import sys, time
period, seconds = float(sys.argv[1]) / 1000, float(sys.argv[2])
t = last = time.monotonic()
end, out = t + seconds, []
while t + period <= end:
    t += period
    time.sleep(max(0.0, t - time.monotonic()))
    now = time.monotonic()
    out.append(now - last)
    last = now
print(" ".join("%.3f" % (1000 * x) for x in out))
"""


def tick_ms(speed):
    return 65 - 10 * speed


class Subject:
    """One game directory on its own Xvfb, on its menu at the chosen speed."""

    def __init__(self, label, path, a, menu=True):
        self.label, self.path, self.a, self.with_menu = label, path, a, menu
        self.looks = R.Looks(path)
        self.board = Image.open(os.path.join(path, "graphics/board.pcx")).convert("RGB")
        sprites = Image.open(os.path.join(path, "graphics/sprites.pcx")).convert("RGB")
        x, y, w, h = WORM_SPRITE
        self.worm_colours = {c for c in sprites.crop((x, y, x + w, y + h)).getdata()
                             if c != R.MASK}
        self.rig = self.damage = None
        self.start()

    def start(self):
        a = self.a
        self.rig = R.Rig(self.path, config=a.cfg, scores=R.table_bytes(999999), size=a.size,
                         scales=a.scales)
        try:
            self.damage = R.Damage(self.rig.display)
            R.to_menu(self.rig, self.looks, 0)
            if self.with_menu:
                R.set_speed(self.rig, self.looks, 0, a.speed, 0)
            R.at_rest(self.rig, (0, 0, R.W, R.H), "menu", still=0.3)
        except BaseException:
            self.rig.close(keep=True)
            raise

    @property
    def scale(self):
        return self.rig.view.scale

    def close(self):
        if self.damage:
            self.damage.close()
        if self.rig:
            self.rig.close()

    # -- helpers ---------------------------------------------------------------------------
    def changed(self, test, timeout):
        """Waits for changes of the screen until test() holds after one; the time this script
        read that change, or None when timeout s pass first."""
        end = time.perf_counter() + timeout
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                return None
            rects = self.damage.take(left)
            if rects and test():
                return rects[-1][0]

    def start_game(self, entry):
        """Enter on the menu; back once the first tick has drawn the frame-rate line."""
        g, looks = self.rig, self.looks
        g.hold("Return", 0.03, 0)
        g.wait_for(lambda: not looks.marker_at(g.view, entry), 10, "game's field", poll=0.002)
        g.wait_for(lambda: looks.rate_line(g.view), 10, "game's first tick", poll=0.002)

    def end_game(self, entry):
        for k in TURN_KEYS:
            self.rig.key(k, False)
        R.to_menu(self.rig, self.looks, entry)
        R.menu_move(self.rig, self.looks, entry, 0)

    # -- menu ------------------------------------------------------------------------------
    def press(self, keysym, there):
        """ms from a menu key to the change that shows the marker on entry there (the marker's
        every pixel; the background under it changes with every game played)."""
        g, looks = self.rig, self.looks
        self.damage.drain()
        g.key(keysym, True)
        t0 = time.perf_counter()
        try:
            t = self.changed(lambda: looks.marker_at(g.view, there), 5)
            if t is None:
                g.check_running("after %s" % keysym)
                raise RuntimeError("%s: no marker on entry %d 5 s after %s"
                                   % (self.label, there, keysym))
            return 1000 * (t - t0)
        finally:
            time.sleep(0.03)
            g.key(keysym, False)

    # -- turn ------------------------------------------------------------------------------
    def straight(self):
        """Whether the worm goes straight up its column: its picture in the column, none
        beside it (the turn must be the first thing drawn there)."""
        x, y, _, h = FIELD
        p = self.rig.view.grab(STRAIGHT_X - 4, y, 9, h).load()
        return any(p[c, row] in self.worm_colours for row in range(h) for c in range(9))

    def turn(self):
        """One trial: (ms, "") or (None, why it was thrown away)."""
        g, scr = self.rig, self.rig.view
        self.start_game(0)
        try:
            # Some way up the field, at a random point of the tick.
            time.sleep(random.uniform(0.15, 0.5) * tick_ms(self.a.speed) / 15)
            x0, x1 = TURNED
            box = (x0, FIELD[1], x1 - x0 + 1, FIELD[3])
            before = scr.grab(*box)
            if not self.straight() or any(c in self.worm_colours for c in before.getdata()):
                return None, "no worm going straight up its column"
            plate = scr.grab(*PLATE).tobytes()
            self.damage.drain()
            g.key("Left", True)
            t0 = time.perf_counter()
            shown = []

            def turned():
                # Items never move unless eaten, and the worm going straight never reaches
                # here: the first pixel of the worm's colours in the strip is the turn.
                now = scr.grab(*box)
                new = {c for c, b in zip(now.getdata(), before.getdata()) if c != b}
                shown.append(new)
                return bool(new & self.worm_colours)

            t = self.changed(turned, 2)
            if t is None:
                g.check_running("after Left")
                return None, "no turn within 2 s"
            if scr.grab(*PLATE).tobytes() != plate:
                return None, "the worm ate an item meanwhile"
            if any(not n <= self.worm_colours for n in shown):
                return None, "something other than the worm was drawn beside it"
            return 1000 * (t - t0), ""
        finally:
            self.end_game(0)

    # -- cadence ---------------------------------------------------------------------------
    def cadence(self, seconds):
        """One window: (intervals by this script's clock in ms, by the server's clock in ms,
        a plain timer's intervals meanwhile in ms, note); note is empty for a good window."""
        g, scr = self.rig, self.rig.view
        players = self.a.players
        entry = players - 1
        R.menu_move(g, self.looks, 0, entry)
        self.start_game(entry)
        try:
            # Clear of the edge and of each other first, then every worm circles.
            time.sleep(9 * tick_ms(self.a.speed) / 1000)
            for k in TURN_KEYS[:players]:
                g.key(k, True)
            time.sleep(0.3)
            self.damage.drain()
            plain = subprocess.Popen([sys.executable, "-c", PLAIN_TIMER,
                                      str(tick_ms(self.a.speed)), str(seconds)],
                                     stdout=subprocess.PIPE, preexec_fn=R.die_with_parent)
            start = time.perf_counter()
            rects = self.damage.record(seconds)
            end = time.perf_counter()
            reference = [float(x) for x in plain.communicate(timeout=30)[0].split()]
            field = scr.grab(*FIELD).tobytes()
            time.sleep(0.1)
            if scr.grab(*FIELD).tobytes() == field:
                return [], [], [], "the game stood still at the end of the window"
            if not rects or end - rects[-1][0] > 0.1 or rects[0][0] - start > 0.1:
                return [], [], [], "the window saw no changes at one end"
            ch = R.changes(rects, GAP)
            mine = [1000 * (b[0] - a[0]) for a, b in zip(ch, ch[1:])]
            server = [float(b[2] - a[2]) for a, b in zip(ch, ch[1:])]
            return mine, server, reference, ""
        finally:
            self.end_game(entry)

    # -- farewell --------------------------------------------------------------------------
    def farewell(self):
        """Exit on the menu, a key on the contact page: (frames per second, ms from the first
        change to the black screen, changes seen, "") or Nones and why."""
        g, scr, looks = self.rig, self.rig.view, self.looks
        g.hold("Up", 0.05, 0.05)
        g.wait_for(lambda: looks.marker_at(scr, 7), 5, "marker on exit")
        g.hold("Return", 0.05, 0.05)
        g.wait_for(lambda: not looks.marker_at(scr, 7), 5, "contact page")
        R.at_rest(g, (0, 0, R.W, R.H), "contact page", still=0.3)
        centre = (318, 238, 4, 4)  # the middle of the screen
        if scr.grab(*centre).getbbox() is None:
            return None, None, None, "the contact page is black in the middle"
        self.damage.drain()
        g.key("space", True)
        times = []

        def black():
            times.append(time.perf_counter())
            return scr.grab(*centre).getbbox() is None

        t = self.changed(black, 30)
        g.key("space", False)
        if t is None:
            g.check_running("during the farewell")
            return None, None, None, "no black screen within 30 s"
        ms = 1000 * (t - times[0])
        return SHRINK_FRAMES / (ms / 1000) if ms > 0 else float("nan"), ms, len(times), ""


def quartiles(xs):
    if len(xs) < 4:
        return float("nan"), float("nan")
    q = statistics.quantiles(xs, n=4)
    return q[0], q[2]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", action="append", required=True, metavar="LABEL=DIR",
                    help="a game directory to measure (repeat for more; a directory may come "
                    "twice under two labels, to see the noise)")
    ap.add_argument("--measures", default="cadence,menu,turn",
                    help="a comma list out of: %s (cadence,menu,turn)" % ", ".join(MEASURES))
    ap.add_argument("--rounds", type=int, default=25,
                    help="rounds: a cadence window, a Down and an Up, a turn trial each (25)")
    ap.add_argument("--seconds", type=float, default=3, help="length of a cadence window (3)")
    ap.add_argument("--players", type=int, choices=(1, 2), default=2,
                    help="players in the cadence game (2)")
    ap.add_argument("--speed", type=int, choices=range(1, 6), default=5, help="game speed (5)")
    ap.add_argument("--farewells", type=int, default=5, help="farewell trials per game (5)")
    ap.add_argument("--settle", type=float, default=0.5,
                    help="seconds between waking a game and its first trial (0.5)")
    ap.add_argument("--scale", help="1..8 or auto: the game full screen at this scale, on an "
                    "X screen of 640N x 480N")
    ap.add_argument("--size", help="WxH: the X screen's size (with no --scale, scale auto)")
    ap.add_argument("--csv", default="screen_timing.csv")
    a = ap.parse_args()

    games = []
    for item in a.game:
        label, eq, path = item.partition("=")
        if not eq or not label or not os.path.isfile(os.path.join(path, "worm")):
            sys.exit("--game wants LABEL=DIR with a worm program in DIR, not %r" % item)
        if any(label == l for l, _ in games):
            sys.exit("the label %r is given twice" % label)
        games.append((label, os.path.abspath(path)))
    a.measures = [m for m in a.measures.split(",") if m]
    if not a.measures or any(m not in MEASURES for m in a.measures):
        sys.exit("--measures is a comma list out of %s" % ", ".join(MEASURES))
    if a.rounds < 1 or a.seconds <= 0 or a.farewells < 1:
        sys.exit("--rounds and --farewells must be at least 1, --seconds above 0")
    try:
        a.size = R.parse_size(a.size) if a.size else None
    except ValueError as e:
        sys.exit(str(e))
    if a.scale and a.scale != "auto" and not (a.scale.isdigit() and 1 <= int(a.scale) <= 8):
        sys.exit("--scale is 1..8 or auto")
    if a.scale or a.size:
        a.cfg = R.scaled_cfg(a.scale or "auto")
        if a.scale and a.scale != "auto":
            n = int(a.scale)
            a.size = a.size or (R.W * n, R.H * n)
        a.size = a.size or (R.W, R.H)
        auto = max(1, min(a.size[0] // R.W, a.size[1] // R.H))
        want = int(a.scale) if a.scale and a.scale != "auto" else auto
        a.scales = (want, 1)  # a game that does not scale shows its picture centred at 1
    else:
        a.cfg, a.size, a.scales = R.SILENT_CFG, (R.W, R.H), (1,)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    machine = R.Machine()
    print("# Screen timing on %dx%d screens%s; load average %s at the start"
          % (a.size[0], a.size[1], ", [worm] scale = %s" % (a.scale or "auto")
             if a.cfg != R.SILENT_CFG else "", R.Machine.load()))
    f = open(a.csv, "w", newline="")
    w = csv.writer(f)
    w.writerow(["measure", "round", "game", "value", "server_value", "note"])
    subjects = []
    try:
        if any(m != "farewell" for m in a.measures):
            for label, path in games:
                s = Subject(label, path, a)
                s.rig.pause()
                subjects.append(s)
            print("scale seen: " + ", ".join("%s %d" % (s.label, s.scale) for s in subjects),
                  flush=True)
            results = run_rounds(a, subjects, w, f)
            for s in subjects:
                s.close()
            subjects = []
            report(a, games, results)
        if "farewell" in a.measures:
            farewells(a, games, w, f)
        print("\nmachine: %s; every value: %s" % (machine.report(), a.csv))
    finally:
        for s in subjects:
            s.close()
        f.close()


def run_rounds(a, subjects, w, f):
    res = {}
    for r in range(a.rounds):
        for s in subjects[r % len(subjects):] + subjects[:r % len(subjects)]:
            s.rig.resume()
            try:
                time.sleep(a.settle)
                if "menu" in a.measures:
                    for keysym, there in (("Down", 1), ("Up", 0)):
                        # At a random point of whatever cycle the game or the library runs.
                        time.sleep(random.uniform(0.2, 0.3))
                        ms = s.press(keysym, there)
                        res.setdefault(("menu-" + keysym, s.label), []).append(ms)
                        w.writerow(["menu-" + keysym, r, s.label, "%.3f" % ms, "", ""])
                if "turn" in a.measures:
                    for _ in range(5):  # a trial thrown away is run again
                        ms, note = s.turn()
                        w.writerow(["turn", r, s.label, "" if ms is None else "%.3f" % ms, "",
                                    note])
                        if ms is not None:
                            res.setdefault(("turn", s.label), []).append(ms)
                            break
                        res.setdefault(("turn-thrown", s.label), []).append(note)
                if "cadence" in a.measures:
                    for _ in range(3):
                        mine, server, plain, note = s.cadence(a.seconds)
                        if note:
                            w.writerow(["cadence", r, s.label, "", "", note])
                            res.setdefault(("cadence-thrown", s.label), []).append(note)
                            continue
                        for x, y in zip(mine, server):
                            w.writerow(["cadence", r, s.label, "%.3f" % x, "%.0f" % y, ""])
                        res.setdefault(("cadence", s.label), []).extend(mine)
                        res.setdefault(("cadence-server", s.label), []).extend(server)
                        res.setdefault(("cadence-plain", s.label), []).extend(plain)
                        for x in plain:
                            w.writerow(["plain-timer", r, s.label, "%.3f" % x, "", ""])
                        res.setdefault(("cadence-windows", s.label), []).append(a.seconds)
                        break
            finally:
                s.rig.pause()
            f.flush()
        print("round %d of %d done; load average %s" % (r + 1, a.rounds, R.Machine.load()),
              file=sys.stderr)
    return res


def report(a, games, res):
    labels = [l for l, _ in games]
    tick = tick_ms(a.speed)
    if "cadence" in a.measures:
        print("\n## Cadence: intervals between changes of the screen, %d-player game at speed %d "
              "(a tick every %d ms), %d windows of %g s\n" % (a.players, a.speed, tick, a.rounds,
                                                             a.seconds))
        print("| game | changes/s | median ms | sd ms | within %d +- 2 ms | over %d ms | "
              "worst ms | sd by the server's clock | plain timer beside it: sd, within +- 2 | "
              "windows thrown away |" % (tick, tick + 2))
        print("|---|---|---|---|---|---|---|---|---|---|")
        for l in labels:
            xs = res.get(("cadence", l), [])
            sv = res.get(("cadence-server", l), [])
            windows = res.get(("cadence-windows", l), [])
            if not xs:
                print("| %s | - | - | - | - | - | - | - | - | %d |"
                      % (l, len(res.get(("cadence-thrown", l), []))))
                continue
            within = sum(abs(x - tick) <= 2 for x in xs) / len(xs)
            late = sum(x > tick + 2 for x in xs) / len(xs)
            pl = res.get(("cadence-plain", l), [])
            plain = "%.2f ms, %.1f %%" % (statistics.stdev(pl), 100 * sum(
                abs(x - tick) <= 2 for x in pl) / len(pl)) if len(pl) > 1 else "-"
            print("| %s | %.1f | %.2f | %.2f | %.1f %% | %.1f %% | %.1f | %.2f | %s | %d |"
                  % (l, (len(xs) + len(windows)) / sum(windows), statistics.median(xs),
                     statistics.stdev(xs), 100 * within, 100 * late, max(xs),
                     statistics.stdev(sv) if len(sv) > 1 else float("nan"), plain,
                     len(res.get(("cadence-thrown", l), []))))
    if "menu" in a.measures:
        print("\n## Menu key to screen, ms (%d presses each of Down and Up)\n" % a.rounds)
        print("| game | Down median | Down quartiles | Down worst | Up median | Up worst |")
        print("|---|---|---|---|---|---|")
        for l in labels:
            d, u = res.get(("menu-Down", l), []), res.get(("menu-Up", l), [])
            q1, q3 = quartiles(d)
            print("| %s | %.1f | %.1f-%.1f | %.1f | %.1f | %.1f |"
                  % (l, statistics.median(d), q1, q3, max(d), statistics.median(u), max(u)))
    if "turn" in a.measures:
        print("\n## Play key (Left held) to turned pixels, ms, one player at speed %d\n" % a.speed)
        print("| game | n | median | quartiles | best | worst | trials thrown away |")
        print("|---|---|---|---|---|---|---|")
        for l in labels:
            xs = res.get(("turn", l), [])
            thrown = res.get(("turn-thrown", l), [])
            if not xs:
                print("| %s | 0 | - | - | - | - | %d |" % (l, len(thrown)))
                continue
            q1, q3 = quartiles(xs)
            print("| %s | %d | %.1f | %.1f-%.1f | %.1f | %.1f | %d |"
                  % (l, len(xs), statistics.median(xs), q1, q3, min(xs), max(xs), len(thrown)))
        whys = sorted({n for l in labels for n in res.get(("turn-thrown", l), [])})
        if whys:
            print("\nthrown away because: " + "; ".join(whys))


def farewells(a, games, w, f):
    res = {}
    scales = {}
    for r in range(a.farewells):
        for label, path in games[r % len(games):] + games[:r % len(games)]:
            s = Subject(label, path, a, menu=False)
            try:
                scales[label] = s.scale
                fps, ms, seen, note = s.farewell()
            finally:
                s.close()
            w.writerow(["farewell", r, label, "" if fps is None else "%.2f" % fps,
                        "" if ms is None else "%.1f" % ms, note or "changes seen %d" % seen])
            f.flush()
            if fps is not None:
                res.setdefault(label, []).append((fps, ms, seen))
    print("\n## Farewell: the shrink's %d frames, from its first change of the screen to the "
          "black one, %d trials\n" % (SHRINK_FRAMES, a.farewells))
    print("| game | scale seen | frames/s median | min-max | ms median | changes seen median |")
    print("|---|---|---|---|---|---|")
    for label, _ in games:
        xs = res.get(label, [])
        if not xs:
            print("| %s | %s | - | - | - | - |" % (label, scales.get(label, "-")))
            continue
        fps = [x[0] for x in xs]
        print("| %s | %d | %.0f | %.0f-%.0f | %.0f | %.0f |"
              % (label, scales[label], statistics.median(fps), min(fps), max(fps),
                 statistics.median([x[1] for x in xs]), statistics.median([x[2] for x in xs])))


if __name__ == "__main__":
    main()
