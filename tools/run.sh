#!/usr/bin/env bash
# Builds zor and starts it. The database zor.mdb lives in the directory zor is
# started from (ZOR_DATA_DIR, by default ~/zor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
data=${ZOR_DATA_DIR:-$HOME/zor}
mkdir -p "$data"
cd "$data"
exec "$root/build/src/zor" "$@"
