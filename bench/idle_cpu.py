#!/usr/bin/python3
# usage: /usr/bin/python3 bench/idle_cpu.py --game before=OLD/build/game --game after=build/game [--seconds 10 --rounds 14] [--scale 1,2,4 | --size WxH]
"""CPU use and wake-ups of every waiting screen and of play, in % of one core and per second,
beside a bare program on the library as the floor and a bare X program as the limit of play.

Every (game directory, screen) pair gets its own Xvfb and its own copy of the game, with sound
switched off in its allegro.cfg. Each is driven to its screen once and then stopped (SIGSTOP).
Then, round after round, the pairs take turns: woken, left to settle, measured over one window
(utime + stime of the whole process from /proc, every thread included), stopped again. Each
round starts one pair further on, so a change in the machine's load falls on all alike.

Wake-ups over the same window: the sum over the process's threads (/proc/PID/task/*/status) of
voluntary_ctxt_switches + nonvoluntary_ctxt_switches at its end minus at its start, divided by
its length. A voluntary switch is a thread going to sleep (or waiting) and so, once it runs
again, a sleep that ended in a wake-up; an involuntary one is a thread put off its CPU while it
ran. Threads that end within a window are missed. The resident set (VmRSS) at the end of each
window and its peak (VmHWM) go in the table as well, in MiB (mean RSS, highest peak).

The screens: the floor program polling keypressed() every 20 ms and waiting in readkey() (built
as build/bench/idle_floor), the limit (build/bench/shm_limit: no library, only Xlib, pushing
with MIT-SHM what a two-player game at speed 5 changes a tick, 66.7 times a second, at the
setting's scale), the menu, the help page, name entry (a one-player game ended by
Escape on a table that a score of 0 enters), the high-score table, one player at speeds 3 and 5,
two players at speed 5. In play every worm holds its left turn key from its tenth tick or so
and circles for as long as it lives; the screen is checked before and after each window, and a
window in which a game ended is thrown away (kept in the CSV, marked) and measured again after
a new game has started.

Prints a markdown table per game directory (mean, sd, n, and the difference from the polling
floor with its standard error) and, with more than one directory, the differences from the first;
writes every window to a CSV (--from-csv prints the table of such a file again, from a run that
broke off too). --sound-check instead compares the game's own allegro.cfg with the silenced one
on the menu.

--scale 1,2,4 measures every pair at each of those scales, all in the same interleaved rounds:
an X screen of 640N x 480N, the copy's allegro.cfg asking for the game full screen at scale N
([worm] screen = full, scale = N), and a floor program of its own on a screen of that size (it
shows its picture unscaled in the middle). --size WxH instead runs everything on one screen of
that size with the game's scale left to auto. The tables come per scale, with the scale each
game was seen to show (a game that does not scale is read unscaled in the middle).
"""

import argparse
import csv
import math
import os
import signal
import sys
import time

import rig as R

HERE = os.path.dirname(os.path.abspath(__file__))

SCREENS = [
    ("floor-poll", "bare program, sleeps 20 ms between keypressed polls"),
    ("floor-readkey", "bare program waiting in readkey"),
    ("limit-two-5", "bare X program pushing two-player speed 5's pixels"),
    ("menu", "the menu"),
    ("help", "a text page (help)"),
    ("name", "name entry"),
    ("table", "the high-score table"),
    ("one-3", "one player, speed 3"),
    ("one-5", "one player, speed 5"),
    ("two-5", "two players, speed 5"),
]
FLOORS = ("floor-poll", "floor-readkey")
LIMIT = "limit-two-5"
SHARED = FLOORS + (LIMIT,)  # one program per setting, not one per game directory
PLAY = {"one-3": (1, 3), "one-5": (1, 5), "two-5": (2, 5)}
TURN = ("Left", "a")  # player 1's and player 2's left turn
FIELD = (23, 23, 594, 434)
TABLE_TITLE = ("high scores", 210, 75)


class Setting:
    """Where the programs run: the X screen's size, the game's allegro.cfg and the scales its
    picture may show at (the expected one first)."""

    def __init__(self, name, size, cfg, scales):
        self.name, self.size, self.cfg, self.scales = name, size, cfg, scales


