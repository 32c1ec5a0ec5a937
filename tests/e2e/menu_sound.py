"""What the menu plays, heard through a file that ALSA writes in place of a sound card.

Music off is digital silence from the moment it is switched off until it is switched on again;
at volume 0 the marker moves without a click; switching the music on at volume 0 brings the music
back, from the top of the tune each time. The quiet stretch of the first switch-off ties the recording's clock to the wall clock."""

import os
import time

import numpy as np

from drive import Game, expect, game_dir_from_args
from menu_look import MUSIC, Looks, leave_by_exit, wait_menu, wait_shows

game = game_dir_from_args()
looks = Looks(game)
RATE = 44100


def quiet_runs(samples):
    """(start, end) in seconds of every stretch of exact silence at least 0.2 s long."""
    silent = np.all(samples == 0, axis=1).astype(np.int8)
    edges = np.diff(np.concatenate(([0], silent, [0])))
    starts = np.flatnonzero(edges == 1)
    ends = np.flatnonzero(edges == -1)
    return [(s / RATE, e / RATE) for s, e in zip(starts, ends) if e - s >= 0.2 * RATE]


def alike(samples, a, b, span):
    """The best correlation of span seconds of sound starting at a with the same length starting
    within 50 ms of b: near 1 when both play the same stretch of the tune."""
    mono = samples.astype(float).sum(axis=1)
    x = mono[int(a * RATE):int((a + span) * RATE)]
    best = -1.0
    for lag in range(-int(0.05 * RATE), int(0.05 * RATE) + 1, 5):
        y = mono[int(b * RATE) + lag:int(b * RATE) + lag + len(x)]
        if len(y) == len(x) and x.std() > 0 and y.std() > 0:
            best = max(best, float(np.corrcoef(x, y)[0, 1]))
    return best


def loud(samples, a, b):
    """Root mean square level between a and b seconds."""
    seg = samples[int(a * RATE):int(b * RATE)].astype(float)
    return float(np.sqrt((seg ** 2).mean())) if len(seg) else 0.0


with Game(game, start=False) as g:
    wav = os.path.join(g.folder, "heard.wav")
    conf = os.path.join(g.folder, "asound.conf")
    with open(conf, "w") as f:
        f.write('pcm.capfile { type plug; slave { pcm "capfile_raw"; format S16_LE } }\n'
                'pcm.capfile_raw { type file; slave.pcm { type null }; file "%s"; format "wav" }\n'
                % wav)
    with open(os.path.join(g.dir, "allegro.cfg"), "w") as f:
        f.write("[sound]\ndigi_card = ALSA\nalsa_device = capfile\nalsa_fragsize = 441\n"
                "patches = patches/\n")
    g.extra_env = {"ALSA_CONFIG_PATH": "/usr/share/alsa/alsa.conf:" + conf}
    g.start()

    wait_menu(g, looks, 0)
    for key in ["Down"] * 5:
        g.hold(key)
    time.sleep(1.0)
    t_off = time.time()
    g.hold("Left")
    time.sleep(3.0)
    t_on = time.time()
    g.hold("Right")
    time.sleep(2.0)

    # Music off, then the volume down to 0 (the last click is the first silent one).
    g.hold("Left")
    g.hold("Down")
    for _ in range(10):
        g.hold("Left")
    wait_shows(g, looks, 6, 3, 0, 0, "music 0 and volume 0 shown")
    time.sleep(1.0)
    t_mute = time.time()
    for key in ["Up", "Down", "Up", "Down", "Up"]:
        g.hold(key)
    time.sleep(1.0)
    t_back = time.time()
    g.hold("Right")  # music on again, at volume 0
    g.wait_until(lambda p: looks.value_is(p, 1, range(0, 2), MUSIC, 5), 15, "music 1")
    time.sleep(3.0)
    for key in ["Down", "Down"]:
        g.hold(key)
    leave_by_exit(g, "exit gives status 0")

    with open(wav, "rb") as f:
        raw = f.read()
    expect(raw[:4] == b"RIFF" and raw[22] == 2, "a stereo recording")
    heard = np.frombuffer(raw[44:44 + (len(raw) - 44) // 4 * 4], dtype="<i2").reshape(-1, 2)
    runs = quiet_runs(heard)
    gap = t_on - t_off
    first = [r for r in runs if gap - 0.8 <= r[1] - r[0] <= gap + 0.3]
    expect(first, "music off is silent for the %.2f s until it is switched on (quiet runs: %s)"
           % (gap, runs))
    start, end = first[0]
    offset = end - t_on  # recording time minus wall-clock time, near enough
    expect(loud(heard, start - 1.5, start - 0.3) > 300, "music plays before it is switched off")
    expect(loud(heard, end + 0.3, end + 1.5) > 300, "music plays again once switched on")

    a, b = t_mute + offset, t_back + offset - 0.3  # the quiet ends as the music comes back
    muted = [r for r in runs if r[0] <= a and r[1] >= b]
    expect(muted, "at volume 0 with the music off the marker moves in silence from %.2f to %.2f s"
           " (quiet runs: %s)" % (a, b, runs))
    expect(loud(heard, muted[0][1] + 0.3, muted[0][1] + 2.0) > 300,
           "music switched on at volume 0 is heard")
    # Both switch-ons start the tune from its beginning, so they sound the same once the first
    # one's click has died away.
    same = alike(heard, end + 0.5, muted[0][1] + 0.5, 1.0)
    expect(same > 0.6, "the music starts from the top each time it is switched on (correlation"
           " %.2f)" % same)
print("menu sound: music off is silence, on plays again, volume 0 moves without clicks")
