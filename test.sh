#!/bin/sh
# Installs what is missing, builds everything and runs every test (display tests under Xvfb).
# Then the same again in build-asan/ with AddressSanitizer and UBSan, which stop at the first error.
set -e
cd "$(dirname "$0")"
./tools/install.sh test
cmake -S . -B build -DBUILD_TESTING=ON -DWORM_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")
cmake -S . -B build-asan -DBUILD_TESTING=ON -DWORM_BENCH=OFF -DWORM_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
ctest --output-on-failure -j"$(nproc)"
