#!/usr/bin/env bash
# Fails when a core or command-line file reaches Qt or the window layer: the
# layers below src/ui build and run without Qt.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=$(grep -rnE '^\s*#\s*include\s*[<"](Q[A-Za-z]|qt|ui/)' src/parallel src/app src/data src/validation src/exchange src/cli || true)
if [ -n "$bad" ]; then
  echo "These files below src/ui include Qt or ui/:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "layers: no Qt or ui/ below src/ui"
