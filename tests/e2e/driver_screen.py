"""The driver's own screen reader, keys and waits, against a window this script draws itself on
its own Xvfb: the colours read back exactly and in place, a part of the screen the same as the
whole screen cut, key events that arrive as the keys they name, what the server knows of a
window (its properties, place, process) read back as it was set, a wait that taps its nudge key
and gives up with what it waited for, a steady wait that lets a changing picture finish, a
lost X server or a bad request that raise instead of ending the script, and a script's cases that
end it with what went wrong."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import xclient
import drive
from drive import Game, start_xvfb, stop_process

# Rectangles of the window (x, y, w, h) and their colours.
PATCHES = [((0, 0, 40, 30), (255, 0, 0)), ((40, 0, 40, 30), (0, 255, 0)),
           ((0, 30, 40, 30), (0, 0, 255)), ((40, 30, 40, 30), (12, 200, 77)),
           ((17, 5, 3, 2), (255, 255, 255)), ((61, 44, 1, 1), (1, 2, 3))]
WIN = (100, 50, 80, 60)  # where the window stands on the screen


class Painter:
    """A window of a client of its own (a connection of its own), for the reader to read and the
    keys to reach; it records every key event it gets."""

    def __init__(self, name):
        self.d = xclient.Connection(name)
        x, y, w, h = WIN
        self.w = self.d.create_window(x, y, w, h,
                                      events=xclient.KEY_PRESS_MASK | xclient.KEY_RELEASE_MASK,
                                      override_redirect=True)
        self.w.map()
        self.d.set_input_focus(self.w)

    def fill(self, box, rgb):
        r, g, b = rgb
        self.w.fill(*box, r << 16 | g << 8 | b)

    def keys(self):
        """The key events that have come: [(press or release, keycode)]."""
        return [("press" if e.type == xclient.KEY_PRESS else "release", e.key.keycode)
                for e in self.d.events() if e.type in (xclient.KEY_PRESS, xclient.KEY_RELEASE)]

    def close(self):
        self.d.close()


class Driver(unittest.TestCase):
    def setUp(self):
        self.g = Game(None, start=False)
        self.paint = Painter(self.g.display)
        for box, rgb in PATCHES:
            self.paint.fill(box, rgb)

    def tearDown(self):
        self.paint.close()
        self.g.close()

    def test_pictures_hold_the_colours_drawn_where_they_were_drawn(self):
        shot = self.g.shot()
        self.assertEqual(shot.size, (640, 480))
        wx, wy = WIN[:2]
        for (x, y, w, h), rgb in PATCHES:
            for px, py in ((x, y), (x + w - 1, y + h - 1)):
                self.assertEqual(shot.getpixel((wx + px, wy + py)), rgb, (px, py))
        self.assertEqual(shot.getpixel((wx - 1, wy)), (0, 0, 0), "the root around it is black")
        # A part of the screen at an odd place is that part of the whole.
        part = self.g.shot_area(wx + 13, wy + 3, 51, 57)
        self.assertEqual(part.tobytes(), shot.crop((wx + 13, wy + 3, wx + 64, wy + 60)).tobytes())

    def test_keys_arrive_as_the_keys_they_name(self):
        link = self.g.link()
        self.paint.keys()
        for name in ("a", "Return", "Left", "space"):
            self.g.hold(name, 0.02, 0.0)
        got = self.paint.keys()
        want = [(kind, link.code(n)) for n in ("a", "Return", "Left", "space")
                for kind in ("press", "release")]
        self.assertEqual(got, want)
        self.assertEqual(len({c for _, c in want}), 4, "four different key codes")
        for name in ("A", "colon", "no-such-key"):
            with self.assertRaises(ValueError, msg=name):
                link.code(name)

    def test_what_the_server_knows_of_a_window_is_read_back(self):
        d = self.g.link()
        w = xclient.plain_window(d, 300, 200, 120, 90, "reader")
        try:
            w.set_property("_NET_WM_ICON", "CARDINAL", [2, 1, 0xff102030, 0x00ffffff])
            w.set_property("_NET_WM_STATE", "ATOM", [d.atom("_NET_WM_STATE_FULLSCREEN")])
            self.assertEqual(xclient.wm_class(w), ("reader", "reader"))
            self.assertEqual(xclient.text_property(w, "WM_NAME"), "reader")
            self.assertIsNone(xclient.text_property(w, "_NET_WM_NAME"))
            self.assertEqual(xclient.icons(w), {(2, 1): [0xff102030, 0x00ffffff]})
            self.assertEqual(xclient.atom_list(w, "_NET_WM_STATE"), ["_NET_WM_STATE_FULLSCREEN"])
            self.assertEqual(xclient.rect(w), (300, 200, 120, 90))
            self.assertEqual(xclient.frame(w), w, "no manager: the window is its own frame")
            # Both windows are this process's; the bigger one is the one shown.
            self.assertEqual(xclient.owner(d, w), [os.getpid()])
            self.assertNotIn(os.getpid(), xclient.owner(d, d.root))
            self.assertEqual(set(xclient.client_windows(d, os.getpid())), {w, self.paint.w})
            self.assertEqual(xclient.game_window(d, os.getpid(), 1), w)
            self.assertIsNone(xclient.game_window(d, os.getpid() + 1, 0))
            d.set_input_focus(w)
            self.assertEqual(xclient.focused(d), w.id)
            self.assertEqual(xclient.grabs(d), set())
            w.set_property("_NET_WM_ICON", "CARDINAL", [3, 3, 1])
            with self.assertRaisesRegex(AssertionError, "an icon of 3 x 3 at 0"):
                xclient.icons(w)
        finally:
            w.destroy()
        with self.assertRaises(xclient.XError):
            w.geometry()  # gone

    def test_a_wait_taps_its_nudge_and_fails_naming_what_it_waited_for(self):
        self.g.start("/bin/sleep", ["30"])
        self.paint.keys()
        with self.assertRaises(AssertionError) as caught:
            self.g.wait_until(lambda p: p.getpixel((0, 0)) == (9, 9, 9), 0.8, "grey corner",
                              nudge="Escape", every=0.1)
        self.assertIn("no grey corner within 0.8 s (last screen kept in ", str(caught.exception))
        presses = [c for kind, c in self.paint.keys() if kind == "press"]
        self.assertGreaterEqual(len(presses), 3)
        self.assertEqual(set(presses), {self.g.link().code("Escape")})
        self.g.failed = False  # the failure was the point: the scratch folder may go

    def test_a_wait_fails_at_once_when_the_program_ends(self):
        self.g.start("/bin/sh", ["-c", "echo gone; exit 3"])
        self.g.proc.wait(5)
        begun = time.time()
        with self.assertRaises(AssertionError) as caught:
            self.g.wait_for(lambda: False, 10, "anything")
        self.assertLess(time.time() - begun, 1)
        self.assertIn("sh ended (status 3) while waiting for anything; it said: gone",
                      str(caught.exception))

    def test_a_steady_wait_returns_the_picture_once_it_stops_changing(self):
        colours = [(200, 0, i) for i in range(0, 250, 10)]

        def flicker():
            for c in colours:
                self.paint.fill((0, 0, 80, 60), c)
                time.sleep(0.02)
        drawing = threading.Thread(target=flicker)
        begun = time.time()
        drawing.start()
        try:
            shot = self.g.wait_steady(lambda p: p.getpixel(WIN[:2])[0] == 200, 10,
                                      "the last colour", still=0.3)
        finally:
            drawing.join()
        self.assertGreaterEqual(time.time() - begun, 0.02 * len(colours))
        self.assertEqual(shot.getpixel(WIN[:2]), colours[-1])


class Faults(unittest.TestCase):
    def test_a_bad_request_and_a_lost_server_raise_and_the_script_goes_on(self):
        server, name = start_xvfb("320x200x24")
        link = xclient.Connection(name)
        try:
            cases = [("beyond the screen", lambda: link.grab(300, 190, 40, 20), "X error"),
                     ("still usable after", lambda: link.grab(0, 0, 2, 2).size, None)]
            for what, call, error in cases:
                if error:
                    with self.assertRaisesRegex(RuntimeError, error, msg=what):
                        call()
                else:
                    self.assertEqual(call(), (2, 2), what)
            stop_process(server)
            for what, call in [("a picture", link.shot), ("a key", lambda: link.key("a", True))]:
                with self.assertRaisesRegex(RuntimeError, "has gone", msg=what):
                    call()
        finally:
            link.close()
            stop_process(server)


class Verdicts(unittest.TestCase):
    """A script's cases (drive.Cases): a line for each, and an end that fails the script with
    what went wrong, or says that all is right."""

    def test_the_end_fails_the_script_with_what_went_wrong(self):
        table = [
            # what, the script after `cases = Cases()`, its status, stdout, stderr (a pattern)
            ("every case right",
             'cases.put("one", [])\ncases.put("two", [], said="as it should")\n'
             'cases.end("never said", "all right")',
             0, "one: right\ntwo: as it should\nall right\n", r""),
            ("two wrong, one without a line",
             'cases.put("one", [])\ncases.put("two", ["a", "b"])\n'
             'cases.put("three", ["c"], line=False)\n'
             'cases.end("wrong: %s" % ", ".join(cases.names()), "all right")',
             1, "one: right\ntwo: a; b\n", r"wrong: two, three\n"),
            ("every fault listed, then an assertion",
             'cases.put("two", ["a", "b"], line=False)\ncases.put("one", [], line=False)\n'
             'cases.end("%d faults" % len(cases.faults()), fail=AssertionError, listed=True)',
             1, "", r"two: a\ntwo: b\nTraceback .*\nAssertionError: 2 faults\n"),
        ]
        for what, body, status, out, err in table:
            r = subprocess.run([sys.executable, "-c", "from drive import Cases\ncases = Cases()\n"
                                + body], capture_output=True, text=True, timeout=30,
                               env=dict(os.environ, PYTHONPATH=os.path.dirname(drive.__file__)))
            self.assertEqual((r.returncode, r.stdout), (status, out), what)
            self.assertRegex(r.stderr, re.compile(r"\A%s\Z" % err, re.S), what)


def free_pair():
    """Two display numbers in a row that no server of this machine holds."""
    for n in range(600, 900):
        if not drive._taken(n) and not drive._taken(n + 1):
            return n
    raise unittest.SkipTest("no two free display numbers in a row from 600 to 900")


class Displays(unittest.TestCase):
    """WORM_E2E_DISPLAYS keeps the driver's servers to the numbers it gives."""

    def setUp(self):
        self.was = os.environ.get(drive.DISPLAYS)
        self.n = free_pair()
        self.servers = []
        # Display n taken by a server of this test's own, started outside the driver.
        r, w = os.pipe()
        held = subprocess.Popen(["Xvfb", ":%d" % self.n, "-displayfd", str(w), "-screen", "0",
                                 "64x64x24", "-nolisten", "tcp"], pass_fds=(w,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.servers.append(held)
        self.assertEqual(drive._read_display(r, held, "Xvfb"), ":%d" % self.n)

    def tearDown(self):
        for p in self.servers:
            stop_process(p)
        if self.was is None:
            os.environ.pop(drive.DISPLAYS, None)
        else:
            os.environ[drive.DISPLAYS] = self.was

    def use(self, setting):
        os.environ[drive.DISPLAYS] = setting

    def test_the_first_free_number_of_the_range_a_taken_one_passed_over(self):
        n = self.n
        self.use("%d-%d" % (n, n + 1))
        server, name = start_xvfb("320x200x24")
        self.servers.append(server)
        self.assertEqual(name, ":%d" % (n + 1))
        link = xclient.Connection(name)
        try:
            self.assertEqual(link.size(), (320, 200))
        finally:
            link.close()
        # Both taken now: a clear refusal, naming the setting.
        with self.assertRaisesRegex(RuntimeError, "no free display in WORM_E2E_DISPLAYS=%d-%d"
                                    % (n, n + 1)):
            start_xvfb("320x200x24")

    def test_a_game_on_a_range_of_one_number_gets_that_display(self):
        self.use(str(self.n + 1))
        with Game(None, start=False, screen="320x200x24") as g:
            self.assertEqual(g.display, ":%d" % (self.n + 1))
            self.assertEqual(g.link().size(), (320, 200))
        self.use(str(self.n))
        with self.assertRaisesRegex(RuntimeError, "%d in use" % self.n):
            start_xvfb("320x200x24")

    @unittest.skipUnless(os.path.exists("/usr/lib/xorg/Xorg"), "no Xorg")
    def test_the_dummy_xorg_keeps_to_the_range_too(self):
        self.use("%d-%d" % (self.n, self.n + 1))
        folder = tempfile.mkdtemp(prefix="worm-e2e-displays-")
        try:
            server, name, _ = drive.start_dummy_xorg(folder)
            self.servers.append(server)
            self.assertEqual(name, ":%d" % (self.n + 1))
        finally:
            for p in self.servers[1:]:
                stop_process(p)
            shutil.rmtree(folder, ignore_errors=True)

    def test_without_the_setting_the_server_picks_its_own(self):
        os.environ.pop(drive.DISPLAYS, None)
        server, name = start_xvfb("64x64x24")
        self.servers.append(server)
        self.assertRegex(name, r"^:\d+$")
        self.assertNotEqual(name, ":%d" % self.n)

    def test_a_setting_that_names_no_numbers_is_refused(self):
        for bad in ("two hundred", "300-200", "200-", "5,,6"):
            self.use(bad)
            with self.assertRaisesRegex(ValueError, "WORM_E2E_DISPLAYS=", msg=bad):
                drive.display_numbers()
        self.use(" 7, 10-12 ")
        self.assertEqual(drive.display_numbers(), [7, 10, 11, 12])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
