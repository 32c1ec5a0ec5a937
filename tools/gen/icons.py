# The desktop icon: a corner of the playing field in a rounded tile, the stone wall with its
# gate around the slate floor, and the orange worm turning toward an apple. Drawn afresh at
# every size from the same shapes as the game's pictures, so small icons stay sharp; up to 32
# pixels it is drawn for its size on the pixel grid, with fewer and bolder parts (no mortar, a
# worm of one thick line, an apple of one disc).
import math

import numpy as np
from PIL import Image

import pictures
from art import Canvas, PAL, mix, rgb

SIZES = (16, 24, 32, 48, 64, 128, 256)  # every one also given to the window, in graphics/icon.tga
# The small sizes, in whole pixels: the wall's width, the tile's corner, the gate's width, the
# apple's and the head's radius, the body's half width.
SMALL = {16: dict(wall=2, corner=3, gate=4, apple=2.2, head=3.0, body=1.3),
         24: dict(wall=3, corner=4, gate=6, apple=3.0, head=4.3, body=1.8),
         32: dict(wall=4, corner=6, gate=8, apple=3.8, head=5.6, body=2.3)}
U = 256.0  # the design's own units: the 256-pixel icon
NAME = 'worm-arcade'


def file_name(size):
    return f'{NAME}-{size}.png'


def save(arr, path):
    Image.fromarray(np.ascontiguousarray(arr), 'RGBA').save(path, format='PNG', optimize=False)


def shrink_rgba(c):
    """Averages the fine samples into RGBA: alpha is the covered share, colour the mean of what is covered."""
    s, h, w = c.s, c.h, c.w
    a = c.a.reshape(h, s, w, s).mean(axis=(1, 3))
    n = c.a.reshape(h, s, w, s).sum(axis=(1, 3))
    col = (c.rgb * c.a[..., None]).reshape(h, s, w, s, 3).sum(axis=(1, 3))
    out = np.zeros((h, w, 4))
    seen = n > 0
    out[seen, :3] = col[seen] / n[seen][:, None]
    out[..., 3] = a * 255
    out = np.clip(np.rint(out), 0, 255).astype(np.uint8)
    out[out[..., 3] == 0, :3] = 0
    return out


def path(t):
    """The worm's middle line from its tail (t = 0) to the neck (t = 1), in design units."""
    x = 52 + 80 * t + 18 * math.sin(t * math.pi)
    y = 198 - 8 * math.sin(t * 2.2 * math.pi) - 40 * t * t
    return x, y


def small_icon(size):
    """A small size drawn for itself: edges on whole pixels, one-pixel outlines, no fine detail."""
    m = SMALL[size]
    c = Canvas(size, size, 16)
    x, y = c.x, c.y
    n = float(size)
    w = m['wall']

    # The tile: an outline, the wall lit from the top, the dark lip and the floor inside it.
    c.paint(c.rrect(0, 0, n, n, m['corner']), rgb('ink'))
    c.paint(c.rrect(1, 1, n - 1, n - 1, m['corner'] - 1),
            mix('stone_hi', 'stone_lo', np.clip((y - 1) / (n - 2), 0, 1)))
    lip, inner = 1 + w, 2 + w
    c.paint(c.rrect(lip, lip, n - lip, n - lip, 1.5), rgb('ink'))
    shade = np.clip(((x - inner) + (y - inner)) / (2 * (n - 2 * inner)), 0, 1)
    floor = mix('floor_hi', 'floor_lo', shade)
    c.paint(c.rect(inner, inner, n - inner, n - inner), floor)
    # The gate: the floor runs on through the top wall between two gold posts.
    g0 = (size - m['gate']) // 2
    c.paint(c.rect(g0, 1, g0 + m['gate'], inner), rgb('ink'))
    c.paint(c.rect(g0, 1, g0 + 1, lip), rgb('gold'))
    c.paint(c.rect(g0 + m['gate'] - 1, 1, g0 + m['gate'], lip), rgb('gold'))
    c.paint(c.rect(g0 + 1, 1, g0 + m['gate'] - 1, inner), floor)

    # The apple, up at the right: an outlined disc, a highlight, a stem.
    ax, ay, ar = n * 0.73, n * 0.31, m['apple']
    c.paint(c.rect(ax - 0.5, ay - ar - 2, ax + 0.5, ay - ar + 1), rgb('ink'))
    c.paint(c.ellipse(ax, ay, ar + 1), rgb('ink'))
    c.paint(c.ellipse(ax, ay, ar), mix('apple', 'apple_lo', np.clip((y - (ay - ar)) / (2 * ar), 0, 1)))
    if size > 16:
        c.paint(c.ellipse(ax - ar * 0.4, ay - ar * 0.4, ar * 0.3), rgb('apple_hi'))

    # The worm: one thick line from its tail, low at the left, up to the head in the middle.
    hx, hy, hr = n * 0.42, n * 0.55, m['head']
    body = [(n * 0.22, n * 0.80), (n * 0.34, n * 0.82), (n * 0.43, n * 0.75), (hx, hy)]
    c.paint(c.strokes([body], m['body'] + 1), rgb('ink'))
    c.paint(c.ellipse(hx, hy, hr + 1), rgb('ink'))
    c.paint(c.strokes([body], m['body']), mix('p1', 'p1_lo', np.clip((x - body[0][0]) / n * -1 + 0.3, 0, 1)))
    c.paint(c.ellipse(hx, hy, hr), mix('p1_hi', 'p1', np.clip(((x - hx + hr) ** 2 + (y - hy + hr) ** 2) ** 0.5 / (2 * hr), 0, 1)))
    # The eyes: dots at 16, whites with pupils above; a smile at 32.
    ey, er = hy - hr * 0.25, max(1.0, hr * 0.26)
    for ex in (hx - hr * 0.42, hx + hr * 0.42):
        if size == 16:
            c.paint(c.rect(round(ex) - 1, round(ey) - 1, round(ex), round(ey)), rgb('ink'))
        else:
            c.paint(c.ellipse(ex, ey, er), rgb('bone'))
            c.paint(c.ellipse(ex + er * 0.3, ey - er * 0.25, er * 0.62), rgb('ink'))
    if size >= 32:
        c.paint(c.strokes([[(hx - hr * 0.4, hy + hr * 0.35), (hx, hy + hr * 0.55),
                            (hx + hr * 0.4, hy + hr * 0.35)]], 0.55), rgb('ink'))
    return shrink_rgba(c)


