"""What the menu looks like on the real screen, worked out from the game's own pictures.

The menu draws the background, its entries and the three values with the game's font, then the
marker picture masked over them. These helpers predict those pixels from graphics/font.pcx,
font.txt and graphics/select.pcx at the places written out below, so the checks hold whatever
background the last screen left behind.

A check looks at a screenshot of the whole screen, or at a picture of a part of it that holds
every pixel the check needs (the part's box from marker_box() or text_box()), given with its top
left corner on the screen as `at`: a small read is quick to take again and again.
"""

import os

import drive

MASK = (255, 0, 255)
RED = (255, 0, 0)
W, H = 640, 480

# Each entry's text with its left edge and bottom edge.
ENTRIES = [("one player game", 170, 100), ("two player game", 170, 140), ("help", 280, 180),
           ("high scores", 210, 220), ("set speed:", 220, 260), ("music:", 260, 300),
           ("sound volume:", 180, 340), ("exit", 280, 380)]
SPEED, MUSIC, VOLUME = 260, 300, 340  # bottom edges of the three values
VALUE_X = 450
# The marker's top edge on each entry; the game's marker, 420 x 44, stands 110 from the left.
MARKER_TOPS = [55, 95, 135, 175, 215, 255, 295, 335]
MARKER_X = 110
MARKER_SIZE = (420, 44)



def glyph(mark, c):
    """The glyph cell the game draws character c with, given the font map line of font.txt:
    letters and digits have fixed cells, other signs the last map position that holds them
    (from 36 up to the first NUL), anything else cell 40."""
    if 0 <= c - 97 < 26:
        return c - 87
    if 0 <= c - 65 < 26:
        return c - 55
    if 0 <= c - 48 < 10:
        return c - 48
    g = 40
    for p in range(36, len(mark)):
        if mark[p] == 0:
            break
        if mark[p] == c:
            g = p
    return g


def drawn(shot, pixels, at=(0, 0)):
    """Whether the picture shows every pixel of pixels ({(x, y): colour} on the screen) that
    falls on the screen; its top left corner stands at `at` on the screen, and it must hold
    every such pixel."""
    ax, ay = at
    w, h = shot.size
    p = shot.load()
    for (x, y), c in pixels.items():
        if not (0 <= x < W and 0 <= y < H):
            continue
        if not (ax <= x < ax + w and ay <= y < ay + h):
            raise ValueError("a picture of %d x %d at (%d, %d) does not hold (%d, %d)"
                             % (w, h, ax, ay, x, y))
        if p[x - ax, y - ay] != c:
            return False
    return True


RATE_BOX = (0, H - 10, 200, 10)  # where a game prints its frame rate


def rate_line(shot, at=(0, 0)):
    """Whether a game's red frame-rate line shows at the bottom left (in RATE_BOX): a game in
    play draws it, and its end picture keeps it; the title's background has none."""
    x0, y0, w, h = RATE_BOX
    p = shot.load()
    return any(p[x - at[0], y - at[1]] == RED for y in range(y0, y0 + h) for x in range(x0, x0 + w))


