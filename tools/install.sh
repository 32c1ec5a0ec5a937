#!/bin/sh
# Installs the Debian packages that are missing: "play" for building and playing, "test" for the tests too.
set -e
play="g++ cmake make pkg-config liballegro4-dev freepats"
test="$play libgtest-dev libbenchmark-dev xvfb xdotool x11-apps imagemagick alsa-utils sox timidity
      python3-pil python3-numpy python3-mido python3-xlib clang libclang-rt-14-dev gdb"
case "$1" in
  play) want=$play ;;
  test) want=$test ;;
  *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac
missing=
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo=
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
