#!/usr/bin/env bash
# Every row of the million-students table at 10,000, 100,000 and 1,000,000
# rows, each beside its yardstick in the same run: wall seconds, CPU seconds
# and peak memory of whole processes (GNU time), best of $RUNS.
#   import          zor-cli import F.xlsx > /dev/null          (constant memory)
#   check           zor-cli check F.xlsx  | the import alone   (memory: 2.5x text + 64 MB)
#   load            zor-cli load F.xlsx   | sqlite_insert.c    (at most 3x)
#   dump            zor-cli dump > /dev/null; zor-cli dump F.xlsx; the window's 查询全部
#                   (window_list_all, when the windows are built) (memory: 2.5x text + 64 MB)
#   export          zor-cli export --from F.tsv | xlsxwriter_alone.c (memory of the writer + a little)
#   csv             csv_reader_bench, UTF-8 and GB18030        (at most 2x the C parser, 100,000 rows)
#   xlsx vs orcus   zor-cli import | orcus-xlsx, 1,000,000 rows (CPU 0.5x, wall 0.1x)
#   window          window_bench --commands F.xlsx (painting kept, progress, memory)
# and for each the 1,000,000-row time over the 100,000-row one (at most 11).
#   BUILD_DIR=build SIZES="10000 100000" RUNS=3 bench/million.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${BUILD_DIR:-$root/build}" && pwd)"  # absolute: some rows run from the data source folder
runs="${RUNS:-1}"
sizes="${SIZES:-10000 100000 1000000}"
today=2026-01-01

ninja -C "$build" zor-cli import_bench csv_reader_bench data_source_setup sqlite_insert \
  xlsxwriter_alone >/dev/null
ninja -C "$build" window_list_all >/dev/null 2>&1 || true  # only where the windows are built
cli="$build/src/zor-cli"
work="${WORK_DIR:-$(mktemp -d)}"; mkdir -p "$work"
[ -n "${WORK_DIR:-}" ] || trap 'rm -rf "$work"' EXIT
if ! command -v orcus-xlsx >/dev/null; then
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends liborcus-bin \
    >/dev/null || true
fi

