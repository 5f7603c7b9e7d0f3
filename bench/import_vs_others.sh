#!/usr/bin/env bash
# Imports one 100,000-row xlsx with zor and, in the same run, reads it with
# SheetJS, exceljs (streaming reader), openpyxl (read-only) and liborcus.
# Targets: at least 10 times faster than the fastest of SheetJS, exceljs and
# openpyxl, at least 3 times faster than liborcus, peak memory under 150 MB.
# The other readers are installed for this run only: the npm packages into a
# temporary folder, liborcus-bin from Debian when it is missing.
#   BUILD_DIR=build-bench bench/import_vs_others.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
runs="${RUNS:-3}"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" import_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/students-100k.xlsx"
"$build/bench/import_bench" --make "$file"
"$build/bench/import_bench" --import "$file"

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if ! command -v orcus-xlsx >/dev/null; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends liborcus-bin >/dev/null
fi
if ! /usr/bin/python3 -c "import openpyxl" 2>/dev/null; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends python3-openpyxl >/dev/null
fi
(cd "$work" && npm init -y >/dev/null && npm install --no-audit --no-fund --silent xlsx exceljs >/dev/null)

cat >"$work/sheetjs.js" <<'JS'
const XLSX = require(process.argv[3] + "/node_modules/xlsx");
const t0 = process.hrtime.bigint();
const wb = XLSX.readFile(process.argv[2], { dense: true });
const rows = XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]], { header: 1 });
console.log(rows.length, Number(process.hrtime.bigint() - t0) / 1e9);
JS
cat >"$work/exceljs.js" <<'JS'
const ExcelJS = require(process.argv[3] + "/node_modules/exceljs");
(async () => {
  const t0 = process.hrtime.bigint();
  const reader = new ExcelJS.stream.xlsx.WorkbookReader(process.argv[2],
    { sharedStrings: "cache", styles: "cache", worksheets: "emit" });
  let n = 0;
  for await (const ws of reader) for await (const row of ws) { n++; }
  console.log(n, Number(process.hrtime.bigint() - t0) / 1e9);
})();
JS
cat >"$work/openpyxl_read.py" <<'PY'
import sys, time, openpyxl
t0 = time.perf_counter()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)
n = sum(1 for _ in wb.active.iter_rows(values_only=True))
print(n, time.perf_counter() - t0)
PY

# Best of $runs: wall seconds of the whole process (ours, liborcus) or the
# reader's own time around the read (the scripted readers, without their start-up).
best() { sort -g | head -1; }
# orcus-xlsx ends with status 1 even after a complete load, so the status is not looked at.
wall() { /usr/bin/time -f "%e %M" "$@" >/dev/null 2>"$work/time.txt" || true; tail -1 "$work/time.txt"; }

zor_s=(); zor_mb=()
for _ in $(seq "$runs"); do
  read -r s kb < <(wall "$build/bench/import_bench" --import "$file")
  zor_s+=("$s"); zor_mb+=("$(awk -v k="$kb" 'BEGIN{printf "%.1f", k/1024}')")
done
zor=$(printf '%s\n' "${zor_s[@]}" | best)
zor_peak=$(printf '%s\n' "${zor_mb[@]}" | sort -g | tail -1)

own_time() { for _ in $(seq "$runs"); do "$@" | awk '{print $2}'; done | best; }
sheetjs=$(own_time node "$work/sheetjs.js" "$file" "$work")
exceljs=$(own_time node "$work/exceljs.js" "$file" "$work")
openpyxl=$(own_time /usr/bin/python3 "$work/openpyxl_read.py" "$file")
orcus=$(for _ in $(seq "$runs"); do wall orcus-xlsx -f none "$file" | awk '{print $1}'; done | best)

fastest=$(printf '%s\n' "$sheetjs" "$exceljs" "$openpyxl" | best)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.1f", a/b}'; }
printf '%-22s %8s\n' reader seconds
printf '%-22s %8.3f  (peak %s MB)\n' "zor (whole process)" "$zor" "$zor_peak"
printf '%-22s %8.3f  %sx zor\n' "SheetJS" "$sheetjs" "$(ratio "$sheetjs" "$zor")"
printf '%-22s %8.3f  %sx zor\n' "exceljs streaming" "$exceljs" "$(ratio "$exceljs" "$zor")"
printf '%-22s %8.3f  %sx zor\n' "openpyxl read-only" "$openpyxl" "$(ratio "$openpyxl" "$zor")"
printf '%-22s %8.3f  %sx zor\n' "liborcus (orcus-xlsx)" "$orcus" "$(ratio "$orcus" "$zor")"

ok=1
awk -v f="$fastest" -v z="$zor" 'BEGIN{exit !(f >= 10*z)}' || { echo "MISSED: less than 10x faster than $fastest s"; ok=0; }
awk -v o="$orcus" -v z="$zor" 'BEGIN{exit !(o >= 3*z)}' || { echo "MISSED: less than 3x faster than liborcus"; ok=0; }
awk -v m="$zor_peak" 'BEGIN{exit !(m < 150)}' || { echo "MISSED: peak memory $zor_peak MB"; ok=0; }
[ "$ok" = 1 ] && echo "targets met"
[ "$ok" = 1 ]
