#!/usr/bin/python3
# Reads the game's tunes: every instrument they use exists in the free patch set (a
# missing patch plays silence), drums are on channel 10, every note ends before the tune
# does (a loop must not leave notes hanging), and each part actually plays.
# Usage: tunes_test.py DATA_DIR
import os
import sys

import mido

CFG = '/etc/timidity/freepats.cfg'


def patches():
    if not os.path.exists(CFG):
        sys.exit(f'FAIL {CFG} is missing: install freepats (tools/install.sh test)')
    tones, drums, section = set(), set(), None
    with open(CFG) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith('#'):
                continue
            if words[0] in ('bank', 'drumset'):
                section = words[0]
            elif words[0].isdigit() and section:
                (tones if section == 'bank' else drums).add(int(words[0]))
    return tones, drums


def check(path, tones, drums, min_s, max_s):
    bad = []
    mid = mido.MidiFile(path)
    length = mid.length
    if not min_s <= length <= max_s:
        bad.append(f'lasts {length:.1f} s, wanted {min_s}..{max_s}')
    program = {}
    sounding = {}
    notes = {}
    t = 0.0
    for msg in mid:
        t += msg.time
        if msg.type == 'program_change':
            program[msg.channel] = msg.program
        elif msg.type == 'note_on' and msg.velocity > 0:
            notes[msg.channel] = notes.get(msg.channel, 0) + 1
            if msg.channel == 9:
                if msg.note not in drums:
                    bad.append(f'drum {msg.note} at {t:.1f} s has no patch')
            else:
                p = program.get(msg.channel, 0)
                if p not in tones:
                    bad.append(f'channel {msg.channel + 1} plays program {p}, which has no patch')
            sounding[(msg.channel, msg.note)] = sounding.get((msg.channel, msg.note), 0) + 1
        elif msg.type in ('note_off', 'note_on'):
            key = (msg.channel, msg.note)
            if sounding.get(key, 0) > 0:
                sounding[key] -= 1
            else:
                bad.append(f'note {msg.note} on channel {msg.channel + 1} released twice at {t:.1f} s')
    left = [k for k, v in sounding.items() if v]
    if left:
        bad.append(f'notes still sounding at the end: {left[:5]}')
    return bad, notes, length


tones, drums = patches()
data = sys.argv[1]
failures = []
bgm_bad, bgm_notes, bgm_len = check(os.path.join(data, 'sound', 'bgm.mid'), tones, drums, 60, 240)
failures += ['bgm.mid: ' + b for b in bgm_bad]
if bgm_notes.get(9, 0) < 100:
    failures.append('bgm.mid: hardly any drums on channel 10')
if len([c for c in bgm_notes if c != 9]) < 3:
    failures.append('bgm.mid: wants melody, chords and bass')
fan_bad, fan_notes, fan_len = check(os.path.join(data, 'sound', 'fanfar.mid'), tones, drums, 5, 8)
failures += ['fanfar.mid: ' + b for b in fan_bad]
if sum(fan_notes.values()) < 10:
    failures.append('fanfar.mid: too few notes for a fanfare')
for f in failures[:40]:
    print('FAIL', f)
print(f'bgm.mid {bgm_len:.1f} s, fanfar.mid {fan_len:.1f} s')
sys.exit(1 if failures else 0)
