# The game's pictures: background, menu marker, title tile and logo, score plates, sprites.
import math
import random

import numpy as np

import font
from art import Canvas, MASK, PAL, clean, fine_grid, mix, rgb

W, H = 640, 480
FX, FY, FW, FH = 23, 23, 594, 434     # the play field on the screen
GATE0, GATE1 = 301, 340               # gate columns on the screen (end excluded)
PLATE_W, PLATE_H = 101, 35


def noise(w, h, seed, scale):
    """Smooth value noise in 0..1, tiled from a coarse random grid."""
    rs = np.random.RandomState(seed)
    gw, gh = w // scale + 2, h // scale + 2
    g = rs.rand(gh, gw)
    x, y = fine_grid(w, h)
    fx, fy = x / scale, y / scale
    ix, iy = fx.astype(int), fy.astype(int)
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    a = g[iy, ix] * (1 - tx) + g[iy, ix + 1] * tx
    b = g[iy + 1, ix] * (1 - tx) + g[iy + 1, ix + 1] * tx
    return a * (1 - ty) + b * ty


def grain(w, h, seed):
    return np.random.RandomState(seed).rand(h, w)


# ---------------------------------------------------------------------------------------
# Background

def floor(w, h):
    """The field's surface: dark slate with soft clouds, fine grain and faint large tiles."""
    x, y = fine_grid(w, h)
    n = 0.6 * noise(w, h, 11, 48) + 0.4 * noise(w, h, 12, 13)
    g = grain(w, h, 13)
    base = mix('floor_lo', 'floor_hi', np.clip(n * 1.1 - 0.05, 0, 1))
    base += ((g - 0.5) * 5)[..., None]
    # Large tiles, 54 px, seams a touch darker with a lit edge beside them.
    tx = (x + 27) % 54
    ty = (y + 31) % 54
    seam = (tx < 1) | (ty < 1)
    lit = ((tx >= 1) & (tx < 2)) | ((ty >= 1) & (ty < 2))
    base[seam] *= 0.82
    base[lit & ~seam] *= 1.08
    return base


def bricks(img, x0, y0, x1, y1, seed, vertical=False):
    """Fills a wall strip with bevelled stone blocks."""
    rnd = random.Random(seed)
    w, h = x1 - x0, y1 - y0
    region = np.zeros((h, w, 3))
    region[:] = rgb('mortar')
    n = noise(w, h, seed, 6)
    g = grain(w, h, seed + 1)
    rows = [(0, 11), (12, 23)]
    along = h if vertical else w
    for ri, (a, b) in enumerate(rows):
        pos = -rnd.randint(8, 30) if ri else -rnd.randint(0, 20)
        while pos < along:
            length = rnd.randint(30, 46)
            s0, s1 = max(pos, 0), min(pos + length - 1, along)
            shade = rnd.uniform(-0.12, 0.12)
            for u in range(s0, s1):
                for v in range(a, b):
                    px, py = (v, u) if vertical else (u, v)
                    if py >= h or px >= w:
                        continue
                    c = rgb('stone') * (1 + shade + (n[py, px] - 0.5) * 0.25 + (g[py, px] - 0.5) * 0.08)
                    # Lit on the block's first row and column, shaded on its last.
                    if v == a or (u == s0 and pos >= 0):
                        c = rgb('stone_hi') * (1 + shade * 0.5)
                    if v == b - 1 or u == s1 - 1:
                        c = rgb('stone_lo')
                    region[py, px] = c
            pos += length
    img[y0:y1, x0:x1] = region


def rivet(img, cx, cy):
    c = Canvas(9, 9, 4)
    c.paint(c.ellipse(4.5, 4.5, 3.6), rgb('ink'))
    c.paint(c.ellipse(4.5, 4.5, 2.7), mix('gold', 'gold_lo', np.clip((c.y + c.x - 5) / 6, 0, 1)))
    c.paint(c.ellipse(3.7, 3.6, 0.9), np.array([255, 250, 220.0]))
    a = c.shrink()
    from art import masked_blit
    masked_blit(img, a, 0, 0, cx - 4, cy - 4, 9, 9)


