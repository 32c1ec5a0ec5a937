#!/bin/sh
# Checks a desktop file of the game with the tool that software centres and Debian use,
# and fails on anything but silence from it.
#   check.sh desktop FILE.desktop | metainfo FILE.metainfo.xml | man PAGE.6.gz
#   check.sh installed cmake_install.cmake   (installs those rules into a fresh prefix first)
set -u
kind=$1 file=$2
out=$(mktemp) || exit 1
tmp=
trap 'rm -f "$out"; [ -z "$tmp" ] || rm -rf "$tmp"' EXIT

# Runs a command; its output, whatever the status, counts as a fault.
quiet() {
  "$@" >"$out" 2>&1
  status=$?
  if [ -s "$out" ] || [ $status -ne 0 ]; then
    echo "FAIL: $* (status $status):"; cat "$out"
    return 1
  fi
}

# AppStream's validator: errors, warnings and pedantic notes fail; the one note that stays is
# that .invalid, the domain of the game's id, is no known top-level domain.
appstream() {
  "$@" >"$out" 2>&1
  status=$?
  bad=$(grep -E '^ *[EWPI]: ' "$out" | grep -v 'I: invalid\.wormteam\.worm_arcade:[0-9]*: cid-maybe-not-rdns ')
  if [ $status -ne 0 ] || [ -n "$bad" ]; then
    echo "FAIL: $* (status $status):"; cat "$out"
    return 1
  fi
}

# Width and height of a PNG file, from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

case $kind in
  desktop) quiet desktop-file-validate "$file" ;;
  metainfo) appstream appstreamcli validate --no-net --pedantic "$file" ;;
  man)
    # The check that Debian's lintian makes on a manual page (the page itself goes to stdout,
    # the warnings to stderr), then groff's own with every warning on.
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>"$out" >/dev/null
    status=$?
    if [ -s "$out" ] || [ $status -ne 0 ]; then
      echo "FAIL: man --warnings $file (status $status):"; cat "$out"; exit 1
    fi
    gzip -dc "$file" >"$out.page" && quiet groff -man -t -ww -z "$out.page"
    status=$?; rm -f "$out.page"; exit $status ;;
  installed)
    tmp=$(mktemp -d) || exit 1
    "${CMAKE:-cmake}" -DCMAKE_INSTALL_PREFIX="$tmp" -P "$file" >"$out" 2>&1 || { cat "$out"; exit 1; }
    fail=0
    desktop=$tmp/share/applications/worm-arcade.desktop
    quiet desktop-file-validate "$desktop" || fail=1
    # The metadata names the desktop entry, which must be there.
    appstream appstreamcli validate-tree --no-net --pedantic "$tmp" || fail=1
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    for n in 16 24 32 48 64 128 256; do
      png=$tmp/share/icons/hicolor/${n}x$n/apps/$icon.png
      if [ ! -f "$png" ]; then
        echo "FAIL: no $n pixel icon for Icon=$icon"; fail=1
      elif [ "$(png_size "$png")" != "${n}x$n" ]; then
        echo "FAIL: the $n pixel icon is $(png_size "$png")"; fail=1
      fi
    done
    [ -f "$tmp/share/man/man6/worm-arcade.6.gz" ] || { echo "FAIL: no worm-arcade(6)"; fail=1; }
    find "$tmp" -type f | sed "s|^$tmp/||" | sort
    exit $fail ;;
  *) echo "usage: $0 desktop|metainfo|man|installed FILE" >&2; exit 2 ;;
esac
