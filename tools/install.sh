#!/bin/sh
# Installs the Debian packages that are missing: "play" for building and playing, "package" for
# building the Debian package, "test" for the tests too.
set -e
play="g++ cmake make pkg-config liballegro4-dev libx11-dev libxrandr-dev libxext-dev freepats"
test="$play libgtest-dev libbenchmark-dev xvfb xserver-xorg-core xserver-xorg-video-dummy
      x11-xserver-utils xdotool libxtst6 libxdamage1 libxres1 alsa-utils sox timidity
      python3-pil python3-numpy python3-mido clang libclang-rt-14-dev gdb desktop-file-utils appstream man-db
      groff-base dpkg-dev lintian python3-debian openbox xfwm4 icewm fluxbox mutter
      kwin-x11 dbus-daemon weston xwayland"
package="$play dpkg-dev"
case "$1" in
  play) want=$play ;;
  test) want=$test ;;
  package) want=$package ;;
  *) echo "usage: $0 play|package|test" >&2; exit 2 ;;
esac
missing=
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "missing Debian packages:$missing; as root, run: apt-get install$missing" >&2
    exit 1
  fi
  sudo=sudo
fi
echo "installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
