"""The README's pictures in docs/ are the game's own: tools/screenshots.py, run afresh on the real
game, takes the same pictures, pixel for pixel, and no others."""

import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

from drive import game_dir_from_args

game = game_dir_from_args()
top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
docs = os.path.join(top, "docs")
with tempfile.TemporaryDirectory(prefix="worm-docs-") as out:
    subprocess.run(["/usr/bin/python3", os.path.join(top, "tools", "screenshots.py"),
                    "--game", game, "--out", out], check=True, stdout=subprocess.DEVNULL)
    taken = sorted(os.listdir(out))
    kept = sorted(n for n in os.listdir(docs) if n.endswith(".png"))
    wrong = [] if taken == kept else ["docs/ holds %s, the script takes %s" % (kept, taken)]
    for name in sorted(set(taken) & set(kept)):
        fresh = Image.open(os.path.join(out, name)).convert("RGB")
        there = Image.open(os.path.join(docs, name)).convert("RGB")
        box = ImageChops.difference(fresh, there).getbbox() if fresh.size == there.size else "size"
        if box is not None:
            wrong.append("docs/%s is not what the game shows now (differs in %s): run "
                         "tools/screenshots.py --game build/game and commit" % (name, box))
if wrong:
    sys.exit("\n".join(wrong))
print("docs/: %s, as the game shows them" % ", ".join(taken))
