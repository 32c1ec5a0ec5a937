"""What the real game plays, captured through an ALSA file sink: the fanfare and the background
music are heard, a menu click sounds at the pitch its key sets, and at volume 0 nothing is played,
the farewell included.

The game's run directory is copied with an allegro.cfg of the test's own, which sends the digital
output to the ALSA device "capfile": a file plugin that writes everything played into a WAV file
in real time (a 441-frame fragment keeps the mixer at the pace of the clock)."""

import os
import shutil
import struct
import sys
import tempfile
import time
import unittest
import wave

import numpy as np

from drive import Game, game_dir_from_args
import title_pictures as tp

GAME = None

CONFIG = """[sound]
digi_card = ALSA
alsa_device = capfile
alsa_fragsize = 441
patches = patches/
"""

ASOUND = """pcm.capfile { type plug; slave { pcm "capfile_raw"; format S16_LE } }
pcm.capfile_raw { type file; slave.pcm { type null }; file "%s"; format "wav" }
"""


class Capture:
    """The WAV file the game's output goes to, read while it grows."""

    def __init__(self, path):
        self.path = path

    def header(self):
        with open(self.path, "rb") as f:
            head = f.read(4096)
        channels, rate = struct.unpack("<HI", head[22:28])
        return channels, rate, head.index(b"data") + 8

    def now(self):
        """How many frames have been played so far."""
        channels, _, start = self.header()
        return max(0, os.path.getsize(self.path) - start) // (2 * channels)

    def samples(self, begin, end):
        """Frames begin..end as mono floats in -1..1."""
        channels, _, start = self.header()
        with open(self.path, "rb") as f:
            f.seek(start + begin * 2 * channels)
            raw = f.read((end - begin) * 2 * channels)
        a = np.frombuffer(raw[: len(raw) // (2 * channels) * 2 * channels], dtype="<i2")
        return a.reshape(-1, channels).astype(float).mean(axis=1) / 32768.0

    def rate(self):
        return self.header()[1]


def rms(a):
    return float(np.sqrt((a ** 2).mean())) if len(a) else 0.0


def dominant(a, rate):
    """The strongest frequency of a stretch of sound, to within a fraction of a hertz."""
    n = 1 << 18
    spectrum = np.abs(np.fft.rfft(a * np.hanning(len(a)), n))
    return float(np.fft.rfftfreq(n, 1.0 / rate)[spectrum.argmax()])


def sounding(a, rate, threshold=0.01):
    """The stretch of a from the first to the last sample louder than threshold."""
    loud = np.nonzero(np.abs(a) > threshold)[0]
    if not len(loud):
        return None
    return a[loud[0]: loud[-1] + 1]


def sample_pitch(path):
    """The dominant frequency of a WAV file played at its own rate, and its length in seconds."""
    w = wave.open(path)
    raw = w.readframes(w.getnframes())
    if w.getsampwidth() == 1:
        a = np.frombuffer(raw, dtype=np.uint8).astype(float) - 128
    else:
        a = np.frombuffer(raw, dtype="<i2").astype(float)
    a = a.reshape(-1, w.getnchannels()).mean(axis=1)
    return dominant(a, w.getframerate()), w.getnframes() / w.getframerate()


class Captured:
    """A scratch folder with the ALSA file sink, and the game's output captured into it."""

    def __enter__(self):
        self.scratch = tempfile.mkdtemp(prefix="worm-sound-")
        out = os.path.join(self.scratch, "out.wav")
        conf = os.path.join(self.scratch, "asound.conf")
        with open(conf, "w") as f:
            f.write(ASOUND % out)
        self.env = {"ALSA_CONFIG_PATH": "/usr/share/alsa/alsa.conf:" + conf}
        self.cap = Capture(out)
        return self

    def __exit__(self, kind, *_):
        if kind is not None:
            print("kept %s (the captured sound of the failure)" % self.scratch, file=sys.stderr)
        elif os.environ.get("WORM_KEEP_E2E"):
            print("kept", self.scratch)
        else:
            shutil.rmtree(self.scratch, ignore_errors=True)
        return False


class Sound(unittest.TestCase):
    def test_music_clicks_and_silence(self):
        board = tp.prepared_board(GAME)
        field = [(x, y) for x in (30, 60, 580, 610) for y in range(40, 450, 30)]
        click_hz, click_secs = sample_pitch(os.path.join(GAME, "sound/mm2.wav"))
        with Captured() as c:
            cap = c.cap
            with Game(GAME, config=CONFIG, env=c.env) as g:
                def key(name, after=0.25):
                    g.hold(name, 0.1, after)

                g.wait_until(lambda p: p.getbbox() is not None, 30, "the title")
                fanfare = [cap.now()]
                time.sleep(2.0)
                fanfare.append(cap.now())
                key("space")
                g.wait_until(lambda p: not tp.differs(p, board, field), 30, "the menu")
                time.sleep(0.5)
                music = [cap.now()]
                time.sleep(2.0)
                music.append(cap.now())

                for _ in range(5):
                    key("Down")            # to "music:"
                key("Left", 1.0)           # music off
                quiet = [cap.now()]
                time.sleep(1.0)
                quiet.append(cap.now())
                for _ in range(5):
                    key("Up")              # back to "one player game"
                time.sleep(0.5)
                clicks = [cap.now()]
                key("Down", 0.8)           # to entry 1: pitch 600
                clicks.append(cap.now())
                key("Down", 0.8)           # to entry 2: pitch 800
                clicks.append(cap.now())

                for _ in range(4):
                    key("Down")            # to "sound volume:"
                for _ in range(10):
                    key("Left")            # 250 down to 0
                time.sleep(0.5)
                mute = [cap.now()]
                for k in ("Up", "Down", "Down", "Up", "Up", "Up", "Right", "Left", "Down", "Down"):
                    key(k)                 # moves and speed changes: clicks above volume 0
                time.sleep(0.5)
                mute.append(cap.now())
                key("Down")                # to "exit", silent
                key("Return")
                g.tap_until_gone("space", 0.1, 0.4)  # closes the contact page
                self.assertEqual(g.finish(), 0)
                farewell = [mute[1], cap.now()]

            rate = cap.rate()
            level = {name: rms(cap.samples(*span)) for name, span in
                     (("fanfare", fanfare), ("music", music), ("music off", quiet))}
            print("rms levels:", ", ".join("%s %.4f" % kv for kv in level.items()))
            self.assertGreater(level["fanfare"], 0.01, "the fanfare is heard")
            self.assertGreater(level["music"], 0.01, "the background music is heard")
            self.assertLess(level["music off"], 1e-4, "switching the music off silences it")

            measured = []
            for begin, end in zip(clicks, clicks[1:]):
                tone = sounding(cap.samples(begin, end), rate)
                self.assertIsNotNone(tone, "a click is heard")
                measured.append((dominant(tone, rate), len(tone) / rate))
            print("sample %.1f Hz %.3f s; clicks: %s" % (
                click_hz, click_secs, ", ".join("%.1f Hz %.3f s" % m for m in measured)))
            (f600, d600), (f800, d800) = measured
            self.assertAlmostEqual(f600 / click_hz, 0.6, delta=0.02)
            self.assertAlmostEqual(f800 / click_hz, 0.8, delta=0.02)
            self.assertAlmostEqual(f800 / f600, 4 / 3, delta=0.03)
            self.assertAlmostEqual(d800 / d600, 0.75, delta=0.08, msg="a higher pitch is shorter")

            for name, span in (("the clicks at volume 0", mute),
                               ("the farewell at volume 0", farewell)):
                a = cap.samples(*span)
                self.assertGreater(len(a), rate // 2, name + ": nothing captured")
                self.assertLess(float(np.abs(a).max()), 1e-3, name + " must be silent")

    def test_farewell_whistle_is_heard(self):
        board = tp.prepared_board(GAME)
        field = [(x, y) for x in (30, 60, 580, 610) for y in range(40, 450, 30)]
        with Captured() as c:
            with Game(GAME, config=CONFIG, env=c.env) as g:
                g.wait_until(lambda p: p.getbbox() is not None, 30, "the title")
                g.hold("space")
                g.wait_until(lambda p: not tp.differs(p, board, field), 30, "the menu")
                for k in ["Down"] * 5 + ["Left"] + ["Up"] * 6:
                    g.hold(k, 0.1, 0.2)  # music off, then round to "exit"
                g.hold("Return", 0.1, 1.0)
                page = [c.cap.now()]     # the contact page, in silence
                time.sleep(0.5)
                page.append(c.cap.now())
                g.tap_until_gone("space", 0.1, 0.4)
                self.assertEqual(g.finish(), 0)
                shrink = [page[1], c.cap.now()]
            quiet = float(np.abs(c.cap.samples(*page)).max())
            whistle = float(np.abs(c.cap.samples(*shrink)).max())
            print("contact page peak %.4f, shrink peak %.4f" % (quiet, whistle))
            self.assertLess(quiet, 1e-3, "the contact page is shown in silence with the music off")
            self.assertGreater(whistle, 0.02, "the whistle sounds during the shrink")


if __name__ == "__main__":
    GAME = game_dir_from_args()
    unittest.main(argv=[sys.argv[0]])
