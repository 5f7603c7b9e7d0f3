#!/usr/bin/env bash
# zor on a throwaway PostgreSQL server against psql in the same run, and the
# same commands on the embedded store, ROWS (100,000) students:
#   - zor-cli load (import, "数据校验", "保存") against psql \copy "表1" FROM
#     the same rows (target: at most 1.3 times);
#   - zor-cli dump ("查询全部": the d_1 fetch, written out) against
#     psql \copy (SELECT ... ORDER BY ...) TO a file (target: at most 1.3 times);
#     the server's dump must be byte for byte the embedded store's; the window's
#     "查询全部" beside it (window_list_all, where the windows are built);
#   - ten zor-cli load processes of a tenth of the rows each at once: all stored, none failing;
#   - the server's load with its journal against the load with the journal's
#     triggers disabled (target: at most 1.3 times).
# The server listens only on a socket in a temporary folder and is stopped at
# the end; as root it runs as the postgres system user. Medians of RUNS (3)
# interleaved rounds; wall time, and the CPU time of the client process.
#   BUILD_DIR=build ROWS=100000 bench/server_store.sh [FORMAT]   (FORMAT: xlsx (default) or csv)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${BUILD_DIR:-$root/build}" && pwd)"
runs="${RUNS:-3}"
rows="${ROWS:-100000}"
grouped() { sed -E ':a; s/^([0-9]+)([0-9]{3})/\1,\2/; ta' <<<"$1"; }
label=$(grouped "$rows")
part_label=$(grouped $((rows / 10)))
format="${1:-xlsx}"
ninja -C "$build" zor-cli >/dev/null
ninja -C "$build" window_list_all >/dev/null 2>&1 || true  # only where the windows are built
window="$build/bench/window_list_all"
cli="$build/src/zor-cli"
bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"

