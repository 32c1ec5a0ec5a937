"""A game that waits sleeps: in the menu and on the help page nothing but a key wakes it, so all
its threads together wake up only a few times a second (the key wait's safety net once a
second), where the library's own background thread alone woke a thousand times. A key still
moves the menu at once afterwards. In play the game goes to sleep once for each tick: no thread
of its own wakes for the timer or for the X server's answers, and the thread that draws does not
wait for the server to take each frame."""

import os
import time

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, wait_menu

game = game_dir_from_args()
looks = Looks(game)
MOST = 10  # wake-ups a second, every thread of the game together


def wakeups(pid, kinds=("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
    """Context switches of every thread so far: each sleep that ended counts one (voluntary), and
    so does each time the thread was put off its core (nonvoluntary), which a busy machine adds."""
    n = 0
    for t in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, t)) as f:
                for line in f:
                    if line.startswith(kinds):
                        n += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return n


def rate(g, seconds=3.0, kinds=None):
    count = (lambda: wakeups(g.proc.pid, kinds)) if kinds else (lambda: wakeups(g.proc.pid))
    before, t0 = count(), time.monotonic()
    time.sleep(seconds)
    return (count() - before) / (time.monotonic() - t0)


FIELD = (23, 23, 594, 434)  # the playing field, inside the walls
TICK = 0.035  # seconds a tick at the menu's first speed, 3
PER_TICK = 1.5  # sleeps a tick in play: the tick's own, and room for the second's count


def field(g):
    return g.shot().crop((FIELD[0], FIELD[1], FIELD[0] + FIELD[2], FIELD[1] + FIELD[3])).tobytes()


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

    # Two players at speed 3, each holding the left turn from the tenth tick: the worms circle.
    g.hold("Up")
    g.wait_until(lambda p: looks.marker_at(p, 1), 5, "the marker on two player game")
    g.hold("Return", 0.03, 0)
    g.wait_until(lambda p: looks.marker_entry(p) is None, 10, "the game's field")
    time.sleep(9 * TICK)
    # Without the server's key repeat, which goes on for a key held before it was switched off:
    # every repeat of a held key is an input round of its own.
    g.link().repeat(False)
    for k in ("Left", "a"):
        g.down(k)
    time.sleep(0.5)
    before = field(g)
    sleeps = rate(g, 2.0, ("voluntary_ctxt_switches",))
    after = field(g)
    g.link().repeat(True)
    for k in ("Left", "a"):
        g.up(k)
    expect(before != after and looks.marker_entry(g.shot()) is None,
           "the game did not go on through the measure", g)
    most = PER_TICK / TICK
    print("two-player play at speed 3: %.1f sleeps a second (a tick every %d ms)"
          % (sleeps, TICK * 1000))
    expect(sleeps <= most, "play sleeps %.1f times a second, more than %.1f a tick"
           % (sleeps, PER_TICK), g)
print("a waiting game sleeps: at most %d wake-ups a second in the menu and on a page, and at "
      "most %.1f a tick in play" % (MOST, PER_TICK))
