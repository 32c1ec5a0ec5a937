# The game's tunes, written note by note: the looping background music and the title
# fanfare. Only instruments that Debian's free patch set holds are used.
import io
import random

import mido

TPB = 480           # ticks per beat
BAR = 4 * TPB


class Song:
    def __init__(self, bpm):
        self.bpm = bpm
        self.tracks = {}   # channel -> list of (tick, order, message)

    def add(self, ch, tick, msg, order=1):
        self.tracks.setdefault(ch, []).append((int(tick), order, msg))

    def program(self, ch, tick, prog):
        self.add(ch, tick, mido.Message('program_change', channel=ch, program=prog), 0)

    def control(self, ch, tick, cc, value):
        self.add(ch, tick, mido.Message('control_change', channel=ch, control=cc, value=value), 0)

    def note(self, ch, tick, length, pitch, vel):
        pitch = int(pitch)
        self.add(ch, tick, mido.Message('note_on', channel=ch, note=pitch, velocity=int(vel)), 2)
        self.add(ch, tick + max(1, int(length)), mido.Message('note_off', channel=ch, note=pitch, velocity=0), 1)

    def bytes(self, end):
        mid = mido.MidiFile(type=1, ticks_per_beat=TPB)
        meta = mido.MidiTrack()
        meta.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(self.bpm), time=0))
        meta.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
        meta.append(mido.MetaMessage('end_of_track', time=end))
        mid.tracks.append(meta)
        for ch in sorted(self.tracks):
            tr = mido.MidiTrack()
            now = 0
            for tick, _, msg in sorted(self.tracks[ch], key=lambda e: (e[0], e[1], e[2].bytes())):
                tr.append(msg.copy(time=tick - now))
                now = tick
            tr.append(mido.MetaMessage('end_of_track', time=max(0, end - now)))
            mid.tracks.append(tr)
        buf = io.BytesIO()
        mid.save(file=buf)
        return buf.getvalue()


# ---------------------------------------------------------------------------------------
# Background music: 32 bars in F major at 104 beats a minute, about 74 seconds a round.

KEY = 65  # F above middle C
SCALE = [0, 2, 4, 5, 7, 9, 11]
# Chords as scale degrees (0 = I). Sections: A, B, A again with a new ending, then a bridge.
A = [0, 5, 3, 4, 0, 5, 1, 4]
B = [3, 4, 2, 5, 1, 4, 0, 0]
A2 = [0, 5, 3, 4, 0, 5, 1, 4]
C = [5, 3, 0, 4, 5, 3, 1, 4]
FORM = [('A', A), ('B', B), ('A2', A2), ('C', C)]

FLUTE, CLARINET, SAX, GUITAR = 73, 71, 65, 24
EPIANO, STRINGS, BASS = 4, 48, 33
LEADS = {'A': FLUTE, 'B': CLARINET, 'A2': SAX, 'C': GUITAR}


def degree_pitch(deg, octave=0):
    o, d = divmod(deg, 7)
    return KEY + SCALE[d] + 12 * (o + octave)


def chord_tones(root):
    return [root, root + 2, root + 4]


# Melody rhythms, one bar each: (start in eighths, length in eighths).
RHYTHMS = [
    [(0, 2), (2, 1), (3, 1), (4, 3), (7, 1)],
    [(0, 3), (3, 1), (4, 2), (6, 2)],
    [(0, 1), (1, 1), (2, 2), (4, 1), (5, 1), (6, 2)],
    [(0, 4), (4, 2), (6, 2)],
    [(0, 2), (2, 2), (4, 4)],
    [(1, 1), (2, 1), (3, 1), (4, 2), (6, 2)],
]
CADENCE = [(0, 6)]


def motif(rnd):
    """One bar of tune: a rhythm with a contour, as scale steps from its first note."""
    rhythm = RHYTHMS[rnd.randrange(len(RHYTHMS))]
    off, shape = 0, []
    direction = rnd.choice([1, -1])
    for k, (start, length) in enumerate(rhythm):
        if k:
            step = rnd.choice([1, 1, 2, 1, 2, 3]) * direction
            if rnd.random() < 0.35 or abs(off + step) > 4:
                direction = -direction
                step = -step
            off += step
        shape.append((start, length, off))
    return shape


def nearest_chord_tone(deg, root, lo=4, hi=16, avoid=None):
    cands = [d + o for d in chord_tones(root) for o in (-7, 0, 7, 14) if lo <= d + o <= hi]
    if avoid is not None and len(cands) > 1:
        cands = [d for d in cands if d != avoid] or cands
    return min(cands, key=lambda d: (abs(d - deg), d))


