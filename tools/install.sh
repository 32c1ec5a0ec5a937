#!/bin/sh
# Installs the Debian packages that are missing: "play" for building and playing, "package" for
# building the Debian package, "test" for the tests too.
set -e

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The fuzzing runtime goes with the release's own clang (clang-14 on Debian 12, a later one on a
# later release): libclang-rt-N-dev for the clang-N that the clang package depends on, as
# installed, else as apt knows it. Nothing when neither knows (apt has no lists yet).
clang_runtime() {
  n=
  ! installed clang || n=$(dpkg-query -W -f='${Depends}' clang 2>/dev/null |
      sed -n 's/^\(.*[ ,]\)\{0,1\}clang-\([0-9][0-9]*\)\([ ,].*\)\{0,1\}$/\2/p')
  [ -n "$n" ] || n=$(apt-cache depends clang 2>/dev/null |
                     sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | sed -n 1p)
  [ -z "$n" ] || echo "libclang-rt-$n-dev"
}

play="g++ cmake make pkg-config liballegro4-dev libx11-dev libxrandr-dev libxext-dev libenet-dev freepats"
test="$play libgtest-dev libbenchmark-dev xvfb xserver-xorg-core xserver-xorg-video-dummy
      x11-xserver-utils xdotool libxtst6 libxdamage1 libxres1 alsa-utils sox timidity
      python3-pil python3-numpy python3-mido clang gdb desktop-file-utils appstream
      man-db groff-base dpkg-dev lintian python3-debian openbox xfwm4 icewm fluxbox mutter
      kwin-x11 dbus-daemon weston xwayland"
package="$play dpkg-dev"
runtime=
case "$1" in
  play) want=$play ;;
  test) runtime=$(clang_runtime); want="$test $runtime" ;;
  package) want=$package ;;
  *) echo "usage: $0 play|package|test" >&2; exit 2 ;;
esac
missing=
for p in $want; do
  installed "$p" || missing="$missing $p"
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
$sudo apt-get update -qq
# With the lists fresh, apt knows the clang of this release.
if [ "$1" = test ] && [ -z "$runtime" ]; then
  runtime=$(clang_runtime)
  if [ -z "$runtime" ]; then
    echo "note: apt names no clang-N for clang; the fuzzing runtime (libclang-rt-N-dev) is left out" >&2
  elif ! installed "$runtime"; then
    missing="$missing $runtime"
  fi
fi
echo "installing:$missing"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
