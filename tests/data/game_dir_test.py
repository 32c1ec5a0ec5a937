#!/usr/bin/python3
"""The step of the build that puts the data files into the game directory, run on a folder of
its own: the first run gives every file, a second run touches none of them (a build while the
tests copy the game directory must not take a file from under them), and a file changed or
missing there is put back.

Usage: game_dir_test.py SOURCE_DIR
"""
import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

SRC = os.path.abspath(sys.argv.pop(1))
DATA = os.path.join(SRC, "data")
SCRIPT = os.path.join(SRC, "tools", "game_dir.cmake")


def fill(to):
    subprocess.run(["cmake", "-DFROM=" + DATA, "-DTO=" + to, "-P", SCRIPT], check=True)


def files(top):
    return sorted(os.path.relpath(os.path.join(d, f), top) for d, _, fs in os.walk(top) for f in fs)


def stamps(top):
    """Each file's inode and change time: what a rewrite changes even with the same bytes."""
    out = {}
    for rel in files(top):
        st = os.lstat(os.path.join(top, rel))
        out[rel] = (st.st_ino, st.st_ctime_ns)
    return out


class GameDir(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="worm-gamedir-")
        self.to = os.path.join(self.tmp.name, "game")
        fill(self.to)

    def tearDown(self):
        self.tmp.cleanup()

    def test_gives_every_data_file(self):
        self.assertEqual(files(self.to), files(DATA))
        _, differ, errors = filecmp.cmpfiles(DATA, self.to, files(DATA), shallow=False)
        self.assertEqual((differ, errors), ([], []))

    def test_a_second_run_touches_nothing(self):
        before = stamps(self.to)
        fill(self.to)
        self.assertEqual(stamps(self.to), before)

    def test_a_changed_or_missing_file_is_put_back_and_the_rest_left_alone(self):
        with open(os.path.join(self.to, "help.txt"), "a") as f:
            f.write("played with\n")
        os.unlink(os.path.join(self.to, "graphics", "board.pcx"))
        with open(os.path.join(self.to, "hiscores"), "wb") as f:
            f.write(b"a player's table")  # not data: stays as it is
        before = stamps(self.to)
        fill(self.to)
        after = stamps(self.to)
        for rel in ("help.txt", "graphics/board.pcx"):
            self.assertTrue(filecmp.cmp(os.path.join(DATA, rel), os.path.join(self.to, rel),
                                        shallow=False), rel)
        self.assertNotEqual(after["help.txt"], before["help.txt"])
        left = {k for k in before if k != "help.txt"}
        self.assertEqual({k: after[k] for k in left}, {k: before[k] for k in left})
        with open(os.path.join(self.to, "hiscores"), "rb") as f:
            self.assertEqual(f.read(), b"a player's table")
        self.assertEqual([n for n in files(self.to) if ".new-" in n], [])


if __name__ == "__main__":
    unittest.main()
