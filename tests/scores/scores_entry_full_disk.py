"""A one-player game that earns a place, played on the real game: the name is typed under the
prompt, the table comes up with the new row on top, hiscores holds it, and the menu follows.
Then the same on a full disk: the old file stays, the game says so once, and the table still
shows the new row."""

import os
import resource
import signal
import struct
import subprocess
import threading

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, wait_menu
from scores_look import ROW_BOTTOMS

game = game_dir_from_args()
looks = Looks(game)

DEFAULT = ["the"] + ["very"] * 7 + ["best", "wormer"]
# Scores so low that whatever a short game makes comes first.
LOW = [(-1000000 - i, "low%d" % i) for i in range(10)]


def table_bytes(rows):
    return struct.pack("<i", 0) + b"".join(struct.pack("<i", s) + n.encode() + b"\n" for s, n in rows)


def read_rows(path):
    b = open(path, "rb").read()
    rows, pos = [], 4
    for _ in range(10):
        (s,) = struct.unpack_from("<i", b, pos)
        end = b.index(b"\n", pos + 4)
        rows.append((s, b[pos + 4:end].decode()))
        pos = end + 1
    return rows, b


def rowline(i, score, name):
    line = [" "] * 24
    rank = str(i + 1)
    line[0:len(rank)] = rank
    line[3:3 + len(name) + 1] = name + "\n"
    s = str(score)[:6]
    line[18:18 + len(s)] = s
    return "".join(line)


def play_until_name_entry(g):
    wait_menu(g, looks, 0)
    g.hold("Return")
    g.wait_until(lambda p: not looks.marker_at(p, 0), 10, "the game to start")
    g.hold("Escape", 0.25)
    return g.wait_until(lambda p: looks.shows(p, "enter your name", 170, 210), 20,
                        "the name entry prompt")


def type_name(g):
    g.type("ann")
    g.wait_until(lambda p: looks.shows(p, "ann", 290, 240), 5, "ann under the prompt")
    g.hold("Return")
    return g.wait_until(lambda p: looks.shows(p, "high scores", 210, 75), 10, "the table")


def write_low(d):
    with open(os.path.join(d, "hiscores"), "wb") as f:
        f.write(table_bytes(LOW))


# A table with room at the top.
with Game(game, setup=write_low) as g:
    play_until_name_entry(g)
    shot = type_name(g)
    rows, raw = read_rows(os.path.join(g.dir, "hiscores"))
    score = rows[0][0]
    expect(rows == [(score, "ann")] + LOW[:9], "hiscores holds ann on top and the old rows below: %r"
           % rows, g, "file.png")
    expect(raw == table_bytes(rows), "hiscores is exactly ten rows and nothing after them")
    for i, (s, n) in enumerate(rows):
        expect(looks.shows(shot, rowline(i, s, n), 105, ROW_BOTTOMS[i]),
               "row %d shows %r" % (i, rowline(i, s, n)), g, "table.png")
    expect(looks.shows(shot, "<<< press any key >>>", 120, 415), "the footer", g, "table.png")
    shot = wait_menu(g, looks, 0, timeout=15)
    print("entered with score %d at row 0; the table showed it, the menu came back" % score)

# A full disk: the new table cannot be saved. The old file must stay as it was, the game says
# so in one line, and the table screen still shows the row that was entered.
def start_on_full_disk(g):
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (40, 40))

    g.proc = subprocess.Popen(["./worm"], cwd=g.dir, env=g.env(), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, preexec_fn=limit)
    g.said = []

    def listen():
        for line in g.proc.stdout:
            g.said.append(line.decode(errors="replace").rstrip("\n"))

    threading.Thread(target=listen, daemon=True).start()


with Game(game, start=False, setup=write_low) as g:
    before = sorted(os.listdir(g.dir))
    start_on_full_disk(g)
    play_until_name_entry(g)
    shot = type_name(g)
    expect(looks.shows(shot, "1  ann\n", 105, 105), "the new row on top", g, "table.png")
    for i in range(1, 10):
        line = rowline(i, *LOW[i - 1])
        expect(looks.shows(shot, line, 105, ROW_BOTTOMS[i]), "row %d shows %r" % (i, line), g,
               "table.png")
    wait_menu(g, looks, 0, timeout=15)
    expect(open(os.path.join(g.dir, "hiscores"), "rb").read() == table_bytes(LOW),
           "the old hiscores is untouched")
    expect(sorted(os.listdir(g.dir)) == before, "no temporary file left: %r" % os.listdir(g.dir))
    said = [l for l in g.said if "hiscores" in l]
    expect(said == ["worm: cannot save the high scores to hiscores: File too large"],
           "one line about hiscores: %r" % said)
    print("full disk: old hiscores kept, the table showed the new row, worm said: %s" % said[0])
