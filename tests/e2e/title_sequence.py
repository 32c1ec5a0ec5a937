"""The title of the real game under Xvfb: its first zoom frame, a key typed during the zoom, the
wait for a key when none came, and the menu's background that the title leaves behind."""

import sys
import time
import unittest

from drive import Game, close, game_dir_from_args
import title_pictures as tp

GAME = None


# The windows of the title picture that the zoom's first five frames show: (x, y, w, h).
EARLY_WINDOWS = [(316, 237, 8, 6), (312, 234, 16, 12), (308, 231, 24, 18), (304, 228, 32, 24),
                 (300, 225, 40, 30)]


def early_zoom_frame(shot, title):
    """Which of the zoom's first five frames the screenshot is (1 to 5), or None.

    Each frame shows its window of the title picture, each pixel enlarged to a block of the
    screen; every block's middle must show its own pixel of the title picture."""
    sp, tp_ = shot.load(), title.load()
    for k, (sx, sy, sw, sh) in enumerate(EARLY_WINDOWS, 1):
        if all(close(sp[int((i + 0.5) * 640 / sw), int((j + 0.5) * 480 / sh)], tp_[sx + i, sy + j], 2)
               for i in range(sw) for j in range(sh)):
            return k
    return None


# Points of the menu's background that the menu's texts and marker never cover: the side margins
# and the band below the last entry, inside the tinted field and on the frame around it.
TINTED = [(x, y) for x in (23, 30, 60, 95, 545, 580, 610, 617) for y in range(35, 458, 15)] + \
         [(x, y) for x in range(23, 618, 13) for y in (400, 430, 457)]
FRAME = [(x, y) for x in (0, 10, 22) for y in range(40, 480, 20)] + \
        [(x, y) for x in range(110, 530, 20) for y in (0, 12, 22)] + \
        [(x, y) for x in range(0, 640, 20) for y in (458, 470, 479)]


class Title(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.title = tp.title_picture(GAME)
        cls.board = tp.prepared_board(GAME)
        cls.plates = tp.plate_pixels(GAME)

    def menu_background(self, shot):
        return not tp.differs(shot, self.board, TINTED[::7])

    def check_menu_background(self, shot):
        self.assertEqual(tp.differs(shot, self.board, TINTED), [], "the tint over the field")
        self.assertEqual(tp.differs(shot, self.board, FRAME, 0), [], "the frame stays untinted")
        wrong = [(p, shot.getpixel(p), c) for p, c in self.plates if shot.getpixel(p) != c]
        self.assertEqual(wrong[:5], [], "%d plate pixels out of place" % len(wrong))
        # The right plate is flush with the right edge: its last column is the screen's last.
        self.assertTrue(any(p[0] == 639 for p, _ in self.plates))

    def test_first_frame_then_a_key_during_the_zoom_goes_straight_on(self):
        with Game(GAME) as g:
            # The first frames last 80 ms each: one of them is caught between the screenshots.
            first = g.wait_until(lambda p: early_zoom_frame(p, self.title) is not None, 30,
                                 "one of the zoom's first frames")
            self.assertTrue(close(first.getpixel((360, 280)), self.title.getpixel((320, 240)), 2),
                            "the middle of the screen shows the title picture's centre, enlarged")
            print("seen: zoom frame %d, %.2f s after the start"
                  % (early_zoom_frame(first, self.title), time.time() - g.started))
            g.hold("space")  # the zoom runs for 6.3 s more
            # No other key: the title ends by itself and leaves the menu on its background.
            shot = g.wait_steady(self.menu_background, 40, "menu's background, drawn whole")
            self.check_menu_background(shot)

    def test_without_a_key_the_title_waits(self):
        points = [(x, y) for x in range(0, 640, 16) for y in range(0, 480, 16)]
        with Game(GAME) as g:
            g.wait_until(lambda p: not tp.differs(p, self.title, points, 0), 40,
                         "the title picture at its natural size")
            time.sleep(1.5)  # time for a title that goes on by itself to do so
            self.assertEqual(tp.differs(g.shot(), self.title, points, 0), [],
                             "the title picture stays until a key comes")
            g.hold("space")
            g.wait_until(self.menu_background, 30, "the menu's background after the key")


if __name__ == "__main__":
    GAME = game_dir_from_args()
    unittest.main(argv=[sys.argv[0]])
