# Drawing helpers shared by every picture: the palette, a supersampled canvas whose outer
# edge is cut hard against the mask colour, and PCX/PNG output.
import struct

import numpy as np
from PIL import Image, ImageDraw

MASK = (255, 0, 255)

# One palette for the whole game.
PAL = {
    'ink':        (22, 14, 34),     # outlines and shadows
    'cream':      (255, 246, 204),  # text, top
    'amber':      (255, 176, 52),   # text, bottom
    'floor':      (30, 46, 58),     # the play field
    'floor_hi':   (40, 60, 74),
    'floor_lo':   (20, 32, 42),
    'stone':      (104, 96, 126),   # the wall
    'stone_hi':   (150, 142, 172),
    'stone_lo':   (58, 52, 76),
    'mortar':     (36, 30, 50),
    'gold':       (246, 196, 70),
    'gold_lo':    (150, 102, 26),
    'p1':         (255, 168, 36),   # player 1: orange
    'p1_hi':      (255, 232, 150),
    'p1_lo':      (168, 84, 10),
    'p2':         (64, 196, 255),   # player 2: sky blue
    'p2_hi':      (200, 244, 255),
    'p2_lo':      (20, 92, 170),
    'leaf':       (60, 170, 60),
    'apple':      (110, 214, 64),
    'apple_hi':   (214, 255, 150),
    'apple_lo':   (40, 120, 30),
    'stem':       (110, 70, 30),
    'blood':      (200, 34, 40),
    'blood_hi':   (255, 110, 100),
    'blood_lo':   (110, 10, 22),
    'bone':       (240, 236, 220),
    'bone_lo':    (170, 160, 150),
    'violet':     (150, 80, 230),
    'violet_hi':  (214, 176, 255),
    'violet_lo':  (70, 30, 130),
    'night':      (34, 26, 62),     # title tiles
    'night_hi':   (48, 38, 86),
    'night_lo':   (26, 20, 48),
    'plate_well': (16, 12, 24),
}


def rgb(name):
    return np.array(PAL[name], dtype=np.float64)


def mix(a, b, t):
    """Blend two colours (names or triples); t may be a scalar or an array of weights."""
    a = rgb(a) if isinstance(a, str) else np.asarray(a, dtype=np.float64)
    b = rgb(b) if isinstance(b, str) else np.asarray(b, dtype=np.float64)
    t = np.asarray(t, dtype=np.float64)
    return a + (b - a) * t[..., None] if t.ndim else a + (b - a) * t


class Canvas:
    """Paints at S times the final size; layers are opaque shapes painted in order.
    shrink() averages colour inside the shapes and cuts the union of all shapes at half
    coverage, so inner edges are smooth while the outer edge never mixes with the mask."""

    def __init__(self, w, h, s=4):
        self.w, self.h, self.s = w, h, s
        self.rgb = np.zeros((h * s, w * s, 3))
        self.a = np.zeros((h * s, w * s))
        yy, xx = np.mgrid[0:h * s, 0:w * s]
        # Coordinates of every fine sample in final-pixel units (pixel centres at .5).
        self.x = (xx + 0.5) / s
        self.y = (yy + 0.5) / s

    def blank(self):
        return Image.new('L', (self.w * self.s, self.h * self.s), 0)

    def draw(self):
        im = self.blank()
        return im, ImageDraw.Draw(im)

    def S(self, pts):
        return [(x * self.s, y * self.s) for x, y in pts]

    def mask(self, im):
        return np.asarray(im) > 127

    # Shape masks, coordinates in final pixels.
    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        return ((self.x - cx) / rx) ** 2 + ((self.y - cy) / ry) ** 2 <= 1.0

    def rect(self, x0, y0, x1, y1):
        return (self.x >= x0) & (self.x < x1) & (self.y >= y0) & (self.y < y1)

    def rrect(self, x0, y0, x1, y1, r):
        cx = np.clip(self.x, x0 + r, x1 - r)
        cy = np.clip(self.y, y0 + r, y1 - r)
        return ((self.x - cx) ** 2 + (self.y - cy) ** 2 <= r * r) & self.rect(x0, y0, x1, y1)

    def polygon(self, pts):
        im, d = self.draw()
        d.polygon(self.S(pts), fill=255)
        return self.mask(im)

    def strokes(self, lines, r):
        """Round-capped polylines of radius r (final pixels)."""
        im, d = self.draw()
        rs = r * self.s
        for line in lines:
            pts = self.S(line)
            if len(pts) > 1:
                d.line(pts, fill=255, width=max(1, int(round(2 * rs))))
            for x, y in pts:
                d.ellipse((x - rs, y - rs, x + rs, y + rs), fill=255)
        return self.mask(im)

    def paint(self, m, colour):
        colour = np.asarray(colour, dtype=np.float64)
        if colour.ndim == 1:
            self.rgb[m] = colour
        else:
            self.rgb[m] = colour[m]
        self.a[m] = 1.0

    def shrink(self, cut=0.5):
        s = self.s
        h, w = self.h, self.w
        a = self.a.reshape(h, s, w, s).mean(axis=(1, 3))
        c = (self.rgb * self.a[..., None]).reshape(h, s, w, s, 3).sum(axis=(1, 3))
        n = self.a.reshape(h, s, w, s).sum(axis=(1, 3))
        out = np.empty((h, w, 3))
        out[:] = MASK
        solid = a >= cut
        out[solid] = c[solid] / n[solid][:, None]
        return clean(out, solid)