work="$(mktemp -d)"
chmod 755 "$work"
as_server() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
[ "$(id -u)" -ne 0 ] || chown postgres "$work"
stop() {
  as_server "$bin/pg_ctl" -D "$work/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop EXIT
as_server "$bin/initdb" -D "$work/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 -N >/dev/null
as_server "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
  -o "-c listen_addresses='' -k $work -p 5432" start >/dev/null
psql() { "$bin/psql" -X -q -h "$work" -p 5432 "$@"; }
psql -U postgres -d postgres -c "CREATE ROLE zor LOGIN" -c "CREATE DATABASE zor OWNER zor"

# The students: valid identity numbers, text as the staff types it.
python3 - "$work" "$rows" <<'PY'
import sys
work = sys.argv[1]
total = int(sys.argv[2])
W = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
depts = ["计算机科学与技术系", "数学系", "物理系", "外国语学院", "会计系"]
names = ["张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"]
given = ["伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "欧阳明月"]
rows = []
seen = set()
i = 0
while len(rows) < total:
    y, m, d = 1995 + i % 10, 1 + i // 10 % 12, 1 + i // 120 % 28
    body = "410105%04d%02d%02d%03d" % (y, m, d, i // 3360 % 1000)
    i += 1
    if body in seen:
        continue
    seen.add(body)
    s = sum(int(c) * w for c, w in zip(body, W))
    idn = body + "10X98765432"[s % 11]
    sex = "1" if int(idn[16]) % 2 else "2"
    n = len(rows)
    rows.append([depts[n % 5], str(2015 + n % 8), names[n % 10] + given[n % 10] + str(n % 97), sex,
                 idn, "%04d-%02d-%02d" % (y, m, d), "%d09" % (2015 + n % 8), "%d07" % (2019 + n % 8),
                 "河南省郑州市金水区文化路%d号%d栋%d单元" % (n % 500, n % 30, n % 6),
                 str(n % 2), str(n % 3 % 2), str(1 + n % 6)])
with open(work + "/rows.tsv", "w", encoding="utf-8") as f:
    for r in rows:
        f.write("\t".join(r) + "\n")
part = total // 10
for k in range(10):
    with open(work + "/part%d.tsv" % k, "w", encoding="utf-8") as f:
        for r in rows[k * part:(k + 1) * part]:
            f.write("\t".join(r) + "\n")
PY
header=$'系\t年级\t姓名\t性别\t身份证号\t出生日期\t入学年月\t毕业年月\t家庭住址\t户口所在地\t低保标志\t缴费年限'
to_input() {  # TSV rows -> the input file of zor-cli load
  if [ "$format" = csv ]; then
    { echo "$header" | tr '\t' ','; tr '\t' ',' <"$1"; } >"$2"
  else
    "$cli" export --from "$1" "$2"
  fi
}
to_input "$work/rows.tsv" "$work/students.$format"
for k in $(seq 0 9); do to_input "$work/part$k.tsv" "$work/part$k.$format"; done

now() { date +%s.%N; }
ms() { awk -v s="$1" 'BEGIN { printf "%d ms", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
order='"系" ASC NULLS FIRST, "年级" ASC NULLS FIRST, "姓名" ASC NULLS FIRST, "身份证号" ASC NULLS FIRST'

# One desk's folder and data source, for the server or the embedded store.
desk() {
  mkdir -p "$work/$1"
  cd "$work/$1"
  export ODBCINI="$work/$1/odbc.ini"
}
emptied() {
  if [ "$1" = server ]; then psql -U zor -d zor -c 'TRUNCATE "表1"'; else sqlite3 zor.mdb 'DELETE FROM "表1"'; fi
}
count() {
  if [ "$1" = server ]; then psql -U zor -d zor -At -c 'SELECT count(*) FROM "表1"'
  else sqlite3 zor.mdb 'SELECT count(*) FROM "表1"'; fi
}

# Runs a command, adding its wall and CPU (user + system) seconds to the
# arrays named by $1 and $2.
timed() {
  local -n walls=$1 cpus=$2
  shift 2
  /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$@"
  read -r w u s <"$work/time.txt"
  walls+=("$w")
  cpus+=("$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')")
}
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
med() { local -n values=$1; printf '%s
' "${values[@]}" | median; }

measure() {  # store
  local store=$1 load=() loadcpu=() dump=() dumpcpu=() copyin=() copyincpu=() copyout=() copyoutcpu=()
  local win=() wincpu=()
  for _ in $(seq "$runs"); do
    emptied "$store"
    timed load loadcpu "$cli" load "$work/students.$format" --today 2026-12-23 >"$work/load.out"
    [ "$(count "$store")" -eq "$rows" ] || { echo "load stored $(count "$store") rows" >&2; cat "$work/load.out" >&2; exit 1; }
    timed dump dumpcpu "$cli" dump >"$work/dump-$store.tsv"
    [ "$(wc -l <"$work/dump-$store.tsv")" -eq "$rows" ] || { echo "dump wrote too few rows" >&2; exit 1; }
    if [ -x "$window" ]; then
      timed win wincpu env QT_QPA_PLATFORM=offscreen "$window" >"$work/window.out" 2>/dev/null
      [ "$(cat "$work/window.out")" -eq "$rows" ] || { echo "the window listed $(cat "$work/window.out")" >&2; exit 1; }
    fi
    if [ "$store" = server ]; then
      emptied server
      timed copyin copyincpu "$bin/psql" -X -q -h "$work" -p 5432 -U zor -d zor -c "\\copy \"表1\" FROM '$work/rows.tsv'"
      timed copyout copyoutcpu "$bin/psql" -X -q -h "$work" -p 5432 -U zor -d zor -c "\\copy (SELECT * FROM \"表1\" ORDER BY $order) TO '$work/copy.tsv'"
    fi
  done
  local l lc d dc
  l=$(med load) lc=$(med loadcpu) d=$(med dump) dc=$(med dumpcpu)
  [ ${#win[@]} -eq 0 ] ||
    printf '%-8s window 查询全部 %s: %s (CPU %s)\n' "$store" "$label" "$(ms "$(med win)")" "$(ms "$(med wincpu)")"
  if [ "$store" = server ]; then
    local ci co
    ci=$(med copyin) co=$(med copyout)
    echo "server   load $label: $(ms "$l") (CPU $(ms "$lc"))  (psql \\copy FROM $(ms "$ci"), CPU $(ms "$(med copyincpu)"); $(ratio "$l" "$ci")x)"
    echo "server   dump $label: $(ms "$d") (CPU $(ms "$dc"))  (psql \\copy TO   $(ms "$co"), CPU $(ms "$(med copyoutcpu)"); $(ratio "$d" "$co")x)"
  else
    echo "embedded load $label: $(ms "$l") (CPU $(ms "$lc"))"
    echo "embedded dump $label: $(ms "$d") (CPU $(ms "$dc"))"
    cmp -s "$work/dump-server.tsv" "$work/dump-embedded.tsv" ||
      { echo "the server's dump differs from the embedded store's" >&2; exit 1; }
  fi
  # Ten desks at once, a tenth of the rows each.
  emptied "$store"
  local pids=() failed=0
  t=$(now)
  for k in $(seq 0 9); do
    "$cli" load "$work/part$k.$format" --today 2026-12-23 >"$work/part$k.out" 2>&1 &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || failed=$((failed + 1)); done
  local total
  total=$(awk -v a="$t" -v b="$(now)" 'BEGIN { print b - a }')
  printf '%-8s ten loads of %s at once: %s, %s rows stored, %d failed\n' "$store" "$part_label" \
    "$(ms "$total")" "$(count "$store")" "$failed"
  [ "$failed" -eq 0 ] || cat "$work"/part*.out >&2
}

# The journal's cost on the server: the same load with the triggers that
# fill it, and with them disabled (target: at most 1.3 times).
journal_cost() {
  local on=() off=() oncpu=() offcpu=() state
  for _ in $(seq "$runs"); do
    for state in on off; do
      emptied server
      psql -U zor -d zor -c 'TRUNCATE "操作日志"'
      [ "$state" = on ] || psql -U zor -d zor -c 'ALTER TABLE "表1" DISABLE TRIGGER USER'
      timed "$state" "${state}cpu" "$cli" load "$work/students.$format" --today 2026-12-23 >"$work/load.out"
      [ "$state" = on ] || psql -U zor -d zor -c 'ALTER TABLE "表1" ENABLE TRIGGER USER'
    done
  done
  local a b
  a=$(med on)
  b=$(med off)
  echo "server   load $label with the journal: $(ms "$a")  (without $(ms "$b"), $(ratio "$a" "$b")x)"
}

echo "input: $format"
desk server
"$cli" setup-server --host "$work" --port 5432 --database zor --user zor --sslmode disable >/dev/null
"$cli" dump >/dev/null  # the first connection creates the tables
measure server
journal_cost
desk embedded
"$cli" setup-local >/dev/null
measure embedded
