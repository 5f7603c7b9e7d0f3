#!/usr/bin/env bash
# The core and the command line alone, as on a machine without Qt: builds
# with ZOR_BUILD_GUI=OFF and runs the tests that remain.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-nogui"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_GUI=OFF \
  -DZOR_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-Werror" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