def realise(shape, root, prev):
    """Sets a motif on a chord: it starts on the chord note nearest the last note, and
    the notes on the strong beats are pulled to the chord."""
    anchor = nearest_chord_tone(prev, root, 5, 14)
    out = []
    last = None
    for start, length, off in shape:
        d = max(3, min(17, anchor + off))
        if start in (0, 4) and length >= 2 and d not in [c + o for c in chord_tones(root) for o in (-7, 0, 7, 14)]:
            d = nearest_chord_tone(d, root, 3, 17, avoid=last)
        out.append((start, length, d))
        last = d
    return out


def melody(rnd, chords):
    """A section's tune: motif X twice, Y twice, X twice, an answer Z and a held ending,
    so that it comes back often enough to be remembered."""
    X, Y, Z = motif(rnd), motif(rnd), motif(rnd)
    plan = [X, X, Y, Y, X, X, Z, None]
    notes, prev = [], 9
    for bar, (shape, root) in enumerate(zip(plan, chords)):
        if shape is None:
            d = nearest_chord_tone(prev, root)
            notes.append((bar, 0, 6, d))
            continue
        if bar in (1, 5):
            # The repeat ends differently: its last note steps the other way.
            shape = shape[:-1] + [(shape[-1][0], shape[-1][1], shape[-1][2] + rnd.choice([-2, 2]))]
        for start, length, d in realise(shape, root, prev):
            notes.append((bar, start, length, d))
            prev = d
    return notes


