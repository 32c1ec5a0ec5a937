"""What the title should show, worked out from the game's own data files.

title_picture(): the tiles of kelpo.pcx with logo2.pcx over them (mask colour left out);
prepared_board(): board.pcx with the dark tint blended over its field and the two score plates;
tint(): the tint colour a fresh run picks.
"""

import os

from PIL import Image

MASK = (255, 0, 255)
W, H = 640, 480
# The two score plates of boards.pcx, 101 x 35 each: where each starts in the picture and on
# the board (the right one flush with the right edge).
PLATES = ((0, 0), (101, 539))


def load(game_dir, name):
    return Image.open(os.path.join(game_dir, name)).convert("RGB")


def tint():
    """(red, 0, blue): the game never seeds its random numbers, so every run tints with red 70
    and blue 103."""
    return (70, 0, 103)


def title_picture(game_dir):
    tile = load(game_dir, "graphics/kelpo.pcx")
    logo = load(game_dir, "graphics/logo2.pcx")
    if logo.size != (W, H):
        logo = logo.resize((W, H), Image.NEAREST)
    out = Image.new("RGB", (W, H))
    for x in range(0, W, 32):
        for y in range(0, H, 32):
            out.paste(tile.crop((0, 0, 32, 32)), (x, y))
    lp, op = logo.load(), out.load()
    for y in range(H):
        for x in range(W):
            if lp[x, y] != MASK:
                op[x, y] = lp[x, y]
    return out


def blend(under, over):
    """Half-strength blend of over onto under, as the game's translucent fill does it (within 2)."""
    return tuple((u + o) // 2 for u, o in zip(under, over))


def prepared_board(game_dir):
    board = load(game_dir, "graphics/board.pcx")
    plates = load(game_dir, "graphics/boards.pcx")
    colour = tint()
    bp, pp = board.load(), plates.load()
    for y in range(23, 458):
        for x in range(23, 618):
            bp[x, y] = blend(bp[x, y], colour)
    for (sx, dx) in PLATES:
        for y in range(35):
            for x in range(101):
                if pp[sx + x, y] != MASK:
                    bp[dx + x, y] = pp[sx + x, y]
    return board


def plate_pixels(game_dir):
    """Every pixel that the two plates put on the board: ((x, y), colour)."""
    plates = load(game_dir, "graphics/boards.pcx")
    pp = plates.load()
    out = []
    for (sx, dx) in PLATES:
        for y in range(35):
            for x in range(101):
                if pp[sx + x, y] != MASK:
                    out.append(((dx + x, y), pp[sx + x, y]))
    return out


def differs(shot, want, points, tolerance=2):
    """The points where the screenshot and the expected picture disagree by more than tolerance."""
    sp, wp = shot.load(), want.load()
    return [(p, sp[p], wp[p]) for p in points
            if any(abs(a - b) > tolerance for a, b in zip(sp[p], wp[p]))]
