#!/usr/bin/env bash
# Every row of the million-students table at 10,000, 100,000 and 1,000,000
# rows, each beside its yardstick in the same run: wall seconds, CPU seconds
# and peak memory of whole processes (GNU time). Each of $RUNS rounds runs
# every row at every size in turn, so a slow minute of the machine falls on
# all sizes alike; the figures are the medians of the rounds, with the
# fastest and slowest wall time beside them, and peak memory the largest seen.
#   import          zor-cli import F.xlsx > /dev/null | inflate_alone.c with zlib, one thread
#                   (at most 0.7x, and 0.6 s at 1,000,000; constant memory; ISA-L's floor beside)
#   import.merged   the same workbook with merged ranges after the rows (memory: 2.5x text + 64 MB)
#   check           zor-cli check F.xlsx  | the import alone   (memory: 2.5x text + 64 MB)
#   load            zor-cli load F.xlsx   | sqlite_insert.c    (at most 3x)
#   dump            zor-cli dump > /dev/null; zor-cli dump F.xlsx; the window's 查询全部
#                   (window_list_all, when the windows are built) (memory: 2.5x text + 64 MB)
#   export          zor-cli export --from F.tsv | xlsxwriter_alone.c (at most 0.25x, memory at most
#                   64 MB; the CPU of both beside, as the export's deflate runs on every core)
#   xlsx vs orcus   zor-cli import | orcus-xlsx, 1,000,000 rows (CPU 0.5x, wall 0.1x)
#   csv             csv_reader_bench, UTF-8 and GB18030        (at most 2x the C parser, 100,000 rows)
#   window          window_bench --commands F.xlsx, once a size (painting kept, progress, memory)
# and for each the 1,000,000-row time over the 100,000-row one (at most 11).
#   BUILD_DIR=build SIZES="10000 100000" RUNS=5 bench/million.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${BUILD_DIR:-$root/build}" && pwd)"  # absolute: some rows run from the data source folder
runs="${RUNS:-5}"
sizes="${SIZES:-10000 100000 1000000}"
today=2026-01-01

ninja -C "$build" zor-cli import_bench csv_reader_bench data_source_setup sqlite_insert \
  xlsxwriter_alone inflate_alone >/dev/null
ninja -C "$build" window_list_all window_bench >/dev/null 2>&1 || true  # only where the windows are built
cli="$build/src/zor-cli"
work="${WORK_DIR:-$(mktemp -d)}"; mkdir -p "$work"
[ -n "${WORK_DIR:-}" ] || trap 'rm -rf "$work"' EXIT
if ! command -v orcus-xlsx >/dev/null; then
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends liborcus-bin \
    >/dev/null || true
fi
orcus=; command -v orcus-xlsx >/dev/null && orcus=yes

