"""The desktop icons of dist/icons as a window carries them in _NET_WM_ICON, and what is wrong
with the icons a window carries."""

import os

from PIL import Image

import xclient

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "dist", "icons")


def desktop_icon(size):
    """The desktop icon of that size as _NET_WM_ICON holds it: ARGB, row by row."""
    im = Image.open(os.path.join(ICONS, "worm-arcade-%d.png" % size)).convert("RGBA")
    return [a << 24 | r << 16 | g << 8 | b for r, g, b, a in im.getdata()]


def icon_faults(w, sizes):
    """What is wrong with window w's _NET_WM_ICON: it must hold the desktop icon at each of
    sizes, and no other; [] when it is right."""
    got = xclient.icons(w)
    out = []
    if sorted(got) != [(s, s) for s in sorted(sizes)]:
        out.append("_NET_WM_ICON holds %s, not %s" % (sorted(got), [(s, s) for s in sorted(sizes)]))
    for s in sizes:
        if (s, s) not in got:
            continue
        want = desktop_icon(s)
        # A pixel that is fully clear may carry any colour.
        bad = [i for i, (p, q) in enumerate(zip(got[(s, s)], want)) if p != q and (p >> 24 or q >> 24)]
        if bad:
            i = bad[0]
            out.append("the %d-pixel icon differs from the desktop icon in %d pixels (the first "
                       "at (%d, %d): %08x, not %08x)" % (s, len(bad), i % s, i // s,
                                                          got[(s, s)][i], want[i]))
    return out
