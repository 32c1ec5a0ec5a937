"""SIGTERM, SIGINT, SIGHUP and SIGQUIT sent to the real game on the title, the menu, in a game, in
the name entry, on the help page, on the menu after its window was destroyed from outside (as a
window manager or `xdotool windowclose` may do), and while a save waits for the lock on its folder
that another program holds: each ends worm by that signal (the status a shell shows as 128 + the
signal), with no farewell, hiscores exactly as it was and nothing left beside it, the X screen as
it was before the game, and no word from the library or Xlib; the waiting save gives up at once
and says so in its one line. Prints how long each took from the signal to the end, as a table
(not a test of speed: the wait allows 10 s)."""

import fcntl
import os
import signal
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

from PIL import ImageChops

from drive import Cases, Game, game_dir_from_args
from menu_look import Looks, rate_line, wait_menu
from scores_look import (OLD, PROMPT, hiscores, saving_in_folder, table_bytes, table_file,
                         typing_a_name)

game = game_dir_from_args()
looks = Looks(game)



def title(g):
    g.wait_until(lambda p: p.getpixel((320, 240)) != (0, 0, 0), 20, "the title's zoom")


def menu(g):
    wait_menu(g, looks, 0)


def playing(g):
    wait_menu(g, looks, 0)
    g.hold("Return")

    g.wait_until(lambda p: rate_line(p) and looks.marker_entry(p) is None, 15,
                 "a game with its frame-rate line")


def typing(g):
    typing_a_name(g, looks)


def help_page(g):
    wait_menu(g, looks, 0)
    for n in (1, 2):
        g.hold("Down")
        g.wait_until(lambda p: looks.marker_at(p, n), 5, "the marker on entry %d" % n)
    g.hold("Return")
    with open(os.path.join(g.dir, "help.txt"), "rb") as f:
        first = f.readline()[:99].decode()
    g.wait_until(lambda p: looks.shows(p, first, 23, 58), 10, "the help page")


def window_destroyed(g):
    wait_menu(g, looks, 0)
    found = subprocess.run(["xdotool", "search", "--class", "worm-arcade"], env=g.env(),
                           capture_output=True, text=True).stdout.split()
    if not found:
        raise AssertionError("no window of class worm-arcade to destroy")
    for w in found:
        subprocess.run(["xdotool", "windowclose", w], env=g.env(), capture_output=True)
    time.sleep(1)  # the game draws on into the window that is gone
    if not g.running():
        raise AssertionError("worm ended (status %s) when its window was destroyed; it said: %s"
                             % (g.proc.returncode, g.output()))


def save_waiting(g):
    """The name entered while another program holds the folder's lock, as anyone who may read
    the folder can (`flock -s FOLDER sleep 600`); the save then waits for it. Gives what the
    game says of it, and what lets the lock go."""
    typing_a_name(g, looks)
    lock = os.open(g.dir, os.O_RDONLY)
    fcntl.flock(lock, fcntl.LOCK_SH)
    try:
        g.hold("Return")
        g.wait_for(lambda: saving_in_folder(g), 10, "the save waiting for the folder's lock")
        if not looks.shows(g.shot(), *PROMPT):
            raise AssertionError("the game went on from the name entry with its folder locked")
    except BaseException:
        os.close(lock)
        raise
    said = ["worm: cannot save the high scores to hiscores: another program holds the lock on "
            "its folder"]
    return said, lambda: os.close(lock)


PLACES = [("the title", title), ("the menu", menu), ("a game", playing),
          ("the name entry", typing), ("the help page", help_page),
          ("the menu, its window destroyed", window_destroyed),
          ("a save waiting for the lock", save_waiting)]
SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT]


def run(case):
    (what, reach), sig = case
    try:
        with Game(game, start=False, setup=table_file) as g:
            bare = g.shot()
            files = sorted(os.listdir(g.dir))
            g.start()
            expected, let_go = reach(g) or ([], None)
            try:
                sent = time.time()
                g.proc.send_signal(sig)
                status = g.finish(10)
                took = time.time() - sent
            finally:
                if let_go:
                    let_go()
            wrong = []
            if status != -sig:
                wrong.append("status %s, not death by %s" % (status, sig.name))
            if hiscores(g) != table_bytes(OLD):
                wrong.append("hiscores changed")
            if sorted(os.listdir(g.dir)) != files:
                wrong.append("files left: %s" % sorted(set(os.listdir(g.dir)) - set(files)))
            if ImageChops.difference(g.shot(), bare).getbbox() is not None:
                g.failed = True
                g.save("after.png")
                wrong.append("the screen is not as before the game (kept in %s)" % g.folder)
            said = [l for l in g.output().splitlines()
                    if l.startswith("worm:") or "Allegro" in l or "X Error" in l]
            if said != expected:
                wrong.append("said %s" % said)
            return case, took, wrong
    except (AssertionError, subprocess.SubprocessError) as e:
        return case, None, [str(e)]


CASES = [(place, sig) for place in PLACES for sig in SIGNALS]
with ThreadPoolExecutor(max_workers=4) as pool:
    results = list(pool.map(run, CASES))

took = {}
cases = Cases()
for ((what, _), sig), seconds, wrong in results:
    took[what, sig] = "FAILED" if wrong else "%.2f s" % seconds
    cases.put("%s, %s" % (what, sig.name), wrong, line=False)
print("| where | %s |\n|---|%s" % (" | ".join(s.name for s in SIGNALS), "---|" * len(SIGNALS)))
for what, _ in PLACES:
    print("| %s | %s |" % (what, " | ".join(took[what, s] for s in SIGNALS)))
cases.end("%d signal cases went wrong" % len(cases.faults()), fail=AssertionError, listed=True)
