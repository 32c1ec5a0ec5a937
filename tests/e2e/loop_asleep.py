"""A game that waits sleeps: in the menu and on the help page nothing but a key wakes it, so all
its threads together wake up only a few times a second (the key wait's safety net once a
second), where the library's own background thread alone woke a thousand times. A key still
moves the menu at once afterwards."""

import os
import time

from drive import Game, game_dir_from_args
from menu_look import Looks, expect, wait_menu

game = game_dir_from_args()
looks = Looks(game)
MOST = 10  # wake-ups a second, every thread of the game together


def wakeups(pid):
    """Context switches of every thread so far: each sleep that ended counts one."""
    n = 0
    for t in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, t)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        n += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return n


def rate(g, seconds=3.0):
    before, t0 = wakeups(g.proc.pid), time.monotonic()
    time.sleep(seconds)
    return (wakeups(g.proc.pid) - before) / (time.monotonic() - t0)


with Game(game) as g:
    wait_menu(g, looks, 0)
    time.sleep(1)  # the title's timers gone, the menu drawn
    seen = {"the menu": rate(g)}
    for n in (1, 2):
        g.hold("Down")
        g.wait_until(lambda p: looks.marker_at(p, n), 5, "the marker on entry %d" % n)
    g.hold("Return")
    g.wait_until(lambda p: looks.marker_entry(p) is None, 10, "the help page")
    time.sleep(1)
    seen["the help page"] = rate(g)
    g.hold("space")
    g.wait_until(lambda p: looks.marker_at(p, 2), 10, "the menu again after a key")
    for where, r in seen.items():
        print("%s: %.1f wake-ups a second" % (where, r))
        expect(r <= MOST, "%s wakes up %.1f times a second (at most %d)" % (where, r, MOST), g)
print("a waiting game sleeps: at most %d wake-ups a second in the menu and on a page" % MOST)