def bgm():
    rnd = random.Random(1987)
    s = Song(104)
    ch_lead, ch_keys, ch_pad, ch_bass, ch_drum = 0, 1, 2, 3, 9
    for ch, prog, vol, pan in ((ch_keys, EPIANO, 92, 50), (ch_pad, STRINGS, 70, 80), (ch_bass, BASS, 112, 64)):
        s.program(ch, 0, prog)
        s.control(ch, 0, 7, vol)
        s.control(ch, 0, 10, pan)
    s.control(ch_lead, 0, 7, 110)
    s.control(ch_lead, 0, 10, 70)
    s.control(ch_drum, 0, 7, 96)

    tunes = {'A': melody(rnd, A), 'B': melody(rnd, B), 'C': melody(rnd, C)}
    # The return of A keeps its tune and only varies the ornaments and the ending.
    a2 = []
    for bar, start, length, deg in tunes['A']:
        if bar >= 6:
            continue
        if length >= 2 and rnd.random() < 0.35:
            a2.append((bar, start, 1, deg))
            a2.append((bar, start + 1, length - 1, deg + rnd.choice([1, -1])))
        else:
            a2.append((bar, start, length, deg))
    a2 += [(6, 0, 2, 8), (6, 2, 2, 10), (6, 4, 4, 12), (7, 0, 4, 11), (7, 4, 4, 13)]
    tunes['A2'] = a2

    eighth = TPB // 2
    for si, (name, chords) in enumerate(FORM):
        base = si * 8 * BAR
        s.program(ch_lead, base, LEADS[name])
        vel = {'A': 84, 'B': 78, 'A2': 80, 'C': 82}[name]
        for bar, start, length, deg in tunes[name]:
            t = base + bar * BAR + start * eighth
            accent = 10 if start % 4 == 0 else 0
            s.note(ch_lead, t, length * eighth - 20, degree_pitch(deg, -1), vel + accent - rnd.randint(0, 8))
        for bar, root in enumerate(chords):
            t0 = base + bar * BAR
            tones = [degree_pitch(d, -1) for d in chord_tones(root)]
            # Pad: the whole chord, held through the bar.
            for p in tones:
                s.note(ch_pad, t0, BAR - 30, p, 52)
            # Electric piano: a gentle off-beat comp, varied by section.
            pattern = [(0, 3), (3, 1), (4, 2), (6, 2)] if name in ('A', 'A2') else [(1, 1), (2, 2), (5, 1), (6, 2)]
            for start, length in pattern:
                for p in tones:
                    s.note(ch_keys, t0 + start * eighth, length * eighth - 30, p + 12 if p < 60 else p, 58)
            # Bass: root on one, fifth on three, a walk up to the next chord.
            root_p = degree_pitch(root, -3)
            nxt = chords[(bar + 1) % 8]
            walk = degree_pitch(nxt, -3) - 1 if nxt != root else root_p + 7
            for beat, p in ((0, root_p), (1.5, root_p), (2, root_p + 7), (3, root_p + 12 if name == 'C' else walk)):
                s.note(ch_bass, t0 + int(beat * TPB), TPB // 2 + (TPB // 3 if beat in (0, 2) else 0) - 20, p, 92)
            # Drums.
            fill = bar == 7
            for e in range(8):
                t = t0 + e * eighth
                if name == 'C':
                    s.note(ch_drum, t, 60, 51, 60 if e % 2 else 72)  # ride
                elif name == 'B':
                    # Lighter: hats on the beats, a tambourine on two and four, and an
                    # open hat lifting every other bar.
                    if e % 2 == 0:
                        s.note(ch_drum, t, 60, 42, 62)
                    if e in (2, 6):
                        s.note(ch_drum, t, 60, 54, 46)
                    if e == 7 and bar % 2:
                        s.note(ch_drum, t, 90, 46, 58)
                elif name == 'A2' and e == 7 and bar % 2 == 0:
                    s.note(ch_drum, t, 90, 46, 56)  # open hat
                else:
                    s.note(ch_drum, t, 60, 42, 50 if e % 2 else 66)  # closed hat
            for beat in (0, 2):
                s.note(ch_drum, t0 + beat * TPB, 120, 36, 96)
            if rnd.random() < 0.4 and not fill:
                s.note(ch_drum, t0 + int(3.5 * TPB), 120, 36, 70)
            for beat in (1, 3):
                s.note(ch_drum, t0 + beat * TPB, 120, 38, 82)
            if fill:
                for k, tom in enumerate((50, 50, 47, 45)):
                    s.note(ch_drum, t0 + 3 * TPB + k * TPB // 4, 100, tom, 76 + 4 * k)
            if bar == 0:
                s.note(ch_drum, t0, 400, 49 if si else 57, 80)
    return s.bytes(len(FORM) * 8 * BAR)


# ---------------------------------------------------------------------------------------
# Fanfare: three bars of brass at 120 beats a minute, six seconds.

TRUMPET, BRASS, TIMPANI, TROMBONE = 56, 61, 47, 57


def fanfare():
    s = Song(120)
    lead, brass, low, timp, drum = 0, 1, 2, 3, 9
    for ch, prog, vol in ((lead, TRUMPET, 110), (brass, BRASS, 92), (low, TROMBONE, 96), (timp, TIMPANI, 110)):
        s.program(ch, 0, prog)
        s.control(ch, 0, 7, vol)
    s.control(drum, 0, 7, 90)
    trip = TPB // 3
    C4, E4, G4, C5, E5, G5 = 60, 64, 67, 72, 76, 79
    # Bar 1: a call of triplets up to the fifth.
    tune = [(0, trip, G4), (trip, trip, G4), (2 * trip, trip, G4), (TPB, TPB * 2 - 40, C5),
            (3 * TPB, TPB // 2, G4), (3 * TPB + TPB // 2, TPB // 2, C5),
            # Bar 2: the answer climbs.
            (BAR, trip, E5), (BAR + trip, trip, E5), (BAR + 2 * trip, trip, E5), (BAR + TPB, TPB, G5),
            (BAR + 2 * TPB, TPB // 2, E5), (BAR + 2 * TPB + TPB // 2, TPB // 2, G5), (BAR + 3 * TPB, TPB, 81),
            # Bar 3: the held top note.
            (2 * BAR, BAR - 60, 84)]
    for t, length, p in tune:
        s.note(lead, t, length - 20, p, 112)
    chords = [(0, 2 * TPB, [C4, E4, G4]), (2 * TPB, 2 * TPB, [C4, 65, 69]),
              (BAR, 2 * TPB, [C4, E4, G4]), (BAR + 2 * TPB, 2 * TPB, [62, 65, 71]),
              (2 * BAR, BAR, [C4, E4, G4, C5])]
    for t, length, notes in chords:
        for p in notes:
            s.note(brass, t, length - 40, p, 88)
    for t, length, p in ((0, 2 * TPB, 48), (2 * TPB, 2 * TPB, 53), (BAR, 2 * TPB, 48),
                         (BAR + 2 * TPB, 2 * TPB, 43), (2 * BAR, BAR, 36)):
        s.note(low, t, length - 40, p, 96)
    for t in (0, TPB, 2 * TPB, 3 * TPB, BAR, BAR + TPB, BAR + 2 * TPB, BAR + 3 * TPB):
        s.note(timp, t, TPB // 2, 36 if (t // TPB) % 2 == 0 else 43, 100)
    for k in range(16):  # a roll under the last chord
        s.note(timp, 2 * BAR + k * TPB // 4, TPB // 4, 36, 70 + 3 * k)
    s.note(drum, 0, 600, 49, 90)
    s.note(drum, 2 * BAR, 900, 57, 110)
    return s.bytes(3 * BAR + TPB // 2)


ALL = {
    'sound/bgm.mid': bgm,
    'sound/fanfar.mid': fanfare,
}
