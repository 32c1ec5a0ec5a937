#!/bin/sh
# Installs what is missing, builds the game directory and starts worm in it.
set -e
cd "$(dirname "$0")"
./tools/install.sh play
cmake -S . -B build -DBUILD_TESTING=OFF -DWORM_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
cd build/game
exec ./worm
