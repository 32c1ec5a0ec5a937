# Sheets for looking over the data (make_data.py --look): screens put together from the
# game's own pictures the way the game draws them. The README's pictures are not these: they
# are taken from the real game by tools/screenshots.py.
import math
import os

import numpy as np
from PIL import Image

import font
from art import masked_blit, save_png, tint

W, H = 640, 480
# The tint the title puts on the background: with the C library's unseeded rand() the
# first two values give blue 103 and red 70.
TITLE_TINT = (70, 0, 103)


def trail(x, y, d, turns, steps):
    """Worm positions like the game's: one step of 8 a tick in 32 directions."""
    pts = []
    for i in range(steps):
        d = (d + turns(i)) % 32
        a = d * 2 * math.pi / 32
        x += round(8 * math.cos(a))
        y -= round(8 * math.sin(a))
        pts.append((x, y))
    return pts


def field_to_screen(p):
    return p[0] + 23, p[1] + 23


def game_shot(pics):
    b = pics['graphics/board.pcx'].copy()
    spr = pics['graphics/sprites.pcx']
    fnt = pics['graphics/font.pcx']
    items = [((150, 120), 122), ((420, 300), 122), ((520, 90), 122),
             ((90, 330), 156), ((360, 160), 156), ((250, 360), 68), ((470, 200), 68)]
    for (x, y), sx in items:
        sx_, sy_ = field_to_screen((x, y))
        masked_blit(b, spr, sx, 0, sx_ - 16, sy_ - 16, 33, 33)
    p1 = trail(297, 430, 8, lambda i: 1 if 10 <= i < 18 else (-1 if 30 <= i < 36 else 0), 46)
    p2 = trail(297, 4, 24, lambda i: 1 if 6 <= i < 14 else (-1 if 22 <= i < 34 else 0), 40)
    for pts, sx in ((p1[-30:], 102), (p2[-26:], 112)):
        for p in pts:
            x, y = field_to_screen(p)
            masked_blit(b, spr, sx, 0, x - 4, y - 4, 9, 9)
    font.write(b, fnt, '48', 5, 30)
    font.write(b, fnt, '31', 570, 30)
    return b


def title_board(pics):
    b = pics['graphics/board.pcx'].copy()
    tint(b, 23, 23, 617, 457, TITLE_TINT)
    plates = pics['graphics/boards.pcx']
    masked_blit(b, plates, 0, 0, 0, 0, 101, 35)
    masked_blit(b, plates, 101, 0, W - 101, 0, 101, 35)
    return b


def menu_shot(pics, entry=0):
    b = title_board(pics)
    fnt = pics['graphics/font.pcx']
    entries = ['one player game', 'two player game', 'help', 'high scores',
               'set speed:', 'music:', 'sound volume:', 'exit']
    for n, text in enumerate(entries):
        x = W // 2 - 10 * len(text) if n != 6 else W // 2 - 140
        font.write(b, fnt, text, x, 100 + 40 * n)
    for n, v in ((4, '3'), (5, '1'), (6, '10')):
        font.write(b, fnt, v, W // 2 + 130, 100 + 40 * n)
    sel = pics['graphics/select.pcx']
    sh, sw = sel.shape[:2]
    masked_blit(b, sel, 0, 0, (W - sw) // 2, 40 * entry + 55, sw, sh)
    return b


def title_shot(pics):
    tile = pics['graphics/kelpo.pcx']
    out = np.tile(tile, (H // 32 + 1, W // 32 + 1, 1))[:H, :W].copy()
    masked_blit(out, pics['graphics/logo2.pcx'], 0, 0, 0, 0, W, H)
    return out


def table_shot(pics):
    b = title_board(pics)
    fnt = pics['graphics/font.pcx']
    font.write(b, fnt, 'high scores', 210, 75)
    region = b[75:109, 100:541].astype(np.int32)
    b[75:109, 100:541] = ((region + 128) // 2).astype(np.uint8)
    names = ['the', 'very', 'very', 'very', 'very', 'very', 'very', 'very', 'best', 'wormer']
    for i, nm in enumerate(names):
        line = list(' ' * 24)
        r = str(i + 1)
        line[:len(r)] = r
        nl = nm + '\n'
        line[3:3 + len(nl)] = nl
        line[18] = '0'
        font.write(b, fnt, ''.join(line), 105, 105 + 30 * i)
    font.write(b, fnt, '<<< press any key >>>', 120, 415)
    return b


def page_shot(pics, text):
    b = title_board(pics)
    fnt = pics['graphics/font.pcx']
    for i, line in enumerate(text.splitlines(keepends=True)):
        font.write(b, fnt, line, 23, 58 + 30 * i)
    return b


def look(pics, out):
    """PNGs of every picture (small ones enlarged) and a sheet of the game's screens."""
    import texts
    os.makedirs(out, exist_ok=True)
    for name, arr in pics.items():
        im = Image.fromarray(arr)
        if arr.shape[1] <= 420 and arr.shape[0] <= 64:
            k = 4 if arr.shape[1] <= 210 else 2
            im = im.resize((arr.shape[1] * k, arr.shape[0] * k), Image.NEAREST)
        im.save(os.path.join(out, os.path.basename(name).replace('.pcx', '.png')))
    shots = [title_shot(pics), menu_shot(pics, 4), game_shot(pics), table_shot(pics),
             page_shot(pics, texts.HELP), page_shot(pics, texts.CONTACT)]
    for i, s in enumerate(shots):
        save_png(s, os.path.join(out, f'screen{i}.png'))
    sheet = np.zeros((H + 4, 3 * (W // 2) + 8, 3), dtype=np.uint8)
    for i, s in enumerate(shots):
        small = np.asarray(Image.fromarray(s).resize((W // 2, H // 2), Image.BILINEAR))
        r, c = divmod(i, 3)
        sheet[r * (H // 2 + 4):r * (H // 2 + 4) + H // 2, c * (W // 2 + 4):c * (W // 2 + 4) + W // 2] = small
    save_png(sheet, os.path.join(out, 'sheet.png'))
