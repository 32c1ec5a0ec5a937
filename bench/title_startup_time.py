"""Measures how long the real game takes from its start to the first picture of the title.

Not a test: it prints figures. Each run starts worm under its own Xvfb (see tests/e2e/lib/drive.py) and polls
raw screenshots (xwd, read without conversion) until a pixel is lit.
    /usr/bin/python3 bench/title_startup_time.py --game build/game [--runs 5]
"""

import os
import statistics
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "lib"))
from drive import Game, game_dir_from_args  # noqa: E402


def lit(display):
    xwd = subprocess.run(["xwd", "-root", "-silent", "-display", display],
                         check=True, capture_output=True).stdout
    header_size = struct.unpack(">I", xwd[0:4])[0]
    ncolors = struct.unpack(">I", xwd[76:80])[0]
    return any(xwd[header_size + 12 * ncolors:])


def main():
    game = game_dir_from_args()
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 5
    firsts, polls = [], []
    for _ in range(runs):
        with Game(game, start=False) as g:
            g.start()
            n = 0
            while not lit(g.display):
                n += 1
                if time.time() - g.started > 20:
                    sys.exit("no title picture within 20 s")
            first = time.time() - g.started
            firsts.append(first)
            polls.append(first / max(n, 1))
    print("start to first title picture: %s s (median %.3f s); one poll took about %.0f ms"
          % (", ".join("%.3f" % t for t in firsts), statistics.median(firsts),
             1000 * statistics.mean(polls)))


if __name__ == "__main__":
    main()
