# The desktop icon: a corner of the playing field in a rounded tile, the stone wall with its
# gate around the slate floor, and the orange worm turning toward an apple. Drawn afresh at
# every size from the same shapes as the game's pictures, so small icons stay sharp.
import math

import numpy as np
from PIL import Image

import pictures
from art import Canvas, PAL, mix, rgb

SIZES = (32, 48, 64, 128, 256)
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


def icon(size):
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