def icon(size):
    if size in SMALL:
        return small_icon(size)
    s = max(4, 1024 // size)
    c = Canvas(size, size, s)
    k = size / U
    x, y = c.x / k, c.y / k  # every fine sample in design units

    def box(x0, y0, x1, y1, r):
        return c.rrect(x0 * k, y0 * k, x1 * k, y1 * k, r * k)

    # The tile: an outline, then the wall, lit from the top.
    c.paint(box(6, 6, 250, 250, 46), rgb('ink'))
    wall = box(10, 10, 246, 246, 42)
    c.paint(wall, mix('stone_hi', 'stone_lo', np.clip((y - 10) / 236, 0, 1)))
    if size >= 64:
        # Mortar between the blocks, in rows of two.
        rows = np.floor((y - 10) / 15)
        along = np.where(rows % 2 == 0, x, x + 19)
        seam = (((y - 10) % 15) < 1.6) | ((along % 38) < 1.6)
        c.paint(wall & seam & ~box(34, 34, 222, 222, 16), mix('mortar', 'stone_lo', 0.5))
    # The gate in the top wall: the floor runs on through it between two gold posts.
    c.paint(box(104, 10, 152, 48, 0), rgb('ink'))
    for px in (104, 144):
        post = box(px, 10, px + 8, 44, 0)
        c.paint(post, mix('gold', 'gold_lo', np.clip((x - px) / 8, 0, 1)))
    # The field: slate, darker toward the lower right, in a dark lip with a soft shadow.
    c.paint(box(33, 33, 223, 223, 17), rgb('ink'))
    field = box(37, 37, 219, 219, 13) | box(112, 12, 144, 40, 0)
    shade = np.clip(((x - 37) + (y - 37)) / 364, 0, 1)
    lip = np.clip(1 - np.minimum(x - 37, y - 37) / 14, 0, 1) ** 2 * 0.35
    floor = mix('floor_hi', 'floor_lo', shade) * (1 - lip)[..., None]
    c.paint(field, floor)
    # A faint seam of the field's big tiles.
    if size >= 48:
        c.paint(field & ((np.abs(x - 128) < 0.9) | (np.abs(y - 128) < 0.9)), mix('floor_lo', 'ink', 0.3))

    # The apple it is after, up at the right.
    ak = 2.0
    pictures.draw_apple(c, (190 - 16.5 * ak) * k, (72 - 16.5 * ak) * k, ak * k)

    # The worm: beads from the tail, growing toward the head.
    n = 10
    for i in range(n):
        t = i / (n - 1)
        px, py = path(t)
        pictures.bead(c, px * k, py * k, (12 + 8 * t) * k, max(3.4 * k, 0.8))
    pictures.worm_head(c, 130 * k, 126 * k, 36 / 24 * k, look=(2.2, -1.6))
    return shrink_rgba(c)


def strip(made):
    """Every size side by side from the smallest, top-aligned on a clear ground: the icon the
    game gives its window, in one picture."""
    sizes = sorted(made)
    out = np.zeros((max(sizes), sum(sizes), 4), dtype=np.uint8)
    x = 0
    for n in sizes:
        out[:n, x:x + n] = made[n]
        x += n
    return out


def contact_sheet(icons):
    """Every size at its own scale on a light and on a dark ground, for looking at them."""
    pad = 12
    wide = sum(i.shape[1] for i in icons) + pad * (len(icons) + 1)
    tall = max(i.shape[0] for i in icons) + 2 * pad
    sheet = np.zeros((2 * tall, wide, 3))
    sheet[:tall] = (236, 236, 240)
    sheet[tall:] = PAL['ink']
    for band in (0, tall):
        x0 = pad
        for im in icons:
            h, w = im.shape[:2]
            y0 = band + tall - pad - h
            a = im[..., 3:4] / 255.0
            sheet[y0:y0 + h, x0:x0 + w] = sheet[y0:y0 + h, x0:x0 + w] * (1 - a) + im[..., :3] * a
            x0 += w + pad
    return np.clip(np.rint(sheet), 0, 255).astype(np.uint8)