class Looks:
    def __init__(self, game_dir):
        self.font = drive.picture(game_dir, "graphics/font.pcx")
        marker = drive.picture(game_dir, "graphics/select.pcx")
        with open(os.path.join(game_dir, "font.txt"), "rb") as f:
            self.map = f.readline()[:255]
        if marker.size != MARKER_SIZE:
            raise AssertionError("the marker picture is %d x %d, not %d x %d"
                                 % (marker.size + MARKER_SIZE))
        m = marker.load()
        self.marker = [(x, y, m[x, y]) for y in range(marker.size[1]) for x in range(marker.size[0])
                       if m[x, y] != MASK]
        if not self.marker:
            raise AssertionError("the marker picture is all mask colour")
        self._covers = {}

    # -- the marker --------------------------------------------------------------------
    def marker_origin(self, n):
        return MARKER_X, MARKER_TOPS[n]

    def marker_box(self, n):
        """The part of the screen the marker at entry n stands in: (x, y, w, h)."""
        x0, y0 = self.marker_origin(n)
        w, h = MARKER_SIZE
        return x0, y0, w, min(h, H - y0)

    def marker_cover(self, n):
        """The screen pixels the marker at entry n paints, with their colours."""
        if n not in self._covers:
            x0, y0 = self.marker_origin(n)
            self._covers[n] = {(x0 + x, y0 + y): c for x, y, c in self.marker}
        return self._covers[n]

    def marker_at(self, shot, n, at=(0, 0)):
        """Whether every drawn pixel of the marker stands at entry n's place."""
        return drawn(shot, self.marker_cover(n), at)

    def marker_entry(self, shot):
        """The entry the marker stands on, or None."""
        found = [n for n in range(8) if self.marker_at(shot, n)]
        return found[0] if len(found) == 1 else None

    # -- text --------------------------------------------------------------------------
    def glyph(self, c):
        return glyph(self.map, c)

    def text(self, text, x, y):
        """The pixels that text written with its left edge at x and bottom edge y paints."""
        f = self.font.load()
        fw = self.font.size[0]
        out = {}
        for i, ch in enumerate(text.encode()):
            g = self.glyph(ch)
            for gy in range(30):
                for gx in range(29):
                    sx = 30 * g + gx
                    if sx < fw and gy < self.font.size[1] and f[sx, gy] != MASK:
                        out[(x + 20 * i + gx, y - 30 + gy)] = f[sx, gy]
        if not out:
            raise AssertionError("the font draws nothing for %r" % text)
        return out

    def text_box(self, text, x, y):
        """The part of the screen text written at (x, y) stands in: (x, y, w, h)."""
        top = max(0, y - 30)
        return x, top, min(20 * len(text.encode()) + 9, W - x), y - top

    def shows(self, shot, text, x, y, marker=None, at=(0, 0)):
        """Whether the screen shows text with its left edge at x and its bottom edge at y;
        pixels the marker at entry `marker` paints over are left out."""
        covered = self.marker_cover(marker) if marker is not None else {}
        return drawn(shot, {xy: c for xy, c in self.text(text, x, y).items()
                            if xy not in covered}, at)

    def value_is(self, shot, value, choices, y, marker=None):
        """Whether a value field shows value and no other of its choices. A choice whose glyphs
        hold every pixel of value's (an 8 over a 3, say) would also pass a plain look, so each
        other choice that is not drawn inside value's pixels must not show."""
        if not self.shows(shot, str(value), VALUE_X, y, marker):
            return False
        mine = self.text(str(value), VALUE_X, y)
        for other in choices:
            if other == value:
                continue
            theirs = self.text(str(other), VALUE_X, y)
            inside = all(mine.get(xy) == c for xy, c in theirs.items())
            if not inside and self.shows(shot, str(other), VALUE_X, y, marker):
                return False
        return True

    def menu_shows(self, shot, n, speed, music, volume):
        """The whole menu: every entry, the three values, and the marker at entry n."""
        return (self.marker_at(shot, n)
                and all(self.shows(shot, t, x, y, n) for t, x, y in ENTRIES)
                and self.value_is(shot, speed, range(1, 6), SPEED, n)
                and self.value_is(shot, music, range(0, 2), MUSIC, n)
                and self.value_is(shot, volume, range(0, 11), VOLUME, n))


def wait_menu(g, looks, n, timeout=40, nudge="Escape"):
    """Waits for the menu with its marker on entry n, drawn to the end, and returns its
    picture. A key is tapped now and then so that a title, a page or a table that waits for one
    goes on to the menu: one that the menu ignores."""
    return g.wait_steady(lambda p: looks.marker_at(p, n), timeout,
                         "menu with its marker on entry %d" % n, nudge=nudge)


def wait_shows(g, looks, n, speed, music, volume, what, timeout=15):
    """Waits for the whole menu with its marker on entry n and the three values. A key's
    effect is drawn in steps (marker off, field, marker on), and a busy machine may be caught
    between them, so the complete picture is waited for rather than looked at once."""
    try:
        return g.wait_until(lambda p: looks.menu_shows(p, n, speed, music, volume), timeout, what)
    except AssertionError:
        os.environ["WORM_KEEP_E2E"] = "1"
        raise


def leave_by_exit(g, what):
    """With the marker on "exit": Enter, then a key for the contact page, which waits for one;
    worm must end by itself with status 0 (`what` says so in the words of the case)."""
    g.hold("Return")
    g.tap_until_gone("space")
    status = g.finish(5)
    drive.expect(status == 0, "%s, not %s; it said: %s" % (what, status, g.output()))
