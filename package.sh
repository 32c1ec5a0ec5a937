#!/bin/sh
# Installs what is missing, builds the Debian package of the game in its own build folder
# (build/package, with Debian's hardening flags and warnings that do not stop the build) and
# prints the path of build/worm-arcade_<version>_<arch>.deb as its last line.
set -e
# The folders of the package's tree are made by mkdir under the builder's umask, which CMake's
# own default folder modes do not get past (077 gave folders of 0700): the usual one, so that
# the package is the same file under any.
umask 022
cd "$(dirname "$0")"
./tools/install.sh package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build/package -DBUILD_TESTING=OFF -DWORM_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -fno-ident" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build/package -j"$(nproc)"
rm -f build/package/*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/*.deb)
mv "$deb" build/
echo "$PWD/build/$(basename "$deb")"
