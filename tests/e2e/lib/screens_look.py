"""The game's 640 x 480 picture on a bigger screen: each pixel an N x N block, at a place, black
all around. These helpers compare a screenshot of an area (a monitor, a window) with the picture
the game shows at 1x, and say what is wrong when it differs.
"""

import numpy as np

W, H = 640, 480


def array(picture):
    return np.asarray(picture.convert("RGB"), dtype=np.uint8)


def faults(area, x, y, n, want, around=True):
    """What is wrong with the screenshot of an area (a PIL picture) that should hold want (the
    1x picture, 640 x 480) enlarged n times at (x, y) within it, and (around) black everywhere
    else; [] when it is right."""
    a = array(area)
    ref = array(want)
    ah, aw = a.shape[:2]
    if x < 0 or y < 0 or x + W * n > aw or y + H * n > ah:
        return ["a %d x %d picture at (%d, %d) does not fit in the %d x %d area"
                % (W * n, H * n, x, y, aw, ah)]
    out = []
    pic = a[y:y + H * n, x:x + W * n]
    blocks = pic.reshape(H, n, W, n, 3)
    corner = blocks[:, 0, :, 0, :]
    uneven = np.any(blocks != corner[:, None, :, None, :], axis=(1, 3, 4))
    if uneven.any():
        by, bx = np.argwhere(uneven)[0]
        out.append("%d of the %d x %d blocks are not of one colour (the first at game pixel "
                   "(%d, %d))" % (int(uneven.sum()), n, n, bx, by))
    wrong = np.any(corner != ref, axis=2)
    if wrong.any():
        py, px = np.argwhere(wrong)[0]
        out.append("%d game pixels differ from the 1x picture (the first (%d, %d): %s, not %s)"
                   % (int(wrong.sum()), px, py, tuple(corner[py, px]), tuple(ref[py, px])))
    if not around:
        return out
    rest = a.copy()
    rest[y:y + H * n, x:x + W * n] = 0
    lit = np.any(rest != 0, axis=2)
    if lit.any():
        ly, lx = np.argwhere(lit)[0]
        out.append("%d pixels around the picture are not black (the first at (%d, %d): %s)"
                   % (int(lit.sum()), lx, ly, tuple(a[ly, lx])))
    return out


def describe(area, want):
    """Where the area's non-black pixels lie, and whether they are the 1x picture at some
    whole scale, for a failure's message."""
    a = array(area)
    lit = np.argwhere(np.any(a != 0, axis=2))
    if len(lit) == 0:
        return "the area is all black"
    (y0, x0), (y1, x1) = lit.min(axis=0), lit.max(axis=0)
    said = "the non-black pixels span (%d, %d) to (%d, %d), %d x %d" % (
        x0, y0, x1, y1, x1 - x0 + 1, y1 - y0 + 1)
    for n in range(1, 9):
        if W * n > a.shape[1] or H * n > a.shape[0]:
            break
        # The picture's own edge may be black: try the places that would put it around them.
        for y in {int(y0), int(y1) + 1 - H * n}:
            for x in {int(x0), int(x1) + 1 - W * n}:
                if not faults(area, x, y, n, want, around=False):
                    return said + "; it is the 1x picture at %dx, at (%d, %d)" % (n, x, y)
    return said + "; the 1x picture at no whole scale"


def small(area, x, y, n):
    """The 640 x 480 picture that the n x n blocks at (x, y) of the area's screenshot make, one
    pixel a block (the top left pixel of each), for the checks written for the 1x screen."""
    from PIL import Image
    a = array(area)[y:y + H * n:n, x:x + W * n:n]
    if a.shape[:2] != (H, W):
        return Image.new("RGB", (W, H))
    return Image.fromarray(np.ascontiguousarray(a), "RGB")
