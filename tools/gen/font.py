# The game's own stroke font. Every glyph is a few polylines on a 4 x 6 grid (x right,
# y down); the strip draws them as thick round strokes with a dark outline and shadow.
import math

import numpy as np

from art import Canvas, MASK, mix, rgb


def arc(cx, cy, rx, ry, a0, a1, n=None):
    """Points of an elliptic arc, angles in degrees counter-clockwise on screen."""
    n = n or max(4, int(abs(a1 - a0) / 15))
    out = []
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        out.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return out


def ring(cx, cy, rx, ry):
    return arc(cx, cy, rx, ry, 0, 360, 28)


DOT = 'dot'  # a polyline of one point is a dot

G = {
    '0': [ring(2, 3, 1.9, 3), [(3.2, 1.2), (0.8, 4.8)]],
    '1': [[(0.9, 1.2), (2.1, 0), (2.1, 6)], [(0.8, 6), (3.4, 6)]],
    '2': [[(0.1, 1.4), (0.7, 0.3), (2, 0), (3.3, 0.3), (3.9, 1.4), (3.6, 2.6), (0, 6), (4, 6)]],
    '3': [[(0.2, 0), (3.8, 0), (1.8, 2.5), (3.2, 2.8), (4, 4.1), (3.6, 5.5), (2.2, 6), (0.8, 5.8), (0, 5)]],
    '4': [[(3, 6), (3, 0), (0, 4.1), (4, 4.1)]],
    '5': [[(3.8, 0), (0.4, 0), (0.1, 2.7), (1.8, 2.3), (3.4, 2.7), (4, 4.2), (3.5, 5.6), (2, 6), (0.7, 5.8), (0, 5.1)]],
    '6': [[(3.5, 0.3), (2.2, 0), (0.9, 0.6), (0.1, 2.4), (0, 4.2), (0.5, 5.5), (2, 6), (3.4, 5.6), (4, 4.4),
           (3.5, 3.1), (2.1, 2.7), (0.8, 3.1), (0.1, 4)]],
    '7': [[(0, 0), (4, 0), (1.6, 6)], [(1.2, 3), (3.4, 3)]],
    '8': [ring(2, 1.45, 1.55, 1.45), ring(2, 4.4, 1.95, 1.6)],
    '9': [[(0.5, 5.7), (1.8, 6), (3.1, 5.4), (3.9, 3.6), (4, 1.8), (3.5, 0.5), (2, 0), (0.6, 0.4), (0, 1.6),
           (0.5, 2.9), (1.9, 3.3), (3.2, 2.9), (3.9, 2)]],
    'a': [[(0, 6), (2, 0), (4, 6)], [(0.8, 4), (3.2, 4)]],
    'b': [[(0, 3), (0, 0), (2.6, 0), (3.4, 0.4), (3.6, 1.4), (3.2, 2.5), (2.4, 3), (0, 3), (0, 6), (2.8, 6),
           (3.8, 5.4), (4, 4.4), (3.6, 3.4), (2.4, 3)]],
    'c': [arc(2.2, 3, 2.1, 3, 48, 312)],
    'd': [[(0, 0), (0, 6), (1.9, 6), (3.4, 5.3), (4, 3), (3.4, 0.7), (1.9, 0), (0, 0)]],
    'e': [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    'f': [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]],
    'g': [arc(2.2, 3, 2.1, 3, 48, 360) + [(2.4, 3)]],
    'h': [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    'i': [[(2, 0), (2, 6)], [(0.7, 0), (3.3, 0)], [(0.7, 6), (3.3, 6)]],
    'j': [[(1.2, 0), (4, 0)], [(3.2, 0), (3.2, 4.5), (2.6, 5.7), (1.5, 6), (0.5, 5.5), (0, 4.5)]],
    'k': [[(0, 0), (0, 6)], [(4, 0), (0, 3.7)], [(1.3, 2.6), (4, 6)]],
    'l': [[(0.2, 0), (0.2, 6), (4, 6)]],
    'm': [[(0, 6), (0, 0), (2, 3.4), (4, 0), (4, 6)]],
    'n': [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    'o': [ring(2, 3, 2, 3)],
    'p': [[(0, 6), (0, 0), (2.7, 0), (3.7, 0.6), (4, 1.6), (3.7, 2.6), (2.7, 3.2), (0, 3.2)]],
    'q': [ring(2, 3, 2, 3), [(2.5, 4.3), (4.1, 6.2)]],
    'r': [[(0, 6), (0, 0), (2.7, 0), (3.7, 0.6), (4, 1.6), (3.7, 2.6), (2.7, 3.2), (0, 3.2)],
          [(2, 3.2), (4, 6)]],
    's': [[(3.8, 0.8), (3, 0.1), (2, 0), (1, 0.1), (0.2, 0.8), (0.2, 2), (1, 2.7), (3, 3.3), (3.8, 4),
           (3.8, 5.2), (3, 5.9), (2, 6), (1, 5.9), (0.2, 5.2)]],
    't': [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    'u': [[(0, 0), (0, 4.3), (0.6, 5.6), (2, 6), (3.4, 5.6), (4, 4.3), (4, 0)]],
    'v': [[(0, 0), (2, 6), (4, 0)]],
    'w': [[(0, 0), (0.8, 6), (2, 2.4), (3.2, 6), (4, 0)]],
    'x': [[(0, 0), (4, 6)], [(4, 0), (0, 6)]],
    'y': [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
    'z': [[(0, 0), (4, 0), (0, 6), (4, 6)]],
    ' ': [],
    '\n': [],
    ':': [[(2, 1.8)], [(2, 5.4)]],
    '-': [[(0.7, 3.2), (3.3, 3.2)]],
    '<': [[(3.6, 0.6), (0.4, 3.2), (3.6, 5.8)]],
    '>': [[(0.4, 0.6), (3.6, 3.2), (0.4, 5.8)]],
    '.': [[(2, 5.7)]],
    ',': [[(2.2, 5.2), (1.4, 6.9)]],
    '!': [[(2, 0), (2, 3.8)], [(2, 5.7)]],
    "'": [[(2.1, 0), (1.8, 1.6)]],
    '(': [arc(4.2, 3, 2.8, 3.3, 118, 242)],
    ')': [arc(-0.2, 3, 2.8, 3.3, 62, -62)],
    '/': [[(3.8, 0), (0.2, 6)]],
    '+': [[(2, 1.4), (2, 4.8)], [(0.3, 3.1), (3.7, 3.1)]],
    '=': [[(0.4, 2.1), (3.6, 2.1)], [(0.4, 4.1), (3.6, 4.1)]],
    '*': [[(2, 1.1), (2, 4.9)], [(0.4, 2), (3.6, 4)], [(3.6, 2), (0.4, 4)]],
    '_': [[(0, 6.3), (4, 6.3)]],
    '#': [[(1.4, 0.4), (0.9, 5.6)], [(3.1, 0.4), (2.6, 5.6)], [(0, 2), (4, 2)], [(0, 4), (4, 4)]],
    '"': [[(1, 0), (1, 1.5)], [(3, 0), (3, 1.5)]],
    ';': [[(2, 1.8)], [(2.2, 4.9), (1.4, 6.7)]],
    '%': [[(3.9, 0.2), (0.1, 5.8)], [(0.5, 0.8)], [(3.5, 5.2)]],
    '?': [[(0.6, 1.4), (1.2, 0.3), (2.2, 0), (3.2, 0.3), (3.7, 1.2), (3.3, 2.3), (2.1, 3.2), (2.1, 4.1)],
          [(2.1, 5.7)]],
}

# The map line: digits and letters keep cells 0..35; punctuation from 36 on, the unknown
# mark on 40 (shared with '?'), and the line's own newline on a blank cell at the end.
PUNCT = " :-<?>.,!'()/+=*_#\";%"
MAP = '0123456789abcdefghijklmnopqrstuvwxyz' + PUNCT + '\n'
UNKNOWN = 40
CELL = 30
GLYPH_W = 29

# Grid to pixels inside a cell.
X0, XS = 4.6, 2.7
Y0, YS = 5.8, 3.0
BODY = 1.95      # stroke radius
EDGE = 1.45      # outline thickness around the body


def place(lines, x0, y0, xs, ys):
    return [[(x0 + x * xs, y0 + y * ys) for x, y in line] for line in lines]


def text_fill(c, top, bottom):
    """The text colour: a warm vertical gradient with a light rim at the top of each stroke."""
    t = np.clip((c.y - top) / (bottom - top), 0, 1)
    return mix('cream', 'amber', t ** 1.2)


def glyph_cell(ch):
    c = Canvas(GLYPH_W, CELL, 4)
    if ch == '?':
        # The unknown mark: a light tile with the question mark cut into it in ink.
        box = c.rrect(1.2, 3.2, 19.6, 27.6, 3.5)
        c.paint(box, rgb('ink'))
        inner = c.rrect(2.6, 4.6, 18.2, 26.2, 2.5)
        c.paint(inner, text_fill(c, 4, 26))
        q = c.strokes(place(G['?'], 6.0, 7.6, 2.3, 2.55), 1.55)
        c.paint(q, rgb('ink'))
        return c.shrink()
    lines = place(G[ch], X0, Y0, XS, YS)
    if not lines:
        return c.shrink()
    body = c.strokes(lines, BODY)
    rim = c.strokes(lines, BODY + EDGE)
    shadow = np.zeros_like(rim)
    d = c.s  # one pixel down and right
    shadow[d:, d:] = rim[:-d, :-d]
    c.paint(shadow | rim, rgb('ink'))
    c.paint(body, text_fill(c, Y0 - BODY, Y0 + 6 * YS + BODY))
    return c.shrink()


def strip():
    cells = [glyph_cell(ch) for ch in MAP]
    out = np.empty((CELL, CELL * len(MAP), 3), dtype=np.uint8)
    out[:] = MASK
    for i, g in enumerate(cells):
        out[:, i * CELL:i * CELL + GLYPH_W] = g
    return out


def glyph_index(ch):
    o = ord(ch)
    if 97 <= o <= 122:
        return o - 87
    if 65 <= o <= 90:
        return o - 55
    if 48 <= o <= 57:
        return o - 48
    g = -1
    for p in range(36, len(MAP)):
        if MAP[p] == ch:
            g = p
    return UNKNOWN if g < 0 else g


def write(dst, fnt, text, x, y):
    """Draws text onto an RGB array the way the game's writer does."""
    from art import masked_blit
    for i, ch in enumerate(text):
        masked_blit(dst, fnt, CELL * glyph_index(ch), 0, x + 20 * i, y - 30, GLYPH_W, CELL)
