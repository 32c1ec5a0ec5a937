#!/usr/bin/python3
# Writes every data file of the game: pictures, sounds, tunes, text pages and the font map.
#
#   /usr/bin/python3 tools/gen/make_data.py                 rewrites data/ and dist/icons/ of this tree
#   /usr/bin/python3 tools/gen/make_data.py --data DIR      writes the data files into DIR only
#   add --icons DIR for the desktop icons; --look DIR also writes a PNG of every picture and
#   sheets of screens put together from them there, for looking at them. The README's pictures
#   in docs/ are taken from the real game by tools/screenshots.py.
#
# Needs Debian's python3-pil, python3-numpy and python3-mido. The output is the same,
# byte for byte, on every run: all randomness is seeded and nothing depends on the clock.
# data/allegro.cfg is not made here.
import argparse
import os
import string
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402

import art  # noqa: E402
import font  # noqa: E402
import music  # noqa: E402
import pictures  # noqa: E402
import sounds  # noqa: E402
import texts  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))


def write(path, data):
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def build_pictures():
    return {
        'graphics/board.pcx': pictures.board(),
        'graphics/font.pcx': font.strip(),
        'graphics/select.pcx': pictures.select(),
        'graphics/kelpo.pcx': pictures.kelpo(),
        'graphics/logo2.pcx': pictures.logo(),
        'graphics/boards.pcx': pictures.boards(),
        'graphics/sprites.pcx': pictures.sprites(),
    }


def main():
    ap = argparse.ArgumentParser(description='Writes the game\'s data files.')
    ap.add_argument('--data', default=os.path.join(ROOT, 'data'))
    ap.add_argument('--icons', default=None)
    ap.add_argument('--look', default=None)
    args = ap.parse_args()
    icons_dir = args.icons
    if os.path.abspath(args.data) == os.path.join(ROOT, 'data'):
        icons_dir = icons_dir or os.path.join(ROOT, 'dist', 'icons')

    mapped = set(font.PUNCT)
    letters = set(string.ascii_letters + string.digits)
    for name, page in (('help.txt', texts.HELP), ('contact.txt', texts.CONTACT)):
        texts.check_page(name, page, mapped | letters)
        write(os.path.join(args.data, name), page.encode('ascii'))
    write(os.path.join(args.data, 'font.txt'), font.MAP.encode('ascii'))

    pics = build_pictures()
    for name, arr in pics.items():
        bad = ~np.all(arr == art.MASK, axis=-1) & (np.abs(arr.astype(int) - art.MASK).max(axis=-1) < 64)
        assert not bad.any(), f'{name}: pixels close to the mask colour'
        path = os.path.join(args.data, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        art.save_pcx(arr, path)

    for name, fn in sounds.ALL.items():
        write(os.path.join(args.data, name), sounds.to_wav(fn()))
    for name, fn in music.ALL.items():
        write(os.path.join(args.data, name), fn())

    import icons
    made = {n: icons.icon(n) for n in icons.SIZES}
    write(os.path.join(args.data, 'graphics/icon.tga'), art.tga_rle(icons.strip(made)))
    if icons_dir or args.look:
        if icons_dir:
            os.makedirs(icons_dir, exist_ok=True)
            for n, arr in made.items():
                icons.save(arr, os.path.join(icons_dir, icons.file_name(n)))
    if args.look:
        import docs
        docs.look(pics, args.look)
        art.save_png(icons.contact_sheet(list(made.values())), os.path.join(args.look, 'icons.png'))


if __name__ == '__main__':
    main()