def board():
    img = np.zeros((H, W, 3))
    img[FY:FY + FH, FX:FX + FW] = floor(FW, FH)
    # Walls: top and bottom run the full width, the sides fill in between.
    img_top = np.zeros((FY, W, 3))
    bricks(img_top, 0, 0, W, FY, 21)
    img[0:FY] = img_top
    img_bot = np.zeros((FY, W, 3))
    bricks(img_bot, 0, 0, W, FY, 22)
    img[H - FY:H] = img_bot
    side = np.zeros((FH, FX, 3))
    bricks(side, 0, 0, FX, FH, 23, vertical=True)
    img[FY:FY + FH, 0:FX] = side
    side = np.zeros((FH, W - FX - FW, 3))
    bricks(side, 0, 0, W - FX - FW, FH, 24, vertical=True)
    img[FY:FY + FH, FX + FW:W] = side
    # The wall's inner lip: a dark line and a soft shadow falling onto the field.
    x, y = fine_grid(W, H)
    inside = (x >= FX) & (x < FX + FW) & (y >= FY) & (y < FY + FH)
    d = np.minimum.reduce([x - FX, FX + FW - 1 - x, y - FY, FY + FH - 1 - y])
    shade = np.where(inside, np.clip(1 - d / 9.0, 0, 1) ** 2 * 0.45, 0)
    img *= (1 - shade)[..., None]
    # Gates: the floor runs on through the wall, framed by gold posts.
    fl = floor(GATE1 - GATE0, H)
    for y0, y1 in ((0, FY), (H - FY, H)):
        img[y0:y1, GATE0:GATE1] = fl[y0:y1]
        for px in (GATE0 - 4, GATE1):
            post = np.zeros((y1 - y0, 4, 3))
            post[:] = rgb('gold')
            post[:, 0] = rgb('gold_lo') if px > GATE0 else rgb('gold')
            post[:, 3] = rgb('gold_lo')
            post[:, 1] = np.array([255, 236, 160.0])
            img[y0:y1, px:px + 4] = post
        # Chevrons on the floor of the gate point out of the field.
        up = y0 == 0
        for k in range(2):
            cy = (7 + 7 * k) if up else (H - 8 - 7 * k)
            for dx in range(-8, 9):
                yy = cy + (abs(dx) // 2 if up else -(abs(dx) // 2))
                for t in range(2):
                    yt = yy + (t if up else -t)
                    img[yt, 320 + dx] = img[yt, 320 + dx] * 0.55 + rgb('gold') * 0.45
    img = np.clip(img, 0, 255)
    # Rivets along the walls.
    for rx in list(range(120, 290, 60)) + list(range(380, 540, 60)):
        rivet(img, rx, 11)
        rivet(img, rx, H - 12)
    for ry in range(90, 400, 75):
        rivet(img, 11, ry)
        rivet(img, W - 12, ry)
    # Score wells in the top corners, where the plates go and the scores are written.
    well(img, 0, flip=False)
    well(img, W - PLATE_W, flip=True)
    return clean(img)


def plate_shape(c, flip):
    """A plate flush with the screen's top corner, rounded on its inner lower corner."""
    m = c.rrect(-12, -12, PLATE_W, PLATE_H, 12) if not flip else c.rrect(0, -12, PLATE_W + 12, PLATE_H, 12)
    return m


def well(img, x0, flip):
    """A recess in the wall's corner for the score: dark, with a lit lower rim."""
    c = Canvas(PLATE_W, PLATE_H, 4)
    outer = plate_shape(c, flip)
    x, y = c.x, c.y
    c.paint(outer, mix('stone_hi', 'stone', 0.3))
    inner = outer & (y < PLATE_H - 1.5) & ((x < PLATE_W - 1.5) if not flip else (x >= 1.5))
    c.paint(inner, rgb('ink'))
    deep = inner & (y < PLATE_H - 3) & ((x < PLATE_W - 3) if not flip else (x >= 3))
    c.paint(deep, mix('plate_well', 'stone_lo', np.clip(y / PLATE_H, 0, 1) * 0.45))
    a = c.shrink()
    from art import masked_blit
    masked_blit(img, a, 0, 0, x0, 0, PLATE_W, PLATE_H)


# ---------------------------------------------------------------------------------------
# Score plates

def plate(player):
    flip = player == 1
    key = 'p1' if player == 0 else 'p2'
    c = Canvas(PLATE_W, PLATE_H, 4)
    x, y = c.x, c.y
    outer = plate_shape(c, flip)
    c.paint(outer, rgb('ink'))
    inner = outer & (y < PLATE_H - 2) & ((x < PLATE_W - 2) if not flip else (x >= 2))
    c.paint(inner, mix(key + '_hi', key, np.clip(y / 8, 0, 1)))
    body = inner & (y < PLATE_H - 4) & ((x < PLATE_W - 4) if not flip else (x >= 4))
    c.paint(body, mix(key, key + '_lo', np.clip((y - 2) / PLATE_H, 0, 1)))
    # The window behind the score: the 75 x 30 text area, sunk and dark.
    wx0 = 2 if not flip else PLATE_W - 75 + 1
    win = c.rrect(wx0, 1.5, wx0 + 72, 29.5, 4)
    c.paint(win, rgb('ink'))
    c.paint(c.rrect(wx0 + 1, 2.5, wx0 + 71, 28.5, 3.5), mix('plate_well', key + '_lo', 0.35))
    # The owner's badge beside the window: a worm head in the player's colour.
    bx = 88.5 if not flip else 12.5
    c.paint(c.ellipse(bx, 15, 8.6), rgb('ink'))
    shade = np.clip(((x - bx + 3) ** 2 + (y - 12) ** 2) ** 0.5 / 10, 0, 1)
    c.paint(c.ellipse(bx, 15, 7.4), mix(key + '_hi', key + '_lo', shade))
    for ex in (-2.6, 2.6):
        c.paint(c.ellipse(bx + ex, 13.2, 2.2), rgb('bone'))
        c.paint(c.ellipse(bx + ex + 0.5, 13.6, 1.1), rgb('ink'))
    c.paint(c.strokes([[(bx - 2.5, 18.3), (bx, 19.6), (bx + 2.5, 18.3)]], 0.6), rgb('ink'))
    return c.shrink()


def boards():
    out = np.empty((PLATE_H, 2 * PLATE_W, 3), dtype=np.uint8)
    out[:, :PLATE_W] = plate(0)
    out[:, PLATE_W:] = plate(1)
    return out


# ---------------------------------------------------------------------------------------
# Sprites

def blob(key):
    c = Canvas(9, 9, 8)
    c.paint(c.ellipse(4.5, 4.5, 4.5), mix(key + '_lo', 'ink', 0.3))
    d = np.clip(((c.x - 3.5) ** 2 + (c.y - 3.3) ** 2) ** 0.5 / 4.6, 0, 1)
    body = np.where((d < 0.5)[..., None], mix(key + '_hi', key, np.clip(d / 0.5, 0, 1)),
                    mix(key, key + '_lo', np.clip((d - 0.5) / 0.5, 0, 1)))
    c.paint(c.ellipse(4.5, 4.5, 3.75), body)
    c.paint(c.ellipse(3.4, 3.2, 0.9), np.array([255, 255, 240.0]))
    return c.shrink()


def apple():
    c = Canvas(33, 33, 4)
    draw_apple(c, 0, 0, 1)
    return c.shrink()


def draw_apple(c, ox, oy, k):
    """The apple of a 33 x 33 sprite, with its box's corner at (ox, oy) and scaled by k."""
    x, y = c.x, c.y

    def P(px, py):
        return ox + px * k, oy + py * k

    def E(px, py, rx, ry):
        return c.ellipse(*P(px, py), rx * k, ry * k)

    def L(pts):
        return [P(px, py) for px, py in pts]

    lobes = E(12.2, 18.5, 9.6, 10.6) | E(20.8, 18.5, 9.6, 10.6)
    stem = L([(16.5, 11), (17.2, 6.5), (18.6, 3.2)])
    c.paint(c.strokes([stem], 2.6 * k), rgb('ink'))
    leaf = L([(18.4, 7.2), (21.5, 3.5), (27.5, 3.0), (25, 7.0), (19.5, 8.6)])
    c.paint(c.strokes([leaf], 1.3 * k) | c.polygon(leaf), rgb('ink'))
    c.paint(c.polygon(leaf), mix('leaf', 'apple_lo', np.clip((y - (oy + 3 * k)) / (6 * k), 0, 1)))
    c.paint(c.strokes([stem], 1.2 * k), rgb('stem'))
    outline = E(12.2, 18.5, 11.0, 12.0) | E(20.8, 18.5, 11.0, 12.0)
    c.paint(outline & ~lobes, rgb('ink'))
    cx, cy = P(11.5, 14)
    d = np.clip(((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 / (16 * k), 0, 1)
    c.paint(lobes, mix('apple_hi', 'apple_lo', d ** 0.8))
    c.paint(E(10.5, 14.5, 2.6, 3.6), mix('apple_hi', (255, 255, 235), 0.6))
    c.paint(c.strokes([L([(15.0, 11.8), (16.5, 12.8), (18.0, 11.8)])], 0.8 * k), rgb('apple_lo'))


def item_disc(hi, lo, reach, bend=1.0):
    """The round, outlined token that bad and wobble items stand on, lit from the top left."""
    c = Canvas(33, 33, 4)
    x, y = c.x, c.y
    c.paint(c.ellipse(16.5, 16.5, 16.3), rgb('ink'))
    d = np.clip(((x - 12) ** 2 + (y - 11) ** 2) ** 0.5 / reach, 0, 1)
    c.paint(c.ellipse(16.5, 16.5, 15.0), mix(hi, lo, d if bend == 1.0 else d ** bend))
    return c


def skull():
    c = item_disc('blood_hi', 'blood_lo', 22)
    y = c.y
    head = c.ellipse(16.5, 14.2, 9.6, 8.8) | c.rrect(10.5, 15, 22.5, 26.6, 3)
    rim = c.ellipse(16.5, 14.2, 10.9, 10.1) | c.rrect(9.2, 14, 23.8, 27.9, 4)
    c.paint(rim, rgb('ink'))
    c.paint(head, mix('bone', 'bone_lo', np.clip((y - 8) / 20, 0, 1)))
    for ex in (12.7, 20.3):
        c.paint(c.ellipse(ex, 15.2, 2.9, 3.1), rgb('ink'))
    c.paint(c.polygon([(16.5, 18.6), (15.0, 21.4), (18.0, 21.4)]), rgb('ink'))
    for tx in (13.4, 16.5, 19.6):
        c.paint(c.rect(tx - 0.6, 23.4, tx + 0.6, 27), rgb('ink'))
    c.paint(c.ellipse(13.5, 9.7, 2.4, 1.4), np.array([255, 255, 250.0]))
    return c.shrink()


def spiral():
    c = item_disc('violet_hi', 'violet', 24, 0.8)
    x, y = c.x, c.y
    pts = []
    for i in range(240):
        t = i / 239
        a = t * 2.75 * 2 * math.pi
        r = 0.6 + 11.6 * t
        pts.append((16.5 + r * math.cos(a), 16.5 + r * math.sin(a)))
    c.paint(c.strokes([pts], 2.2), mix('violet_lo', 'ink', 0.35))
    glow = np.clip(((x - 16.5) ** 2 + (y - 16.5) ** 2) ** 0.5 / 13, 0, 1)
    c.paint(c.strokes([pts], 1.0), mix((250, 230, 255), 'violet', glow))
    c.paint(c.ellipse(11.0, 9.5, 3.0, 1.7), np.array([250, 244, 255.0]))
    return c.shrink()


def sprites():
    out = np.empty((33, 189, 3), dtype=np.uint8)
    out[:] = MASK
    out[:, 68:101] = spiral()
    out[0:9, 102:111] = blob('p1')
    out[0:9, 112:121] = blob('p2')
    out[:, 122:155] = apple()
    out[:, 156:189] = skull()
    return out


# ---------------------------------------------------------------------------------------
# Menu marker

SELECT_W, SELECT_H = 420, 44


def select():
    c = Canvas(SELECT_W, SELECT_H, 4)
    y = c.y
    mid = 30.0  # text middle row: 15 rows of margin above the 30 rows of text
    for side in (0, 1):
        sx = (lambda u: u) if side == 0 else (lambda u: SELECT_W - u)
        # A fat glossy arrow on each side pointing at the entry...
        tri = [(sx(3), mid - 12), (sx(27), mid), (sx(3), mid + 12)]
        c.paint(c.strokes([tri + [tri[0]]], 2.4) | c.polygon(tri), rgb('ink'))
        c.paint(c.polygon(tri), mix('p1_hi', 'p1_lo', np.clip((y - mid + 12) / 24, 0, 1) ** 0.8))
        top = [(sx(6), mid - 8.5), (sx(18), mid - 2.5)]
        c.paint(c.strokes([top], 0.9), mix('p1_hi', (255, 255, 240), 0.5))
        # ...and a bracket around the entry's letters.
        br = [[(sx(44), 16.0), (sx(35), 16.0), (sx(35), 42.5), (sx(44), 42.5)]]
        c.paint(c.strokes(br, 2.5), rgb('ink'))
        c.paint(c.strokes(br, 1.1), mix('gold', 'p1', np.clip((y - 16) / 27, 0, 1)))
    return c.shrink()


# ---------------------------------------------------------------------------------------
# Title: tile and logo

def kelpo():
    c = Canvas(32, 32, 4)
    x, y = c.x, c.y
    c.paint(c.rect(0, 0, 32, 32), rgb('night'))
    # Scales: overlapping circles that tile seamlessly.
    for cx, cy in ((0, 0), (32, 0), (0, 32), (32, 32), (16, 16)):
        for r, col in ((14.5, 'night_lo'), (13.0, 'night_hi'), (11.5, 'night')):
            c.paint(c.ellipse(cx, cy, r), rgb(col))
        c.paint(c.ellipse(cx - 3, cy - 3, 2.0), mix('night_hi', 'violet', 0.25))
    for cx, cy in ((16, 0), (0, 16), (32, 16), (16, 32)):
        c.paint(c.ellipse(cx, cy, 1.6), mix('night_lo', 'ink', 0.3))
    a = c.shrink()
    return a


def shifted(m, dx, dy):
    """A mask moved by whole fine samples (positive is right and down)."""
    out = np.zeros_like(m)
    h, w = m.shape
    out[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = \
        m[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
    return out


def sphere(c, cx, cy, r, key, light=(-0.45, -0.5)):
    """Shading of a lit ball in a player's colours."""
    d = np.clip(((c.x - cx - light[0] * r) ** 2 + (c.y - cy - light[1] * r) ** 2) ** 0.5 / (1.6 * r), 0, 1)
    return mix(key + '_hi', key + '_lo', d ** 0.9)


def logo():
    s = 2
    c = Canvas(W, H, s)
    x, y = c.x, c.y
    xs, ys, gap, r = 24.0, 29.0, 134, 15.5
    x0 = (W - (3 * gap + 4 * xs)) / 2
    y0 = 78
    lines = []
    for i, ch in enumerate('worm'):
        lines += font.place(font.G[ch], x0 + i * gap, y0, xs, ys)

    def moved(k):
        return [[(px + k * 0.7, py + k) for px, py in ln] for ln in lines]

    # Depth: the letters stand out of the picture toward the lower right.
    depth = np.zeros_like(c.a, dtype=bool)
    for k in range(0, 13, 2):
        depth |= c.strokes(moved(k), r + 4.5)
    c.paint(depth, rgb('ink'))
    side = np.zeros_like(depth)
    for k in range(1, 11, 2):
        side |= c.strokes(moved(k), r)
    c.paint(side, mix('apple_lo', 'ink', 0.35 + 0.4 * np.clip((y - y0) / (6 * ys), 0, 1)))
    c.paint(c.strokes(lines, r + 4.5), rgb('ink'))
    face = c.strokes(lines, r)
    t = np.clip((y - (y0 - r)) / (6 * ys + 2 * r), 0, 1)
    c.paint(face, mix('apple_hi', 'apple_lo', t ** 1.1))
    # A bevel: light on the edges that face the upper left, shade on the others.
    k = int(4 * s)
    lit = face & ~shifted(face, k, k)
    dim = face & ~shifted(face, -k, -k)
    c.paint(dim, mix('apple_lo', 'ink', 0.25))
    c.paint(lit, mix('apple_hi', (255, 255, 235), 0.55))
    # Speckles like the skin of a fruit.
    rs = np.random.RandomState(5)
    for _ in range(70):
        px, py = rs.uniform(40, 600), rs.uniform(60, 280)
        m = c.ellipse(px, py, rs.uniform(1.2, 2.4)) & face & ~lit & ~dim
        c.paint(m, mix('apple_hi', 'apple', 0.4))

    # A worm of beads wriggling under the word, drawn tail first, head at the right.
    pts = []
    n = 34
    for i in range(n):
        u = i / (n - 1)
        pts.append((96 + 420 * u, 352 + 24 * math.sin(u * 3.1 * math.pi + 0.3)))
    for i, (px, py) in enumerate(pts):
        rr = 11 + 6 * math.sin(min(1.0, (i + 3) / n) * math.pi * 0.5)
        bead(c, px, py, rr)
    worm_head(c, pts[-1][0] + 24, pts[-1][1] - 10, 1)
    out = c.shrink()
    # A small invitation in the game's own font along the bottom.
    fnt = font.strip()
    msg = 'press any key'
    font.write(out, fnt, msg, W // 2 - 10 * len(msg), 446)
    return out


def bead(c, px, py, rr, ring=2.4):
    """One lit orange bead of a worm's body, outlined."""
    c.paint(c.ellipse(px, py, rr + ring), rgb('ink'))
    c.paint(c.ellipse(px, py, rr), sphere(c, px, py, rr, 'p1'))
    c.paint(c.ellipse(px - 0.35 * rr, py - 0.4 * rr, 0.22 * rr, 0.15 * rr), np.array([255, 250, 225.0]))


def worm_head(c, hx, hy, k, look=(2, 1.5)):
    """The worm's smiling head, 24 * k in radius; the pupils sit `look` (times k) off the eyes' middles."""
    c.paint(c.ellipse(hx, hy, 26.5 * k), rgb('ink'))
    c.paint(c.ellipse(hx, hy, 24 * k), sphere(c, hx, hy, 24 * k, 'p1'))
    for ex in (-8.5 * k, 8.5 * k):
        c.paint(c.ellipse(hx + ex, hy - 7 * k, 7.6 * k, 8.8 * k), rgb('ink'))
        c.paint(c.ellipse(hx + ex, hy - 7 * k, 6.2 * k, 7.4 * k), rgb('bone'))
        c.paint(c.ellipse(hx + ex + look[0] * k, hy - 7 * k + look[1] * k, 3.1 * k, 3.6 * k), rgb('ink'))
        c.paint(c.ellipse(hx + ex + look[0] * k - 1.0 * k, hy - 7 * k + look[1] * k - 1.9 * k, 1.1 * k),
                np.array([255, 255, 255.0]))
    cheek = c.ellipse(hx - 15 * k, hy + 5 * k, 4.5 * k, 2.8 * k) | c.ellipse(hx + 15 * k, hy + 5 * k, 4.5 * k, 2.8 * k)
    c.paint(cheek, mix('p1', 'blood_hi', 0.45))
    c.paint(c.strokes([arc_pts(hx, hy + 4 * k, 9 * k, 6.5 * k, 200, 340)], 2.0 * k), rgb('ink'))


def arc_pts(cx, cy, rx, ry, a0, a1):
    return [(cx + rx * math.cos(math.radians(a)), cy - ry * math.sin(math.radians(a)))
            for a in np.linspace(a0, a1, 16)]