# Samples, one "wall cpu peak_mb" line per round, by "work,size".
declare -A samples
# Runs the command once and adds its sample to samples[$1].
sample() {
  local key=$1; shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || true
  # (the last line: GNU time puts "Command exited with non-zero status" before it;
  # orcus-xlsx exits 1 after reading the whole file)
  samples[$key]+="$(tail -1 "$work/time.txt" | awk '{printf "%.3f %.3f %.1f", $1, $2 + $3, $4 / 1024}')"$'\n'
}
# "wall cpu peak_mb fastest slowest": median wall and CPU, largest peak, wall range.
summary() {
  printf '%s' "${samples[$1]:-}" | awk 'NF == 3 { w[++n] = $1; c[n] = $2; if ($3 > m) m = $3 }
    function med(a,   i, j, t) { for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j)
        if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END { if (!n) { print "0 0 0 0 0"; exit } mw = med(w); mc = med(c)
          printf "%.3f %.3f %.1f %.3f %.3f\n", mw, mc, m, w[1], w[n] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", (b > 0 ? a / b : 0)}'; }
row() { printf '%-13s %8s %8s %13s %8s %8s | %-28s %8s %8s %6s\n' "$@"; }

# Inputs, made once: the workbook, its rows as TSV, an empty data source.
declare -A text_mb
for n in $sizes; do
  xlsx="$work/s$n.xlsx"
  [ -f "$xlsx" ] || "$build/bench/import_bench" --make "$xlsx" "$n"
  # The same rows with two merged ranges after them, where workbooks keep them.
  [ -f "$work/m$n.xlsx" ] || python3 - "$xlsx" "$work/m$n.xlsx" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as zin, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as zout:
    for info in zin.infolist():
        data = zin.read(info.filename)
        if info.filename == "xl/worksheets/sheet1.xml":
            end = data.rindex(b"</sheetData>") + len(b"</sheetData>")
            data = (data[:end] + b'<mergeCells count="2"><mergeCell ref="A2:A5"/>'
                    b'<mergeCell ref="I100:J102"/></mergeCells>' + data[end:])
        zout.writestr(info, data)
PY
  "$cli" import "$xlsx" >"$work/s$n.tsv"
  text_mb[$n]=$(awk -v n="$n" -v b="$(stat -c %s "$work/s$n.tsv")" 'BEGIN{printf "%.1f", (b - 12 * n) / 1048576}')
  ds="$work/ds$n"; rm -rf "$ds"; mkdir -p "$ds"
  "$build/bench/data_source_setup" "$ds" >/dev/null
  cp "$ds/zor.mdb" "$ds/empty.mdb"
done

for r in $(seq "$runs"); do
  echo "round $r of $runs, load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  for n in $sizes; do
    xlsx="$work/s$n.xlsx"; tsv="$work/s$n.tsv"; ds="$work/ds$n"
    sample "import,$n" "$cli" import "$xlsx"
    sample "floor,$n" "$build/bench/inflate_alone" "$xlsx" zlib
    sample "floor.isal,$n" "$build/bench/inflate_alone" "$xlsx" isal
    sample "import.merged,$n" "$cli" import "$work/m$n.xlsx"
    [ "$n" != 1000000 ] || [ -z "$orcus" ] || sample "orcus,$n" orcus-xlsx -f none "$xlsx"
    sample "check,$n" "$cli" check "$xlsx" --today "$today"
    cp "$ds/empty.mdb" "$ds/zor.mdb"  # each load into an empty database
    cd "$ds"  # the data source's files are found from its folder
    ODBCINI="$ds/odbc.ini" sample "load,$n" "$cli" load "$xlsx" --today "$today"
    cd "$root"
    cp "$ds/empty.mdb" "$ds/raw.sqlite"
    sample "raw,$n" "$build/bench/sqlite_insert" "$ds/raw.sqlite" "$tsv"
    cd "$ds"
    ODBCINI="$ds/odbc.ini" sample "dump,$n" "$cli" dump
    ODBCINI="$ds/odbc.ini" sample "dump.xlsx,$n" "$cli" dump "$work/dump.xlsx"
    if [ -x "$build/bench/window_list_all" ]; then
      ODBCINI="$ds/odbc.ini" QT_QPA_PLATFORM=offscreen sample "list,$n" "$build/bench/window_list_all"
    fi
    cd "$root"
    sample "export,$n" "$cli" export --from "$tsv" "$work/out.xlsx"
    sample "alone,$n" "$build/bench/xlsxwriter_alone" "$tsv" "$work/alone.xlsx"
  done
done

echo "medians of $runs rounds; wall range fastest-slowest; peak memory the largest seen"
row work rows wall_s range cpu_s peak_MB peer peer_s peer_MB ratio
declare -A wall
for n in $sizes; do
  target=$(awk -v t="${text_mb[$n]}" 'BEGIN{printf "%.0f", 2.5 * t + 64}')
  for w in import import.merged check load dump dump.xlsx list export; do
    [ -n "${samples[$w,$n]:-}" ] || continue
    read -r sw sc sm slo shi < <(summary "$w,$n")
    wall[$w,$n]=$sw
    peer="" pw="" pm="" pr=""
    case $w in
      import) read -r pw _ pm _ _ < <(summary "floor,$n"); peer="zlib inflate alone (<=0.7x)"
        read -r iw ic _ _ _ < <(summary "floor.isal,$n")
        echo "import floor, $n rows: ISA-L inflate alone $iw s wall, $ic s cpu; import cpu $sc s";;
      import.merged) peer="(mem<=$target)";;
      check) read -r pw _ pm _ _ < <(summary "import,$n"); peer="import alone (mem<=$target)";;
      load) read -r pw _ pm _ _ < <(summary "raw,$n"); peer="raw sqlite3 (<=3x)";;
      dump|dump.xlsx) peer="(mem<=$target)";;
      list) peer="window 查询全部 (mem<=$target)";;
      export) read -r pw pc pm _ _ < <(summary "alone,$n"); peer="libxlsxwriter (<=0.25x, 64 MB)"
        echo "export cpu, $n rows: zor $sc s, libxlsxwriter alone $pc s: $(ratio "$sc" "$pc")";;
    esac
    [ -z "$pw" ] || pr=$(ratio "$sw" "$pw")
    row "$w" "$n" "$sw" "$slo-$shi" "$sc" "$sm" "$peer" "$pw" "$pm" "$pr"
  done
  if [ -n "${samples[orcus,$n]:-}" ]; then
    read -r iw ic _ _ _ < <(summary "import,$n")
    read -r ow oc om olo ohi < <(summary "orcus,$n")
    row xlsx "$n" "$iw" "" "$ic" "" "orcus-xlsx (cpu<=0.5 wall<=0.1)" "$ow" "$om" "$(ratio "$iw" "$ow")"
    # The CPU ratio round by round too: import and orcus-xlsx ran one after the other.
    per_round=$(paste -d' ' <(printf '%s' "${samples[import,$n]}") <(printf '%s' "${samples[orcus,$n]}") |
      awk 'NF == 6 { printf "%s%.2f", (NR > 1 ? " " : ""), $2 / $5 }')
    echo "xlsx cpu: zor $ic s, orcus-xlsx $oc s: $(ratio "$ic" "$oc") (target <= 0.5); each round: $per_round"
  fi