# "wall cpu peak_mb" of the best (fastest) of $runs runs of the command.
measure() {
  local best="" line
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || true
    # (the last line: GNU time puts "Command exited with non-zero status" before it)
    line=$(tail -1 "$work/time.txt" | awk '{printf "%.3f %.3f %.1f", $1, $2 + $3, $4 / 1024}')
    if [ -z "$best" ] || awk -v a="$line" -v b="$best" 'BEGIN{split(a,x," ");split(b,y," ");exit !(x[1]<y[1])}'; then
      best=$line
    fi
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", (b > 0 ? a / b : 0)}'; }
row() { printf '%-8s %8s %9s %8s %9s | %-26s %9s %8s %7s\n' "$@"; }

declare -A wall
row work rows seconds cpu_s peak_MB peer peer_s peer_MB ratio
for n in $sizes; do
  xlsx="$work/s$n.xlsx"; tsv="$work/s$n.tsv"
  [ -f "$xlsx" ] || "$build/bench/import_bench" --make "$xlsx" "$n"
  "$cli" import "$xlsx" >"$tsv"
  text_mb=$(awk -v n="$n" -v b="$(stat -c %s "$tsv")" 'BEGIN{printf "%.1f", (b - 12 * n) / 1048576}')

  read -r iw ic im < <(measure "$cli" import "$xlsx")
  row import "$n" "$iw" "$ic" "$im" "" "" "" ""
  wall[import,$n]=$iw

  read -r cw cc cm < <(measure "$cli" check "$xlsx" --today "$today")
  target=$(awk -v t="$text_mb" 'BEGIN{printf "%.0f", 2.5 * t + 64}')
  row check "$n" "$cw" "$cc" "$cm" "import alone (mem<=${target})" "$iw" "$im" "$(ratio "$cw" "$iw")"
  wall[check,$n]=$cw

  ds="$work/ds$n"; rm -rf "$ds"; mkdir -p "$ds"
  "$build/bench/data_source_setup" "$ds"
  cp "$ds/zor.mdb" "$ds/empty.mdb"
  lbest=""
  for _ in $(seq "$runs"); do  # each run into an empty database
    cp "$ds/empty.mdb" "$ds/zor.mdb"
    read -r lw lc lm < <(cd "$ds" && ODBCINI="$ds/odbc.ini" runs=1 measure "$cli" load "$xlsx" --today "$today")
    if [ -z "$lbest" ] || awk -v a="$lw" -v b="${lbest%% *}" 'BEGIN{exit !(a<b)}'; then lbest="$lw $lc $lm"; fi
  done
  read -r lw lc lm <<<"$lbest"
  sbest=""
  for _ in $(seq "$runs"); do
    cp "$ds/empty.mdb" "$ds/raw.sqlite"
    read -r sw sc sm < <(runs=1 measure "$build/bench/sqlite_insert" "$ds/raw.sqlite" "$tsv")
    if [ -z "$sbest" ] || awk -v a="$sw" -v b="${sbest%% *}" 'BEGIN{exit !(a<b)}'; then sbest="$sw $sc $sm"; fi
  done
  read -r sw sc sm <<<"$sbest"
  row load "$n" "$lw" "$lc" "$lm" "raw sqlite3 (<=3x)" "$sw" "$sm" "$(ratio "$lw" "$sw")"
  wall[load,$n]=$lw

  read -r dw dc dm < <(cd "$ds" && ODBCINI="$ds/odbc.ini" measure "$cli" dump)
  row dump "$n" "$dw" "$dc" "$dm" "(mem<=${target})" "" "" ""
  wall[dump,$n]=$dw
  read -r bw bc bm < <(cd "$ds" && ODBCINI="$ds/odbc.ini" measure "$cli" dump "$work/dump.xlsx")
  row dump.xlsx "$n" "$bw" "$bc" "$bm" "(mem<=${target})" "" "" ""
  if [ -x "$build/bench/window_list_all" ]; then
    read -r ww wc wm < <(cd "$ds" && ODBCINI="$ds/odbc.ini" QT_QPA_PLATFORM=offscreen \
      measure "$build/bench/window_list_all")
    row list "$n" "$ww" "$wc" "$wm" "window 查询全部 (mem<=${target})" "" "" ""
    wall[list,$n]=$ww
  fi
  rm -rf "$ds"

  read -r ew ec em < <(measure "$cli" export --from "$tsv" "$work/out.xlsx")
  read -r xw xc xm < <(measure "$build/bench/xlsxwriter_alone" "$tsv" "$work/alone.xlsx")
  row export "$n" "$ew" "$ec" "$em" "libxlsxwriter alone" "$xw" "$xm" "$(ratio "$ew" "$xw")"
  wall[export,$n]=$ew

  # The window (a GUI build): the five long commands clicked once each on the
  # workbook's rows: wall, longest stretch the window could not paint, progress, memory.
  if ninja -C "$build" window_bench >/dev/null 2>&1; then
    echo "window, $n rows:"
    QT_QPA_PLATFORM=offscreen "$build/bench/window_bench" --commands "$xlsx" 2>/dev/null | sed 's/^/  /'
  fi

  if [ "$n" = 1000000 ] && command -v orcus-xlsx >/dev/null; then
    read -r ow oc om < <(measure orcus-xlsx -f none "$xlsx")
    row xlsx "$n" "$iw" "$ic" "$im" "orcus-xlsx (cpu<=0.5 wall<=0.1)" "$ow" "$om" \
      "$(ratio "$iw" "$ow")"
    echo "xlsx cpu: zor $ic s, orcus-xlsx $oc s: $(ratio "$ic" "$oc") (target <= 0.5)"
  fi

  if [ "$n" = 100000 ]; then
    for enc in utf-8 gb18030; do
      csv="$work/s$n.$enc.csv"
      python3 - "$tsv" "$csv" "$enc" <<'PY'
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
done

if [[ " $sizes " == *" 100000 "* && " $sizes " == *" 1000000 "* ]]; then
  for w in import check load dump list export; do
    [ -n "${wall[$w,100000]:-}" ] || continue
    echo "linear $w: 1,000,000 rows take $(ratio "${wall[$w,1000000]}" "${wall[$w,100000]}")x the time of 100,000 (target <= 11)"
  done
fi
