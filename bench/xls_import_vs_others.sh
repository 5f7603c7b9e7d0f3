#!/usr/bin/env bash
# Imports one 65,000-row .xls (written by xlwt, BIFF8 with shared strings and
# date-styled birth days) with zor and, in the same run, the same rows as
# .xlsx with zor and the .xls with xlrd (Debian's python3-xlrd).
# Targets: per row at least as fast as zor's .xlsx import, at least 10 times
# faster than xlrd, peak memory below twice the file's size plus 60 MB.
#   BUILD_DIR=build bench/xls_import_vs_others.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
runs="${RUNS:-5}"
rows="${ROWS:-65000}"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" import_bench >/dev/null
bench="$build/bench/import_bench"

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
for module in xlrd xlwt openpyxl; do
  if ! /usr/bin/python3 -c "import $module" 2>/dev/null; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "python3-$module" >/dev/null
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
xls="$work/students.xls" xlsx="$work/students.xlsx"
/usr/bin/python3 "$root/bench/make_students_workbooks.py" "$rows" "$xls" "$xlsx"

cat >"$work/xlrd_read.py" <<'PY'
import sys, time, xlrd
t0 = time.perf_counter()
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
n = sum(1 for r in range(sheet.nrows) if sheet.row_values(r))
print(n, time.perf_counter() - t0)
PY

# Best of $runs of the import itself (import_bench's own clock), and the
# largest peak memory of the process seen.
zor() {
  local best="" peak=0 line s mb
  for _ in $(seq "$runs"); do
    line="$("$bench" --import "$1")"
    s=$(awk '{print $4}' <<<"$line"); mb=$(awk '{print $6}' <<<"$line")
    best=$(printf '%s\n' $best "$s" | sort -g | head -1)
    peak=$(printf '%s\n' "$peak" "$mb" | sort -g | tail -1)
  done
  echo "$best $peak"
}
read -r xls_s xls_mb < <(zor "$xls")
read -r xlsx_s xlsx_mb < <(zor "$xlsx")
xlrd_s=$(for _ in $(seq "$runs"); do /usr/bin/python3 "$work/xlrd_read.py" "$xls" | awk '{print $2}'; done | sort -g | head -1)
size_mb=$(awk -v b="$(stat -c %s "$xls")" 'BEGIN{printf "%.1f", b/1048576}')
limit_mb=$(awk -v s="$size_mb" 'BEGIN{printf "%.1f", 2*s+60}')

us() { awk -v s="$1" -v n="$rows" 'BEGIN{printf "%.2f", s*1e6/n}'; }
printf '%-24s %8s %10s %8s\n' reader seconds "µs/row" "peak MB"
printf '%-24s %8.3f %10s %8s\n' "zor .xls ($size_mb MB)" "$xls_s" "$(us "$xls_s")" "$xls_mb"
printf '%-24s %8.3f %10s %8s\n' "zor .xlsx, same rows" "$xlsx_s" "$(us "$xlsx_s")" "$xlsx_mb"
printf '%-24s %8.3f %10s   (%sx zor .xls)\n' "xlrd 1.2 .xls" "$xlrd_s" "$(us "$xlrd_s")" \
  "$(awk -v a="$xlrd_s" -v b="$xls_s" 'BEGIN{printf "%.1f", a/b}')"

ok=1
awk -v a="$xls_s" -v b="$xlsx_s" 'BEGIN{exit !(a <= b)}' || { echo "MISSED: slower per row than the .xlsx import"; ok=0; }
awk -v x="$xlrd_s" -v z="$xls_s" 'BEGIN{exit !(x >= 10*z)}' || { echo "MISSED: less than 10x faster than xlrd"; ok=0; }
awk -v m="$xls_mb" -v l="$limit_mb" 'BEGIN{exit !(m < l)}' || { echo "MISSED: peak memory $xls_mb MB, limit $limit_mb MB"; ok=0; }
[ "$ok" = 1 ] && echo "targets met"
[ "$ok" = 1 ]
