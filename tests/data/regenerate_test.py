#!/usr/bin/python3
# Runs the data generator into a fresh directory and compares every file it writes with
# the committed data/ and the desktop icons in dist/icons/, byte for byte.
# Usage: regenerate_test.py SOURCE_DIR
import filecmp
import os
import subprocess
import sys
import tempfile

src = sys.argv[1]
data = os.path.join(src, 'data')
icons = os.path.join(src, 'dist', 'icons')


def compare_icons(made_dir):
    """Both ways: every icon made is committed with the same bytes, and nothing else lies there."""
    made = sorted(os.listdir(made_dir))
    bad = [] if made else ['the generator made no icons']
    for f in made:
        committed = os.path.join(icons, f)
        if not os.path.exists(committed):
            bad.append(f'dist/icons/{f}: made but not committed')
        elif not filecmp.cmp(os.path.join(made_dir, f), committed, shallow=False):
            bad.append(f'dist/icons/{f}: differs (run tools/gen/make_data.py and commit)')
    for f in sorted(os.listdir(icons)):
        if f not in made:
            bad.append(f'dist/icons/{f}: committed but the generator does not make it')
    return made, bad


with tempfile.TemporaryDirectory() as tmp, tempfile.TemporaryDirectory() as tmp_icons:
    subprocess.run(['/usr/bin/python3', os.path.join(src, 'tools', 'gen', 'make_data.py'), '--data', tmp,
                    '--icons', tmp_icons], check=True)
    made = sorted(os.path.relpath(os.path.join(d, f), tmp) for d, _, fs in os.walk(tmp) for f in fs)
    bad = []
    if len(made) < 17:
        bad.append(f'the generator wrote only {len(made)} files')
    for rel in made:
        committed = os.path.join(data, rel)
        if not os.path.exists(committed):
            bad.append(f'{rel}: made but not in data/')
        elif not filecmp.cmp(os.path.join(tmp, rel), committed, shallow=False):
            bad.append(f'{rel}: differs from data/ (run tools/gen/make_data.py and commit)')
    for d, _, fs in os.walk(data):
        for f in fs:
            rel = os.path.relpath(os.path.join(d, f), data)
            if rel != 'allegro.cfg' and rel not in made:
                bad.append(f'{rel}: in data/ but the generator does not make it')
    made_icons, bad_icons = compare_icons(tmp_icons)
    bad += bad_icons
    for b in bad:
        print('FAIL', b)
    print(f'{len(made)} data files and {len(made_icons)} icons compared')
    sys.exit(1 if bad else 0)
