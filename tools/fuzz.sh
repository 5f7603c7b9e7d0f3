#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang in build-fuzz/ and
# runs every one the build produced for SECONDS each (default 60), on seeds
# from tests/fixtures/workbooks and ../shared/workbooks (when present).
# What a harness learns stays in build-fuzz/corpus/NAME; an input that
# crashes it is kept in build-fuzz/findings/NAME/: once the fault is fixed,
# copy it to tests/fixtures/fuzz/NAME/, where a normal test replays it.
# Exit status 1 when any harness crashed.
#
#   tools/fuzz.sh [SECONDS] [PART-OF-NAME]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
only="${2:-}"
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZOR_FUZZ=ON \
  -DZOR_BUILD_GUI=OFF -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_BENCH=OFF >/dev/null
"$root/tools/install-deps.sh"
ninja -C "$build" -j"$(nproc)"

sources=("$root/tests/fixtures/workbooks")
[[ -d "$root/../shared/workbooks" ]] && sources+=("$root/../shared/workbooks")
[[ -d "$root/../shared/legacy" ]] && sources+=("$root/../shared/legacy")

# copy_seeds DIR PATTERN...: the files of the sources whose names match, up to 1 MiB each.
copy_seeds() {
  local dir="$1" n=0 f
  shift
  local expr=() p
  for p in "$@"; do expr+=(${expr:+-o} -iname "$p"); done
  while IFS= read -r -d '' f; do
    cp "$f" "$dir/$((n++))-$(basename "$f")"
  done < <(find "${sources[@]}" -type f \( "${expr[@]}" \) -size -1025k -print0)
}

# seeds NAME DIR: the seeds of one harness.
seeds() {
  case "$1" in
    fuzz_xlsx_parts) python3 "$root/tests/fuzz/xlsx_parts_seeds.py" "$2" "${sources[@]}" >/dev/null ;;
    fuzz_xlsx_markup) python3 "$root/tests/fuzz/xlsx_markup_seeds.py" "$2" "${sources[@]}" >/dev/null ;;
    fuzz_xlsx*) copy_seeds "$2" '*.xlsx' '*.xlsm' '*.xlsb' '*.ods' '*.numbers' ;;
    fuzz_text*) copy_seeds "$2" '*.csv' '*.txt' '*.tsv' ;;
    fuzz_web_page) copy_seeds "$2" '*.html' '*.htm' '*-html.xls' ;;
    fuzz_spreadsheet_xml) copy_seeds "$2" '*.xml' '*-xml2003.xls' ;;
    fuzz_ods*) copy_seeds "$2" '*.ods' ;;
    fuzz_xls_records) /usr/bin/python3 "$root/tests/fuzz/xls_stream_seeds.py" "$2" "${sources[@]}" >/dev/null ;;
    fuzz_xls*) copy_seeds "$2" '*.xls' ;;
    fuzz_access*) copy_seeds "$2" '*.mdb' '*.accdb' ;;
    fuzz_tsv*) copy_seeds "$2" '*.tsv' '*.txt' '*.csv' ;;
    fuzz_peopleid)
      local n=0 id
      for id in 11010519491231002X 110105194912310029 130503670401001 44052418800101001x \
                " 110105194912310021 " 110105190002290021 11010520991231002X; do
        printf '%s' "$id" >"$2/id-$((n++))"
      done ;;
    fuzz_copy_text)
      printf 'a\\tb\t\\N\tc\\\\d' >"$2/copy-0"
      printf '\\x41\\101\\b\t\t上\\n下' >"$2/copy-1"
      printf 'x\x1f\x1e\x1fa\tb\x1f\\' >"$2/copy-2" ;;
    *) copy_seeds "$2" '*' ;;
  esac
}

status=0
for bin in "$build"/tests/fuzz/fuzz_*; do
  [[ -f "$bin" && -x "$bin" ]] || continue
  name="$(basename "$bin")"
  [[ -z "$only" || "$name" == *"$only"* ]] || continue
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  seed_dir="$build/seeds/$name"
  rm -rf "$seed_dir"
  mkdir -p "$corpus" "$findings" "$seed_dir"
  seeds "$name" "$seed_dir"
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096
           -artifact_prefix="$findings/" -print_final_stats=1)
  [[ -f "$root/tests/fuzz/$name.dict" ]] && options+=(-dict="$root/tests/fuzz/$name.dict")
  echo "== $name: $(ls "$seed_dir" | wc -l) seeds, $seconds s"
  if ! "$bin" "${options[@]}" "$corpus" "$seed_dir" >"$build/$name.log" 2>&1; then
    status=1
    echo "   CRASH, input kept in $findings (log: $build/$name.log)"
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
    "$build/$name.log" | sed 's/^/   /' || true
  grep -E 'cov: [0-9]+' -o "$build/$name.log" | tail -1 | sed 's/^/   /' || true
done
exit "$status"
