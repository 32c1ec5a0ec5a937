#!/bin/sh
# Gives the game directory a MIDI patch set from Debian's freepats, where Allegro's
# software synthesizer finds it with no setup: default.cfg beside the game and the two
# patch folders it names, linked in.
set -e
dir=$1
src=/usr/share/midi/freepats
cfg=/etc/timidity/freepats.cfg
mkdir -p "$dir/patches"
if [ -f "$cfg" ] && [ -d "$src" ]; then
  grep -v '^dir ' "$cfg" > "$dir/patches/default.cfg"
  for p in Tone_000 Drum_000; do
    ln -sfn "$src/$p" "$dir/patches/$p"
  done
else
  echo "note: freepats is not installed; the game will play without music" >&2
fi
