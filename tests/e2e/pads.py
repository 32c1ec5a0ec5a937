"""Two pads, as the library's joystick driver reads them: each a FIFO named in allegro.cfg's
[joystick] section, the kernel's ioctls answered by a preloaded stand-in (pad_shim.so), its
events written by this test as the kernel writes them (struct js_event). In the menu pad 1's
stick moves the marker down and its button 0 starts the two-player game, under --record. In
the game, pad 1's stick held left turns worm 1 and pad 2's held right turns worm 2 and never
worm 1, in the very bits of the recorded input that the keys set; then pad 1 is unplugged (its
FIFO ends) and the keyboard still steers worm 1. A pad's button on the verdict is any key."""

import argparse
import os
import struct
import time

from drive import Game, expect
from menu_look import Looks, leave_by_exit, rate_line, wait_menu

parser = argparse.ArgumentParser()
parser.add_argument("--game", required=True)
parser.add_argument("--shim", required=True)
args = parser.parse_args()
looks = Looks(args.game)
VERDICTS = (("player 1 wins", 190), ("player 2 wins", 190), ("stalemate", 230))

JS_BUTTON, JS_AXIS, JS_INIT = 0x01, 0x02, 0x80


class Pad:
    """The writing end of a pad's FIFO."""

    def __init__(self, path):
        os.mkfifo(path)
        self.fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
        self.start = time.monotonic()

    def event(self, kind, number, value):
        ms = int(1000 * (time.monotonic() - self.start)) & 0xffffffff
        os.write(self.fd, struct.pack("<IhBB", ms, value, kind, number))

    def axis(self, number, value):
        self.event(JS_AXIS, number, value)

    def button(self, number, down):
        self.event(JS_BUTTON, number, 1 if down else 0)

    def tap(self, number):
        self.button(number, True)
        time.sleep(0.1)
        self.button(number, False)

    def unplug(self):
        os.close(self.fd)
        self.fd = None


def verdict(shot):
    said = [v for v, x in VERDICTS if looks.shows(shot, v, x, 225)]
    return said[0] if len(said) == 1 else None


def setup(folder):
    with open(os.path.join(folder, "allegro.cfg"), "a") as f:
        f.write("\n[joystick]\njoystick_device_0 = %s\njoystick_device_1 = %s\n"
                % (os.path.join(folder, "pad0"), os.path.join(folder, "pad1")))


env = {"LD_PRELOAD": os.path.abspath(args.shim)}
if "ASAN_OPTIONS" in os.environ:
    # The stand-in comes before the sanitizer's runtime in the list of libraries.
    env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":verify_asan_link_order=0"

with Game(args.game, start=False, setup=setup, env=env) as g:
    pads = [Pad(os.path.join(g.dir, "pad%d" % i)) for i in range(2)]
    # What the kernel says of a pad as it is opened: every button up, every axis at rest.
    for p in pads:
        for b in range(11):
            p.event(JS_BUTTON | JS_INIT, b, 0)
        for a in range(8):
            p.event(JS_AXIS | JS_INIT, a, 0)
    kept = os.path.join(g.folder, "kept")
    os.mkdir(kept)
    g.start(args=["--record", kept])
    wait_menu(g, looks, 0)
    # The stick down, then back: the marker goes one entry down, as Down does.
    pads[0].axis(1, 32767)
    time.sleep(0.1)
    pads[0].axis(1, 0)
    g.wait_until(lambda p: looks.marker_at(p, 1), 5, "the marker on two player game after the "
                 "stick went down")
    pads[0].tap(0)
    g.wait_until(lambda p: rate_line(p), 5, "the game started by pad 1's button 0")
    time.sleep(0.3)
    pads[0].axis(0, -32767)  # pad 1's stick left
    time.sleep(0.4)
    pads[0].axis(0, 0)
    pads[1].axis(6, 32767)  # pad 2's d-pad right
    time.sleep(0.4)
    pads[1].axis(6, 0)
    pads[0].unplug()
    time.sleep(0.2)
    g.check_running("after pad 1 was unplugged")
    g.down("Left")  # the keyboard steers worm 1 still
    time.sleep(0.3)
    g.up("Left")
    g.hold("Escape")
    g.wait_until(lambda p: verdict(p) is not None, 15, "a verdict")
    pads[1].tap(3)  # a button of pad 2 is any key
    wait_menu(g, looks, 1, timeout=10, nudge=None)
    for _ in range(6):
        g.hold("Down")
    g.wait_until(lambda p: looks.marker_at(p, 7), 10, "the marker on exit")
    leave_by_exit(g, "the game with pads ends with status 0")

    names = os.listdir(kept)
    expect(len(names) == 1, "one game kept, not %s" % names)
    with open(os.path.join(kept, names[0]), "rb") as f:
        data = f.read()
    count = struct.unpack_from("<I", data, 8 + 2 + 2 + 33 * 4)[0]
    ticks = data[8 + 2 + 2 + 33 * 4 + 4:][:count]

    def runs(bit):
        """The ticks with bit set, as runs (first, last)."""
        out, start = [], None
        for t, b in enumerate(ticks):
            if b & bit and start is None:
                start = t
            if not b & bit and start is not None:
                out.append((start, t - 1))
                start = None
        if start is not None:
            out.append((start, len(ticks) - 1))
        return out

    w1_left, w1_right, w2_left, w2_right = runs(2), runs(4), runs(16), runs(32)
    expect(len(w1_left) == 2, "worm 1 turned left twice, by pad 1 and then by the key: %s"
           % w1_left)
    expect(len(w2_right) == 1 and w2_right[0][0] > w1_left[0][1],
           "worm 2 turned right once, after pad 1's turn: %s" % w2_right)
    expect(w2_right[0][1] < w1_left[1][0], "the key's turn came after pad 1 was unplugged")
    expect(not w1_right and not w2_left, "nothing else turned: worm 1 right %s, worm 2 left %s"
           % (w1_right, w2_left))
print("two pads: the menu by pad 1, worm 1 left by pad 1 for ticks %d-%d and by the key for "
      "%d-%d after pad 1 was unplugged, worm 2 right by pad 2 for ticks %d-%d; %d ticks"
      % (w1_left[0] + w1_left[1] + w2_right[0] + (len(ticks),)))
