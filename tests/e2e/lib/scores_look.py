"""The high-score file and the screens around it, as the scores scripts expect them.

table_bytes() builds a hiscores file from (score, name) rows; line() is the text a row of the
table screen shows; table_shows() and bar_marks() look at the table screen; escape_held() starts
a one-player game from the menu that ends on its first tick; saving_in_folder() tells a save
under way; table_from_menu() opens the table from the menu; leave() exits through the menu.
"""

import os
import struct
import subprocess
from contextlib import contextmanager

from PIL import ImageChops

from drive import expect
from menu_look import rate_line, wait_menu
from title_pictures import blend

FRESH = [(0, "the")] + [(0, "very")] * 7 + [(0, "best"), (0, "wormer")]
ROW_BOTTOMS = [105, 135, 165, 195, 225, 255, 285, 315, 345, 375]  # of the table's ten lines
BAR_TOPS = [75, 105, 135, 165, 195, 225, 255, 285, 315, 345]  # the bar over each row, 34 rows tall
GREY = (128, 128, 128)
PROMPT = ("enter your name", 170, 210)


def table_bytes(rows):
    """A hiscores file: the leading word 0, then per row its score (4 bytes, little-endian,
    signed), its name and a line feed."""
    out = struct.pack("<i", 0)
    for score, name in rows:
        out += struct.pack("<i", score) + name.encode() + b"\n"
    return out


# A table of negative scores, in which any finished game takes a place.
OLD = [(-5 * (i + 1), "r%d" % i) for i in range(10)]


def table_file(folder):
    """Puts OLD at hiscores in a copy of the game (a Game's setup)."""
    with open(os.path.join(folder, "hiscores"), "wb") as f:
        f.write(table_bytes(OLD))


def hiscores(g):
    with open(os.path.join(g.dir, "hiscores"), "rb") as f:
        return f.read()


def line(i, score, name):
    """Row i's line on the table screen: rank from column 0, the name and its line feed from
    column 3, the score from column 18, 24 characters in all."""
    cells = [" "] * 24
    cells[0:len(str(i + 1))] = str(i + 1)
    cells[3:3 + len(name) + 1] = name + "\n"
    cells[18:18 + min(6, len(str(score)))] = str(score)[:6]
    return "".join(cells)


def table_texts(rows):
    """Every text of the table screen with its place: (text, x, bottom edge)."""
    texts = [("high scores", 210, 75), ("<<< press any key >>>", 120, 415)]
    texts += [(line(i, s, n), 105, y) for i, ((s, n), y) in enumerate(zip(rows, ROW_BOTTOMS))]
    return texts


def table_shows(looks, shot, rows):
    return all(looks.shows(shot, t, x, y) for t, x, y in table_texts(rows))


def bar_marks(looks, shot, board, rows, row):
    """Checks the grey bar of the table screen against the background it was drawn over: inside
    the bar (x 100..540, 34 rows from BAR_TOPS[row]) every pixel left clear of glyphs is
    the half-strength blend of grey and the background; just outside it, and in the band of the
    next row below, the background shows unchanged. Returns what is wrong, or None."""
    glyphs = set()
    for t, x, y in table_texts(rows):
        glyphs.update(looks.text(t, x, y))
    sp, bp = shot.load(), board.load()
    top = BAR_TOPS[row]
    wrong, seen = [], 0
    for y in range(top, top + 34):
        for x in range(100, 541):
            if (x, y) in glyphs:
                continue
            want = blend(bp[x, y], GREY)
            if any(abs(a - b) > 2 for a, b in zip(sp[x, y], want)):
                wrong.append(("bar", (x, y), sp[x, y], want))
            if any(abs(a - b) > 4 for a, b in zip(bp[x, y], want)):
                seen += 1
    clear = [(x, y) for y in range(top, top + 34) for x in (99, 541)]
    below = top + 64 if row < 9 else top - 30  # a row band that carries no bar
    clear += [(x, y) for y in range(below - 30, below) for x in range(100, 541)]
    for xy in clear:
        if xy not in glyphs and sp[xy] != bp[xy]:
            wrong.append(("no bar", xy, sp[xy], bp[xy]))
    if wrong:
        return "%d pixels off, e.g. %s" % (len(wrong), wrong[:4])
    if seen < 441 * 34 // 4:
        return "the background is too close to grey to tell the bar from it"
    return None


