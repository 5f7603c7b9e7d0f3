#!/usr/bin/env bash
# Times zor-cli check-id against the npm validators id-validator and idcard on
# the same file of 1,000,000 mixed identity numbers, in one run.
# Usage: bench/check_id_vs_node.sh [path/to/zor-cli]
# The npm packages are installed into a temporary folder that is removed at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zor_cli=${1:-$here/../build/src/zor-cli}
[ -x "$zor_cli" ] || { echo "zor-cli not found at $zor_cli (pass its path)" >&2; exit 1; }
command -v node >/dev/null && command -v npm >/dev/null ||
  { echo "node and npm are needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "installing id-validator and idcard into a temporary folder ..."
(cd "$work" && npm init -y >/dev/null && \
  npm install --no-audit --no-fund --silent id-validator idcard >/dev/null)
echo "  id-validator $(node -p "require('$work/node_modules/id-validator/package.json').version")," \
     "idcard $(node -p "require('$work/node_modules/idcard/package.json').version"), node $(node --version)"

node "$here/node/gen_ids.js" 1000000 >"$work/ids.txt"
echo "input: $(wc -l <"$work/ids.txt") lines, $(wc -c <"$work/ids.txt") bytes"

now() { date +%s%N; }
# Best wall time of three runs, in milliseconds, of the command given.
best_of_3() {
  local best=
  for _ in 1 2 3; do
    local t0 t1
    t0=$(now)
    "$@"
    t1=$(now)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

run_zor() { "$zor_cli" check-id <"$work/ids.txt" >"$work/zor.out"; }
run_node() { NODE_PATH="$work/node_modules" node "$here/node/validate_ids.js" "$1" "$work/ids.txt" "$work/$1.out" 2>/dev/null; }

t_zor=$(best_of_3 run_zor)
t_idv=$(best_of_3 run_node id-validator)
t_idc=$(best_of_3 run_node idcard)

echo "zor-cli check-id: $t_zor ms ($(cut -f1 "$work/zor.out" | grep -c '^ok$') ok)"
echo "id-validator:     $t_idv ms ($(grep -c '^ok$' "$work/id-validator.out") ok)"
echo "idcard:           $t_idc ms ($(grep -c '^ok$' "$work/idcard.out") ok)"
fastest=$(( t_idv < t_idc ? t_idv : t_idc ))
awk -v f="$fastest" -v z="$t_zor" 'BEGIN {
  r = f / (z > 0 ? z : 1);
  printf "ratio (fastest npm validator / zor-cli): %.1f (target at least 10)\n", r }'