def clean(arr, solid=None):
    """Rounds to 8 bits and keeps every opaque pixel clear of the mask colour."""
    out = np.clip(np.rint(arr), 0, 255).astype(np.uint8)
    if solid is None:
        solid = ~np.all(out == MASK, axis=-1)
    near = solid & (np.abs(out.astype(int) - MASK).max(axis=-1) < 64)
    out[near] = out[near] // 2  # darker purple, well away from the mask
    return out


def fine_grid(w, h):
    yy, xx = np.mgrid[0:h, 0:w]
    return xx.astype(np.float64), yy.astype(np.float64)


def save_pcx(arr, path):
    Image.fromarray(np.ascontiguousarray(arr, dtype=np.uint8), 'RGB').save(path, format='PCX')


def tga_rle(arr):
    """An RGBA picture as a run-length coded 32-bit TGA, top row first, no run across a row."""
    h, w = arr.shape[:2]
    out = bytearray(struct.pack('<BBBHHBHHHHBB', 0, 0, 10, 0, 0, 0, 0, 0, w, h, 32, 0x28))
    bgra = np.ascontiguousarray(arr[..., [2, 1, 0, 3]], dtype=np.uint8)
    for row in bgra:
        px = [bytes(p) for p in row]
        i = 0
        while i < w:
            j = i + 1
            while j < w and j - i < 128 and px[j] == px[i]:
                j += 1
            if j - i > 1:
                out.append(0x80 | (j - i - 1))
                out += px[i]
            else:
                # Raw pixels up to the next pair of equal ones.
                j = i + 1
                while j < w and j - i < 128 and not (j + 1 < w and px[j] == px[j + 1]):
                    j += 1
                out.append(j - i - 1)
                out += b''.join(px[i:j])
            i = j
    return bytes(out)


def save_png(arr, path):
    Image.fromarray(np.ascontiguousarray(arr, dtype=np.uint8), 'RGB').save(path, format='PNG', optimize=False)


def masked_blit(dst, src, sx, sy, dx, dy, w, h):
    """Copies src's w x h block at (sx, sy) onto dst at (dx, dy), leaving out the mask colour."""
    part = src[sy:sy + h, sx:sx + w]
    H, W = dst.shape[:2]
    x0, y0 = max(dx, 0), max(dy, 0)
    x1, y1 = min(dx + part.shape[1], W), min(dy + part.shape[0], H)
    if x0 >= x1 or y0 >= y1:
        return
    p = part[y0 - dy:y1 - dy, x0 - dx:x1 - dx]
    keep = ~np.all(p == MASK, axis=-1)
    region = dst[y0:y1, x0:x1]
    region[keep] = p[keep]


def tint(dst, x0, y0, x1, y1, colour):
    """Half-strength fill, as the game's translucent rectangle does (corners included)."""
    region = dst[y0:y1 + 1, x0:x1 + 1].astype(np.int32)
    c = np.asarray(colour, dtype=np.int32)
    dst[y0:y1 + 1, x0:x1 + 1] = ((region + c) // 2).astype(np.uint8)
