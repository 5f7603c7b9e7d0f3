#!/usr/bin/env bash
# Builds zor and starts it as the menu entry does, in the operator's data
# folder (ZOR_DATA_DIR, by default ~/zor, created owner-only), which holds
# the database zor.mdb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
exec "$root/build/src/zor" --data-folder "$@"
