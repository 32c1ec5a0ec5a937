"""Leaving the real game: "exit" in the menu, the contact page, the shrink, and then a black
screen and exit status 0.

The black screen lasts only from the end of the shrink until the library shuts down, far too
short to catch with a screenshot, so the game runs under gdb, which holds it at allegro_exit()
(reached from the exit handlers after main returns) while the screen is looked at. In non-stop
mode the library's own threads keep running and finish sending the last picture to the X server."""

import os
import shutil
import sys
import time
import unittest

from drive import Game, game_dir_from_args
import title_pictures as tp

GAME = None

HELD = """#!/bin/sh
exec gdb -q -batch -nx -ex 'set pagination off' -ex 'set confirm off' \\
  -ex 'set breakpoint pending on' -ex 'set non-stop on' \\
  -ex 'handle SIGPIPE SIGUSR1 SIGUSR2 SIG32 SIG33 SIG34 SIGALRM nostop noprint pass' \\
  -ex 'break allegro_exit' -ex run \\
  -ex 'shell touch held; while [ -e held ]; do sleep 0.05; done' \\
  -ex continue -ex 'quit $_exitcode' ./worm
"""


def hold_at_exit(folder):
    path = os.path.join(folder, "held_worm.sh")
    with open(path, "w") as f:
        f.write(HELD)
    os.chmod(path, 0o755)


def damage(folder):
    """Spoils every file that only the title and the farewell read."""
    spoilt = (("graphics/kelpo.pcx", b"\x0a\x05\x01\x08" + bytes(range(256)) * 2),
              ("graphics/logo2.pcx", b""),
              ("sound/fanfar.mid", b"MThd\x00\x00\x00\x06garbage"),
              ("sound/mm.wav", b"RIFF\xff\xff\xff\xffWAVEfmt " + bytes(64)))
    for name, data in spoilt:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


class Farewell(unittest.TestCase):
    def test_exit_leaves_a_black_screen_and_status_0(self):
        self.assertIsNotNone(shutil.which("gdb"), "this test holds the game in gdb: install gdb")
        board = tp.prepared_board(GAME)
        field = [(x, y) for x in (30, 60, 580, 610) for y in range(40, 450, 30)]
        with Game(GAME, start=False, setup=hold_at_exit) as g:
            g.start("./held_worm.sh")
            held = os.path.join(g.dir, "held")
            g.wait_until(lambda p: p.getbbox() is not None, 60, "the title")
            g.hold("space")
            g.wait_until(lambda p: not tp.differs(p, board, field), 60, "the menu")
            g.hold("Up")      # from "one player game" round to "exit"
            g.hold("Return")
            # The contact page waits for a key; press one until the game has gone past it.
            deadline = time.time() + 60
            while not os.path.exists(held) and time.time() < deadline:
                time.sleep(0.5)
                if not os.path.exists(held):
                    g.hold("space")
            self.assertTrue(os.path.exists(held), "the game did not reach its end")
            # The library's threads may still be sending the last frames to the X server.
            g.wait_until(lambda p: p.getbbox() is None, 10, "black screen at the end")
            os.remove(held)
            self.assertEqual(g.finish(), 0)

    def test_damaged_title_and_farewell_files_change_nothing_else(self):
        board = tp.prepared_board(GAME)
        field = [(x, y) for x in (30, 60, 580, 610) for y in range(40, 450, 30)]
        with Game(GAME, setup=damage) as g:
            # The title, black without its pictures, waits for a key: tap until the menu shows.
            g.wait_until(lambda p: not tp.differs(p, board, field), 60, "tinted menu",
                         nudge="space", every=1.1)
            g.hold("Up")
            g.hold("Return")
            g.tap_until_gone("space", 0.1, 0.4)
            self.assertEqual(g.finish(), 0)


if __name__ == "__main__":
    GAME = game_dir_from_args()
    unittest.main(argv=[sys.argv[0]])