def after_game(looks, shot):
    """The menu on its top entry over a game's end picture, which keeps the game's red
    frame-rate line at the bottom left; the title's background has none."""
    return rate_line(shot) and looks.marker_at(shot, 0)


@contextmanager
def escape_held(g):
    """Starts a one-player game from the menu (marker on its top entry) with Escape already held,
    so that the game ends on its first tick with the worm at its start and a score of 0. Escape
    stays down for the body of the with-block, which waits for the screen after the game; Return,
    pressed after Escape, takes over the key repeat, so the held Escape reaches no later screen as
    a typed key (held for 2 s this way it typed nothing into the name)."""
    g.down("Escape")
    try:
        g.hold("Return", 0.05, 0)
        yield
    finally:
        g.up("Escape")


def saving_in_folder(g):
    """Whether worm has its folder open, as a save of the high scores does from its wait for the
    folder's lock to its end (and nothing else in the game does)."""
    fds = "/proc/%d/fd" % g.proc.pid
    folder = os.path.realpath(g.dir)
    for fd in os.listdir(fds):
        try:
            if os.readlink(os.path.join(fds, fd)) == folder:
                return True
        except OSError:
            pass  # closed meanwhile
    return False


def typing_a_name(g, looks, text="ab"):
    """From the menu on its top entry: a game that ends at once, then text typed into the name
    entry, which is left open. Returns the screen as the prompt first showed."""
    wait_menu(g, looks, 0)
    with escape_held(g):
        board = g.wait_until(lambda p: looks.shows(p, *PROMPT), 20, "the name prompt")
    g.type(text)
    return board


def entered_on_top(g, looks, name, old):
    """From the menu on its top entry: a game that scores 0 and earns the top row over old, the
    name typed and entered, until the table shows it there under the marking bar. Returns the
    rows shown and the table's screen."""
    board = typing_a_name(g, looks, name)
    g.hold("Return")
    rows = [(0, name)] + old[:9]
    table = g.wait_until(lambda p: table_shows(looks, p, rows), 10,
                         "the table with %s on top" % name)
    wrong = bar_marks(looks, table, board, rows, 0)
    expect(wrong is None, "the bar over the new row: %s" % wrong, g, "bar.png")
    return rows, table


def table_from_menu(g, looks, rows, what, table=None):
    """From the menu with its marker on the top entry, Down to "high scores" and Enter: waits
    (saying `what` if it does not come) for the table screen showing `rows`; given the picture
    of the table shown after the game, the one from the menu must be the same."""
    for n in (1, 2, 3):
        g.hold("Down")
        g.wait_until(lambda p: looks.marker_at(p, n), 5, "the marker on entry %d" % n)
    g.hold("Return")
    again = g.wait_until(lambda p: table_shows(looks, p, rows), 10, what)
    if table is not None:
        expect(ImageChops.difference(again, table).getbbox() is None,
               "the table from the menu differs from the one after the game", g, "again.png")


def leave(g, looks, entry):
    """From the menu with its marker on `entry`, Up round to "exit", Enter; the contact page
    shows its first line; a key; worm must end by itself. Returns its exit status."""
    for n in range(entry - 1, -2, -1):
        g.hold("Up")
        g.wait_until(lambda p: looks.marker_at(p, n % 8), 5, "the marker on entry %d" % (n % 8))
    g.hold("Return")
    with open(os.path.join(g.dir, "contact.txt"), "rb") as f:
        first = f.readline()[:99].decode()
    g.wait_until(lambda p: looks.shows(p, first, 23, 58), 10, "the contact page")
    g.hold("space", 0.05, 0)
    try:
        g.proc.wait(20)
    except subprocess.TimeoutExpired:
        pass
    expect(not g.running(), "worm did not end within 20 s of the key on the contact page", g,
           "farewell.png")
    return g.finish(1)
