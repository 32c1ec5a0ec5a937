# The game's sound effects, synthesised: 16-bit mono PCM at 22050 Hz.
import math
import struct

import numpy as np

RATE = 22050


def t_axis(seconds):
    return np.arange(int(round(seconds * RATE))) / RATE


def envelope(n, attack, release, shape=1.0):
    """Attack and release ramps (seconds) with a raised-cosine shape, so nothing clicks."""
    e = np.ones(n)
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    e[:a] *= 0.5 - 0.5 * np.cos(np.linspace(0, math.pi, a))
    e[n - r:] *= (0.5 + 0.5 * np.cos(np.linspace(0, math.pi, r))) ** shape
    return e


def phase_of(freq):
    """Running phase of a frequency curve (Hz per sample)."""
    return 2 * math.pi * np.cumsum(freq) / RATE


def voice(freq, formants, harmonics=24, breath=0.0, seed=0):
    """A voiced sound: harmonics of a gliding pitch shaped by moving formants.
    formants is a list of (centre curve, width, gain)."""
    ph = phase_of(freq)
    out = np.zeros_like(freq)
    for k in range(1, harmonics + 1):
        fk = freq * k
        gain = np.zeros_like(freq)
        for centre, width, g in formants:
            gain += g / (1 + ((fk - centre) / width) ** 2)
        gain *= (fk < RATE * 0.45)
        out += gain * np.sin(k * ph) / k ** 0.3
    if breath:
        rs = np.random.RandomState(seed)
        out += breath * lowpass(lowpass(rs.randn(len(freq)), 0.1), 0.1)
    return out


def lowpass(x, a):
    y = np.empty_like(x)
    acc = 0.0
    for i, v in enumerate(x):
        acc += a * (v - acc)
        y[i] = acc
    return y


def glide(n, points):
    """A curve through (fraction, value) points, smooth between them."""
    xs = np.array([p[0] for p in points]) * (n - 1)
    vs = np.array([p[1] for p in points])
    return np.interp(np.arange(n), xs, vs)


def normal(x, peak=0.7):
    return x * (peak / np.max(np.abs(x)))


def click():
    """Menu click: a short wooden blip with a quick downward chirp."""
    t = t_axis(0.075)
    n = len(t)
    f = glide(n, [(0, 1500), (0.25, 1050), (1, 900)])
    ph = phase_of(f)
    s = np.sin(ph) + 0.35 * np.sin(2 * ph) + 0.12 * np.sin(3 * ph)
    e = np.exp(-t * 55) * envelope(n, 0.002, 0.02)
    return normal(s * e, 0.6)


def yum():
    """Good item: a pleased "mm-yum", rising then settling."""
    t = t_axis(0.42)
    n = len(t)
    f = glide(n, [(0, 200), (0.3, 300), (0.55, 340), (1, 280)])
    f1 = glide(n, [(0, 280), (0.25, 300), (0.45, 650), (0.7, 500), (1, 260)])
    f2 = glide(n, [(0, 1200), (0.3, 1500), (0.5, 1100), (1, 900)])
    s = voice(f, [(f1, 120, 1.0), (f2, 200, 0.35)])
    s *= glide(n, [(0, 0.5), (0.3, 0.9), (0.55, 1.0), (1, 0.6)])
    s *= envelope(n, 0.02, 0.12)
    return normal(s, 0.7)


def ugh():
    """Bad item: a sour, sinking "ugh" with a rough throat."""
    t = t_axis(0.45)
    n = len(t)
    f = glide(n, [(0, 190), (0.3, 165), (1, 105)])
    f = f * (1 + 0.03 * np.sin(2 * math.pi * 31 * t))   # a rattle in the voice
    f1 = glide(n, [(0, 650), (0.5, 560), (1, 450)])
    f2 = glide(n, [(0, 1150), (1, 1000)])
    s = voice(f, [(f1, 140, 1.0), (f2, 180, 0.5)], breath=0.5, seed=7)
    s *= envelope(n, 0.015, 0.18)
    return normal(s, 0.7)


def warble():
    """Wobble item: a wavering, sliding tone with deep vibrato."""
    t = t_axis(0.8)
    n = len(t)
    base = glide(n, [(0, 330), (0.5, 520), (1, 390)])
    rate = glide(n, [(0, 5), (1, 11)])
    vib = np.sin(2 * math.pi * np.cumsum(rate) / RATE)
    f = base * (1 + 0.12 * vib)
    ph = phase_of(f)
    s = np.sin(ph) + 0.4 * np.sin(2 * ph + 0.5 * np.sin(ph)) + 0.15 * np.sin(3 * ph)
    s *= 0.75 + 0.25 * np.sin(2 * math.pi * 3 * t)
    s *= envelope(n, 0.02, 0.25)
    return normal(s, 0.65)


def bell(f, t, decay):
    """A soft bell: a few partials, the upper ones fading faster."""
    s = np.zeros_like(t)
    for k, (ratio, g) in enumerate(((1, 1.0), (2.0, 0.45), (3.01, 0.22), (4.2, 0.1))):
        s += g * np.sin(2 * math.pi * f * ratio * t) * np.exp(-t * decay * (1 + 0.8 * k))
    return s


def jingle():
    """High-score entry: a bright rising arpeggio that lands on a held chord."""
    total = 1.05
    t = t_axis(total)
    n = len(t)
    out = np.zeros(n)
    notes = [(0.00, 523.25), (0.11, 659.25), (0.22, 783.99), (0.33, 1046.5),
             (0.50, 783.99), (0.50, 1046.5), (0.50, 1318.5)]
    for start, f in notes:
        i = int(start * RATE)
        tt = t[:n - i]
        out[i:] += bell(f, tt, 4.0) * envelope(n - i, 0.004, 0.05)
    out *= envelope(n, 0.002, 0.25)
    return normal(out, 0.7)


LOOP = RATE // 2  # half a second: every partial below makes a whole number of cycles


def hum():
    """Farewell loop: a warm hum whose every partial and tremolo fit the loop exactly,
    so the end joins the beginning without a seam."""
    n = LOOP
    t = np.arange(n) / RATE
    f0 = 220.0                     # 110 cycles per loop
    s = np.zeros(n)
    for k, g in ((1, 1.0), (2, 0.5), (3, 0.28), (4, 0.12), (5, 0.06)):
        s += g * np.sin(2 * math.pi * f0 * k * t)
    s += 0.25 * np.sin(2 * math.pi * 222.0 * t)  # a slow beat against the fundamental
    s *= 0.8 + 0.2 * np.sin(2 * math.pi * 4.0 * t)
    return normal(s, 0.6)


def to_wav(samples):
    pcm = np.clip(np.rint(samples * 32767), -32768, 32767).astype('<i2').tobytes()
    head = b'RIFF' + struct.pack('<I', 36 + len(pcm)) + b'WAVE'
    fmt = b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, RATE, RATE * 2, 2, 16)
    return head + fmt + b'data' + struct.pack('<I', len(pcm)) + pcm


ALL = {
    'sound/mm2.wav': click,
    'sound/mmm.wav': yum,
    'sound/ueh.wav': ugh,
    'sound/groovey.wav': warble,
    'sound/hs.wav': jingle,
    'sound/mm.wav': hum,
}