done

if [[ " $sizes " == *" 100000 "* && " $sizes " == *" 1000000 "* ]]; then
  for w in import check load dump list export; do
    [ -n "${wall[$w,100000]:-}" ] || continue
    echo "linear $w: 1,000,000 rows take $(ratio "${wall[$w,1000000]}" "${wall[$w,100000]}")x the time of 100,000 (target <= 11)"
  done
fi

for n in $sizes; do
  if [ "$n" = 100000 ]; then
    for enc in utf-8 gb18030; do
      csv="$work/s$n.$enc.csv"
      python3 - "$work/s$n.tsv" "$csv" "$enc" <<'PY'
import csv, sys
header = "系,年级,姓名,性别,身份证号,出生日期,入学年月,毕业年月,家庭住址,户口所在地,低保标志,缴费年限".split(",")
with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w", encoding=sys.argv[3], newline="") as out:
    w = csv.writer(out, lineterminator="\r\n")
    w.writerow(header)
    for line in f:
        r = line.rstrip("\n").split("\t")
        r[8] = '"' + r[8] + '"'  # quoted, with doubled quotes
        w.writerow(r)
PY
      echo "csv $enc: $("$build/bench/csv_reader_bench" "$csv" 20)  (target <= 2)"
    done
  fi
  # The window (a GUI build): the long commands clicked once each on the
  # workbook's rows: wall, longest stretch the window could not paint, progress, memory.
  if [ -x "$build/bench/window_bench" ]; then
    echo "window, $n rows:"
    QT_QPA_PLATFORM=offscreen "$build/bench/window_bench" --commands "$work/s$n.xlsx" 2>/dev/null | sed 's/^/  /'
  fi
done
