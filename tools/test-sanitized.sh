#!/usr/bin/env bash
# The whole test suite, windows included, in a Debug build (assertions on)
# with AddressSanitizer and UBSan, and with the stricter warnings as errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-asan"
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOR_ASAN=ON \
  -DZOR_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-Werror -Wshadow -Wold-style-cast" >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
