#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer and UBSan) and runs
# each for the given number of seconds, seeded from the test workbooks.
#   tools/fuzz.sh 60        # each harness for 60 seconds
# A crash leaves its input in build-fuzz/findings/<harness>/; copy it into
# tests/fixtures/workbooks/xls-regressions/ as a regression case.
set -euo pipefail
seconds="${1:?usage: tools/fuzz.sh SECONDS}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
if ! command -v clang++ >/dev/null; then
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZOR_BUILD_FUZZ=ON \
  -DZOR_BUILD_GUI=OFF -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" -j6 cfb_container_fuzz biff_records_fuzz >/dev/null

# Seeds: the .xls fixtures and field workbooks whole for the container, their
# Workbook streams (taken out with xlrd's compound file reader) for the records.
seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds/cfb" "$seeds/biff"
mapfile -t files < <(find "$root/tests/fixtures" "$root/../shared/workbooks" -iname '*.xls' 2>/dev/null)
for f in "${files[@]}"; do cp "$f" "$seeds/cfb/$(basename "$f")"; done
if /usr/bin/python3 -c 'import xlrd' 2>/dev/null; then
  /usr/bin/python3 - "$seeds/biff" "${files[@]}" <<'PY'
import os, sys
from xlrd import compdoc
out = sys.argv[1]
for path in sys.argv[2:]:
    data = open(path, 'rb').read()
    try:
        doc = compdoc.CompDoc(data, logfile=open(os.devnull, 'w'))
        stream = doc.get_named_stream('Workbook') or doc.get_named_stream('Book')
    except Exception:
        stream = data if data[:1] == b'\x09' else None  # bare BIFF2-4
    if stream:
        open(os.path.join(out, os.path.basename(path)), 'wb').write(stream)
PY
fi

status=0
for harness in cfb_container_fuzz biff_records_fuzz; do
  kind="${harness%%_*}"
  corpus="$build/corpus/$harness" findings="$build/findings/$harness"
  mkdir -p "$corpus" "$findings"
  echo "== $harness for ${seconds}s"
  "$build/tests/fuzz/$harness" "$corpus" "$seeds/$kind" -max_total_time="$seconds" \
    -max_len=262144 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$findings/" \
    -print_final_stats=1 2>"$build/$harness.log" || status=1
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov:" "$build/$harness.log" | tail -3
  if ls "$findings"/* >/dev/null 2>&1; then echo "findings in $findings"; status=1; fi
done
exit $status
