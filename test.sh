#!/bin/sh
# Installs what is missing, builds everything and runs every test (display tests under Xvfb).
set -e
cd "$(dirname "$0")"
./tools/install.sh test
cmake -S . -B build -DWORM_TESTS=ON -DWORM_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
