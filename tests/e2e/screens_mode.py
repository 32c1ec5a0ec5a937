"""Full screen never changes the monitor's mode. Under a real X server with mode switches (Debian's
Xorg with the dummy driver, at 1920x1080, with a 640x480 mode beside it) the game shows its
picture at 2x in the middle, and the monitor stays at 1920x1080 before the start, while the game
runs, after a normal exit and after the game is killed (SIGKILL: nothing of the game's own can
put a mode back then).

The mode is read as the video-mode extension (xvidtune -show) and RandR (xrandr --current) see
it. Nothing here asks RandR to probe the outputs (plain `xrandr`, `xrandr --listmonitors`): on
this server a probe sets the monitor back to RandR's own mode and would hide a switch.
"""

import signal
import time

from drive import Cases, Game, game_dir_from_args
from menu_look import Looks, leave_by_exit
import screens_look
import title_pictures as tp
import xclient

game = game_dir_from_args()
looks = Looks(game)
TITLE = tp.title_picture(game)
MODE = (1920, 1080)


def by_exit(g, seen):
    """Through the menu's exit. Each step is waited for on the screen when the title was seen
    where it belongs, else given time: the mode after the exit is worth knowing either way."""
    def menu_marker(n):
        if seen:
            g.wait_until(lambda p: looks.marker_at(screens_look.small(p, 320, 60, 2), n), 20,
                         "the menu at 2x with its marker on entry %d" % n)
        else:
            time.sleep(2)

    g.hold("space")
    menu_marker(0)
    g.hold("Up")  # from the top to "exit", the last entry
    menu_marker(7)
    leave_by_exit(g, "exit from the menu ends worm with status 0")


def by_sigkill(g, seen):
    g.proc.send_signal(signal.SIGKILL)
    g.proc.wait(10)


CASES = [("a normal exit", by_exit), ("SIGKILL", by_sigkill)]
cases = Cases()
for what, end in CASES:
    faults = []
    with Game(game, start=False, server="xorg") as g:
        def mode_is(when):
            seen = xclient.modes(g.display)
            if seen != {"randr": MODE, "vidmode": MODE}:
                faults.append("%s, %s: the mode is %s, not %s" % (what, when, seen, MODE))
                g.failed = True

        mode_is("before the start")
        g.start()
        at_rest = None
        deadline = time.time() + 40
        while time.time() < deadline and at_rest is None:
            shot = g.shot_area(0, 0, *MODE)
            if not screens_look.faults(shot, 320, 60, 2, TITLE):
                at_rest = shot
            time.sleep(0.1)
        if at_rest is None:
            g.failed = True
            shot.save("%s/title.png" % g.folder)
            faults.append("%s: no title at 2x at (320, 60) within 40 s: %s; %s (title.png in %s)"
                          % (what, "; ".join(screens_look.faults(shot, 320, 60, 2, TITLE)),
                             screens_look.describe(shot, TITLE), g.folder))
        time.sleep(1)  # whatever the game does to the screen, it has done by now
        mode_is("while the game runs full screen")
        end(g, at_rest is not None)
        time.sleep(0.5)  # for the server to be done with the client that has gone
        mode_is("after %s" % what)
    stayed = not any(f.startswith(what + ",") for f in faults)  # no fault of the mode's
    cases.put(what, faults, said="the mode stayed %dx%d" % MODE if stayed else "wrong")

cases.end("\n".join(f for _, each in cases.wrong for f in each),
          "the monitor stays at 1920x1080 through the game, its exit and its killing")