def settings(scale_list, size):
    if scale_list:
        out = []
        for n in scale_list:
            out.append(Setting("N=%d" % n, (R.W * n, R.H * n), R.scaled_cfg(n), (n, 1)))
        return out
    if size:
        auto = max(1, min(size[0] // R.W, size[1] // R.H))
        return [Setting("%dx%d" % size, size, R.scaled_cfg("auto"), (auto, 1))]
    return [Setting("", (R.W, R.H), R.SILENT_CFG, (1,))]


class Subject:
    """One (game directory, screen) pair: its program, parked on its screen."""

    def __init__(self, label, game_dir, screen, floor_program, setting, limit_program):
        self.label, self.game_dir, self.screen = label, game_dir, screen
        self.setting = setting
        self.games = 0
        self.looks = None
        scores = None
        if screen == "name":
            scores = R.table_bytes(-10)  # a score of 0 takes a place
        elif screen in PLAY:
            scores = R.table_bytes(999999)  # no score does: a game ends straight in the menu
        if screen in FLOORS:
            self.rig = R.Rig(None, floor_program, [screen.split("-")[1]], size=setting.size)
        elif screen == LIMIT:
            # the scale the game is expected to show on this screen
            self.rig = R.Rig(None, limit_program, [str(setting.scales[0])], size=setting.size)
        else:
            self.looks = R.Looks(game_dir)
            self.rig = R.Rig(game_dir, scores=scores, config=setting.cfg, size=setting.size,
                             scales=setting.scales)
        try:
            if screen in SHARED:
                self.rig.wait_for(self.on_screen, 20, "%s program's screen" % screen, poll=0.02)
            else:
                self.reach()
        except BaseException:
            self.rig.close(keep=True)
            raise

    # -- getting there -----------------------------------------------------------------
    def reach(self):
        g, looks = self.rig, self.looks
        R.to_menu(g, looks, 0)
        if self.screen == "help":
            R.menu_move(g, looks, 0, 2)
            g.hold("Return", 0.05, 0.05)
            g.wait_for(lambda: looks.shows(g.view, looks.help_first, 23, 58), 10, "help page",
                       poll=0.02)
        elif self.screen == "table":
            R.menu_move(g, looks, 0, 3)
            g.hold("Return", 0.05, 0.05)
            g.wait_for(lambda: looks.shows(g.view, *TABLE_TITLE) and
                       not looks.marker_at(g.view, 3), 10, "high-score table", poll=0.02)
        elif self.screen == "name":
            self.start_game(0, 3, turn=False)
            g.hold("Escape", 0.25, 0.05)
            g.wait_for(lambda: looks.shows(g.view, *R.PROMPT), 15, "name prompt", poll=0.02)
        elif self.screen in PLAY:
            players, speed = PLAY[self.screen]
            self.entry = players - 1
            R.set_speed(g, looks, 0, speed, self.entry)
            self.start_game(self.entry, speed)
        time.sleep(0.5)  # for the program to settle on its screen before it is parked

    def start_game(self, entry, speed, turn=True):
        """Enter on the menu; once the first tick has drawn the frame-rate line, waits about
        nine more ticks (the worms must be clear of the bottom edge and of each other) and
        holds every worm's left turn key down."""
        g, looks = self.rig, self.looks
        g.hold("Return", 0.03, 0)
        g.wait_for(lambda: not looks.marker_at(g.view, entry), 10, "game's field", poll=0.002)
        g.wait_for(lambda: looks.rate_line(g.view), 10, "game's first tick", poll=0.002)
        self.games += 1
        if turn:
            time.sleep(9 * (65 - 10 * speed) / 1000)
            for k in TURN[:entry + 1]:
                g.key(k, True)

    def playing(self):
        """The game goes on: no menu marker, and the field changes within a few ticks."""
        g = self.rig
        if not g.running() or self.looks.marker_at(g.view, self.entry):
            return False
        a = g.view.grab(*FIELD).tobytes()
        for _ in range(10):
            time.sleep(0.03)
            if g.view.grab(*FIELD).tobytes() != a:
                return True
        return False

    def new_game(self):
        g = self.rig
        for k in TURN:
            g.key(k, False)
        R.to_menu(g, self.looks, self.entry)  # Escape also ends a two-player verdict
        self.start_game(self.entry, PLAY[self.screen][1])
        time.sleep(0.5)  # as after the first game: settled before the window

    # -- being there -------------------------------------------------------------------
    def on_screen(self):
        g, looks = self.rig, self.looks
        if not g.running():
            return False
        if self.screen in SHARED:  # the limit paints the floor's colour too
            return g.view.grab(320, 240, 1, 1).getpixel((0, 0)) == R.FLOOR_COLOUR
        if self.screen == "menu":
            return looks.marker_at(g.view, 0)
        if self.screen == "help":
            return looks.shows(g.view, looks.help_first, 23, 58)
        if self.screen == "table":
            return looks.shows(g.view, *TABLE_TITLE)
        if self.screen == "name":
            return looks.shows(g.view, *R.PROMPT)
        return self.playing()

    def window(self, seconds, settle):
        """Wakes the program, measures one window and stops it again. Returns (cpu %, run-time %
        from the scheduler's counters, wake-ups a second, (VmRSS, VmHWM) in kB at the end,
        note); note is empty for a good window."""
        g = self.rig
        g.resume()
        try:
            time.sleep(settle)
            if not self.on_screen():
                if self.screen not in PLAY:
                    g.check_running("during the run")
                    raise RuntimeError("%s %s: left its screen" % (self.label, self.screen))
                self.new_game()
            pid = g.proc.pid
            c0, n0, w0 = R.cpu_seconds(pid), R.run_ns(pid), R.wakeups(pid)
            t0 = time.monotonic()
            time.sleep(seconds)
            c1, n1, w1 = R.cpu_seconds(pid), R.run_ns(pid), R.wakeups(pid)
            t1 = time.monotonic()
            mem = R.memory_kb(pid)
            note = "" if self.on_screen() else "left its screen during the window"
            return (100 * (c1 - c0) / (t1 - t0), 100 * (n1 - n0) / 1e9 / (t1 - t0),
                    (w1 - w0) / (t1 - t0), mem, note)
        finally:
            g.pause()

    def close(self):
        self.rig.close()


def mean_sd(xs):
    n = len(xs)
    if n == 0:
        return float("nan"), float("nan")
    m = sum(xs) / n
    sd = math.sqrt(sum((x - m) ** 2 for x in xs) / (n - 1)) if n > 1 else float("nan")
    return m, sd


def diff(a, b):
    """Mean of a minus mean of b, with the standard error of that difference."""
    (ma, sa), (mb, sb) = mean_sd(a), mean_sd(b)
    if len(a) < 2 or len(b) < 2:
        return ma - mb, float("nan")
    return ma - mb, math.sqrt(sa * sa / len(a) + sb * sb / len(b))


def fmt(x, places=2, sign=False):
    if x != x:
        return "-"
    return ("%+.*f" if sign else "%.*f") % (places, x)


def field(records, key):
    """The values of key over the windows that have one (an older CSV has no wake-ups)."""
    return [r[key] for r in records if r.get(key) is not None]


def mib(kb):
    return kb / 1024 if kb == kb else kb


def report(samples, labels, screens):
    """samples: {(label, screen): [window]}, a window a dict of cpu, wake (a second), rss and hwm
    (kB), each None where the CSV had none. The floors and the limit are shared by every game
    directory."""
    names = dict(SCREENS)
    floor = field(samples.get(("", "floor-poll"), []), "cpu")
    out = []
    for label in labels:
        out.append("\n### %s\n" % label)
        out.append("| what | CPU % of a core | sd | n | against the polling floor | "
                   "wake-ups/s | sd | RSS MiB | peak RSS MiB |")
        out.append("|---|---|---|---|---|---|---|---|---|")
        for s in screens:
            got = samples.get(("" if s in SHARED else label, s), [])
            xs = field(got, "cpu")
            m, sd = mean_sd(xs)
            d, se = diff(xs, floor) if s != "floor-poll" else (float("nan"), float("nan"))
            against = "-" if d != d else "%s +- %s" % (fmt(d, sign=True), fmt(se))
            wm, wsd = mean_sd(field(got, "wake"))
            rss = mean_sd(field(got, "rss"))[0]
            hwm = max(field(got, "hwm"), default=float("nan"))
            out.append("| %s | %s | %s | %d | %s | %s | %s | %s | %s |"
                       % (names[s], fmt(m), fmt(sd), len(xs), against, fmt(wm, 1), fmt(wsd, 1),
                          fmt(mib(rss), 1), fmt(mib(hwm), 1)))
    if len(labels) > 1:
        first = labels[0]
        out.append("\n### against %s\n" % first)
        out.append("| what | " + " | ".join("%s CPU %%" % l for l in labels) + " | " +
                   " | ".join("%s - %s" % (l, first) for l in labels[1:]) + " | " +
                   " | ".join("%s wake-ups/s" % l for l in labels) + " | " +
                   " | ".join("%s - %s" % (l, first) for l in labels[1:]) + " |")
        out.append("|---|" + "---|" * (4 * len(labels) - 2))
        for s in screens:
            if s in SHARED:
                continue
            cells = []
            for key, places in (("cpu", 2), ("wake", 1)):
                base = field(samples.get((first, s), []), key)
                cells += [fmt(mean_sd(field(samples.get((l, s), []), key))[0], places)
                          for l in labels]
                for l in labels[1:]:
                    d, se = diff(field(samples.get((l, s), []), key), base)
                    cells.append("%s +- %s" % (fmt(d, places, sign=True), fmt(se, places)))
            out.append("| %s | %s |" % (names[s], " | ".join(cells)))
    return "\n".join(out)


def parse_games(items):
    games = []
    for item in items:
        label, eq, path = item.partition("=")
        if not eq or not label or not path:
            sys.exit("--game wants LABEL=DIR, not %r" % item)
        if not os.path.isfile(os.path.join(path, "worm")):
            sys.exit("%s holds no worm program" % path)
        if any(label == l for l, _ in games):
            sys.exit("the label %r is given twice" % label)
        games.append((label, os.path.abspath(path)))
    return games


def sound_check(games, seconds, rounds=4):
    """The menu with the game's own allegro.cfg and with the silenced one, windows taken in
    turns: threads, sound devices held open, sound libraries mapped, and CPU."""
    for label, path in games:
        looks = R.Looks(path)
        runs = []
        try:
            for name, cfg in (("own allegro.cfg", None),
                              ("digi_card = 0, midi_card = 0", R.SILENT_CFG)):
                g = R.Rig(path, config=cfg)
                runs.append((name, g, []))
                R.to_menu(g, looks, 0)
                g.pause()
            for _ in range(rounds):
                for name, g, cpu in runs:
                    g.resume()
                    time.sleep(1)
                    c0, t0 = R.cpu_seconds(g.proc.pid), time.monotonic()
                    time.sleep(seconds)
                    cpu.append(100 * (R.cpu_seconds(g.proc.pid) - c0) / (time.monotonic() - t0))
                    g.pause()
            for name, g, cpu in runs:
                fds = []
                pid = g.proc.pid
                for fd in os.listdir("/proc/%d/fd" % pid):
                    try:
                        fds.append(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
                    except OSError:
                        pass
                snd = sorted({f for f in fds if "/dev/snd" in f or "/dev/dsp" in f})
                with open("/proc/%d/maps" % pid) as f:
                    libs = sorted({os.path.basename(l.split()[-1]) for l in f
                                   if "asound" in l or "alleg-" in l})
                m, sd = mean_sd(cpu)
                print("%s, %s: %d threads, sound devices open: %s, sound libraries mapped: %s, "
                      "menu CPU %.2f %% (sd %.2f, %d x %g s)"
                      % (label, name, R.threads(pid), ", ".join(snd) or "none",
                         ", ".join(libs) or "none", m, sd, len(cpu), seconds))
                said = [l for l in g.output().splitlines() if l.strip()]
                if said:
                    print("  it said: %s" % " / ".join(said[:4]))
        finally:
            for _, g, _ in runs:
                g.close()


def report_all(samples, labels, screens, names, scales=None):
    """samples: {(setting, label, screen): [window]}; a table set per setting in names, headed
    by the setting and the scale each game was seen to show (scales: {(setting, label): N})."""
    out = []
    for name in names:
        part = {(l, s): xs for (n, l, s), xs in samples.items() if n == name}
        if name:
            seen = ", ".join("%s %d" % (l, scales[(name, l)]) for l in labels
                             if scales and (name, l) in scales)
            out.append("\n## %s%s" % (name, " (scale seen: %s)" % seen if seen else ""))
        out.append(report(part, labels, screens))
    return "\n".join(out)


def number(text):
    """A CSV cell as a float, None where the column is missing or empty."""
    try:
        return float(text) if text not in (None, "") else None
    except ValueError:
        return None


def from_csv(path):
    """The table again from the windows of an earlier run (a whole one or a broken-off one)."""
    samples, labels, seen, names = {}, [], set(), []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            name = row.get("setting", "")
            if name not in names:
                names.append(name)
            if row["game"] and row["game"] not in labels:
                labels.append(row["game"])
            seen.add(row["screen"])
            if row["valid"] == "1":
                samples.setdefault((name, row["game"], row["screen"]), []).append(
                    {"cpu": float(row["cpu_percent"]), "wake": number(row.get("wakeups_per_s")),
                     "rss": number(row.get("rss_kb")), "hwm": number(row.get("hwm_kb"))})
    return samples, labels, [s for s, _ in SCREENS if s in seen], names


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", action="append", default=[], metavar="LABEL=DIR",
                    help="a game directory to measure (repeat for more)")
    ap.add_argument("--seconds", type=float, default=10, help="length of a window (10)")
    ap.add_argument("--rounds", type=int, default=14, help="windows per pair (14)")
    ap.add_argument("--settle", type=float, default=1.0,
                    help="seconds between waking a program and measuring it (1)")
    ap.add_argument("--floor", default=os.path.join(os.path.dirname(HERE), "build", "bench",
                                                    "idle_floor"),
                    help="the floor program (build/bench/idle_floor)")
    ap.add_argument("--limit", help="the limit program (shm_limit beside the floor program)")
    ap.add_argument("--screens", default=",".join(s for s, _ in SCREENS),
                    help="a comma list out of: " + ", ".join(s for s, _ in SCREENS))
    ap.add_argument("--csv", default="idle_cpu.csv", help="where every window goes")
    ap.add_argument("--scale", help="a comma list of whole-number scales, e.g. 1,2,4: every "
                    "pair on a 640N x 480N screen with the game full screen at scale N")
    ap.add_argument("--size", help="WxH: every pair on a screen of this size, the game full "
                    "screen at scale auto")
    ap.add_argument("--sound-check", action="store_true",
                    help="only compare the game's own sound settings with the silenced ones")
    ap.add_argument("--from-csv", metavar="CSV", help="only print the table of an earlier run")
    a = ap.parse_args()
    if a.from_csv:
        samples, labels, screens, names = from_csv(a.from_csv)
        print(report_all(samples, labels, screens, names))
        return
    if not a.game:
        ap.error("at least one --game LABEL=DIR is needed")
    games = parse_games(a.game)
    screens = [s for s in a.screens.split(",") if s]
    unknown = [s for s in screens if s not in dict(SCREENS)]
    if unknown:
        sys.exit("unknown screen %s" % ", ".join(unknown))
    if a.seconds <= 0 or a.rounds < 1:
        sys.exit("--seconds must be above 0 and --rounds at least 1")
    try:
        scale_list = [int(n) for n in a.scale.split(",") if n] if a.scale else []
        size = R.parse_size(a.size) if a.size else None
    except ValueError as e:
        sys.exit("--scale wants whole numbers 1..8 and --size WxH (%s)" % e)
    if any(not 1 <= n <= 8 for n in scale_list) or len(set(scale_list)) < len(scale_list):
        sys.exit("--scale wants different whole numbers 1..8")
    if scale_list and size:
        sys.exit("--scale and --size do not go together")
    places = settings(scale_list, size)
    if any(s in FLOORS for s in screens) and not os.access(a.floor, os.X_OK):
        sys.exit("no floor program at %s (build with -DWORM_BENCH=ON, or give --floor)"
                 % a.floor)
    limit = a.limit or os.path.join(os.path.dirname(os.path.abspath(a.floor)), "shm_limit")
    if LIMIT in screens and not os.access(limit, os.X_OK):
        sys.exit("no limit program at %s (build with -DWORM_BENCH=ON, or give --limit)" % limit)

    # A kill by signal still closes every Xvfb and game through the finally clauses below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    if a.sound_check:
        sound_check(games, a.seconds)
        return

    machine = R.Machine()
    subjects = []
    try:
        pairs = []
        for place in places:
            pairs += [(place, "", s) for s in screens if s in SHARED]
            pairs += [(place, label, s) for label, _ in games for s in screens
                      if s not in SHARED]
        dirs = dict(games)
        t = time.time()
        for place, label, s in pairs:
            sub = Subject(label, dirs.get(label), s, a.floor, place, limit)
            sub.rig.pause()
            subjects.append(sub)
        scales = {(sub.setting.name, sub.label): sub.rig.view.scale for sub in subjects
                  if sub.label}
        names = [p.name for p in places]
        labels = [l for l, _ in games]
        print("%d programs on their screens in %.0f s; load average %s"
              % (len(subjects), time.time() - t, " ".join(open("/proc/loadavg").read().split()[:3])),
              file=sys.stderr)

        samples = {}
        broken = True
        try:
            measure(a, subjects, samples)
            broken = False
        finally:
            if broken and samples:
                print("# broken off: the windows measured so far", file=sys.stderr)
                print(report_all(samples, labels, screens, names, scales), file=sys.stderr)
        print("# CPU, wake-ups and memory while waiting and playing, %d windows of %g s per "
              "screen, interleaved; sound off" % (a.rounds, a.seconds))
        print(report_all(samples, labels, screens, names, scales))
        restarted = {(s.setting.name, s.label, s.screen): s.games for s in subjects
                     if s.screen in PLAY}
        if restarted:
            print("\ngames played per play screen (1 = the first game lasted the whole run): " +
                  ", ".join(" ".join(x for x in (n, l or "-", s) if x) + " %d" % g
                            for (n, l, s), g in restarted.items()))
        print("machine: %s" % machine.report())
        print("every window: %s" % a.csv)
    finally:
        for sub in subjects:
            sub.close()


def measure(a, subjects, samples):
    """The interleaved rounds: every window to the CSV, the good ones to samples."""
    with open(a.csv, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["round", "slot", "setting", "game", "screen", "seconds", "cpu_percent",
                    "runtime_percent", "games_started", "valid", "note", "wakeups_per_s",
                    "rss_kb", "hwm_kb"])
        for r in range(a.rounds):
            order = subjects[r % len(subjects):] + subjects[:r % len(subjects)]
            for slot, sub in enumerate(order):
                for _ in range(4):  # a window with a game ended in it is taken again
                    cpu, run, wake, (rss, hwm), note = sub.window(a.seconds, a.settle)
                    w.writerow([r, slot, sub.setting.name, sub.label, sub.screen, a.seconds,
                                "%.4f" % cpu,
                                "%.4f" % run, sub.games, int(not note), note, "%.2f" % wake,
                                rss, hwm])
                    f.flush()
                    if not note:
                        samples.setdefault((sub.setting.name, sub.label, sub.screen),
                                           []).append({"cpu": cpu, "wake": wake, "rss": rss,
                                                       "hwm": hwm})
                        break
                else:
                    print("%s %s %s: no good window in round %d"
                          % (sub.setting.name, sub.label, sub.screen, r), file=sys.stderr)
            print("round %d of %d done; load average %s" % (
                r + 1, a.rounds, " ".join(open("/proc/loadavg").read().split()[:3])),
                file=sys.stderr)


if __name__ == "__main__":
    main()
