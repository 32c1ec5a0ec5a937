#!/bin/sh
# Gives the game directory a MIDI patch set from Debian's freepats, where Allegro's
# software synthesizer finds it with no setup: default.cfg beside the game and the two
# patch folders it names, linked in.
#
# patches/ and what is in it are this script's own: whatever stands in the place of one of
# them (a link above all) is replaced, never followed, so nothing is written outside the
# folder. What is already as it should be is left alone.
set -e
dir=$1
src=/usr/share/midi/freepats
cfg=/etc/timidity/freepats.cfg
p=$dir/patches
tmp=
trap '[ -z "$tmp" ] || rm -f "$tmp"' EXIT

if [ -L "$p" ] || { [ -e "$p" ] && [ ! -d "$p" ]; }; then
  rm -f "$p"
fi
mkdir -p "$p"
if [ -f "$cfg" ] && [ -d "$src" ]; then
  # Only a plain file is read to see whether it is as it should be: cmp would wait for ever on
  # a pipe, and a device may never end. Anything else there is replaced.
  if [ -L "$p/default.cfg" ] || [ ! -f "$p/default.cfg" ] ||
     ! grep -v '^dir ' "$cfg" | cmp -s - "$p/default.cfg"; then
    tmp=$(mktemp "$p/default.cfg.new-XXXXXX")
    grep -v '^dir ' "$cfg" > "$tmp"
    chmod "$(printf %o $((0666 & ~0$(umask))))" "$tmp"
    [ ! -d "$p/default.cfg" ] || [ -L "$p/default.cfg" ] || rm -rf "$p/default.cfg"
    mv -fT "$tmp" "$p/default.cfg"
    tmp=
  fi
  for f in Tone_000 Drum_000; do
    if [ ! -L "$p/$f" ] || [ "$(readlink "$p/$f")" != "$src/$f" ]; then
      [ ! -d "$p/$f" ] || [ -L "$p/$f" ] || rm -rf "$p/$f"
      ln -sfn "$src/$f" "$p/$f"
    fi
  done
else
  echo "note: freepats is not installed; the game will play without music" >&2
fi
