#!/usr/bin/env bash
# The tests of the readers, the data layer and the worker pool under
# ThreadSanitizer (the code that runs on several threads at once), built
# without Qt to stay quick; any report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
jobs="${JOBS:-$(nproc)}"
# (line tables alone: the reports name the lines, the build stays small)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-g1" \
  -DZOR_TSAN=ON -DZOR_BUILD_GUI=OFF -DZOR_BUILD_BENCH=OFF >/dev/null
mapfile -t targets < <(ninja -C "$build" -t targets all |
  sed -n 's/^\(test_\(parallel\|exchange\|data\)_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
cmake --build "$build" -j"$jobs" --target zor-cli "${targets[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
cd "$build"
failed=0
for t in "${targets[@]}"; do
  binary=$(find tests -type f -name "$t" -perm -u+x | head -1)
  printf '%s\n' "$binary"
done | xargs -P "$jobs" -I{} sh -c '{} --gtest_brief=1 >{}.tsan.log 2>&1 || { echo "FAILED: {}"; cat {}.tsan.log; exit 1; }' || failed=1
[ "$failed" = 0 ] && echo "threads: ${#targets[@]} test programs clean under ThreadSanitizer"
exit "$failed"
