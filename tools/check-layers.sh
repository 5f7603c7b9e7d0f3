#!/usr/bin/env bash
# Fails when a core or command-line file reaches Qt or the window layer (the
# layers below src/ui build and run without Qt), when a file of the core
# includes one of a layer above its own, or when files of src/data include
# each other round in a circle.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0

bad=$(grep -rnE '^\s*#\s*include\s*[<"](Q[A-Za-z]|qt|ui/)' src/parallel src/app src/data src/validation src/exchange src/cli || true)
if [ -n "$bad" ]; then
  echo "These files below src/ui include Qt or ui/:" >&2
  echo "$bad" >&2
  failed=1
fi

# The core's layers, lowest first: a file may include the files of its own
# layer and of the layers below it. (src/ui, above them all, may use any.)
layers=(parallel data/text data/rows data/tables data/store validation exchange app cli)
rank_of() {  # the rank of the layer holding a path below src/, or -1
  local path="$1" i
  for ((i = ${#layers[@]} - 1; i >= 0; i--)); do
    [[ "$path" == "${layers[$i]}/"* ]] && { echo "$i"; return; }
  done
  echo -1
}
upward=""
while IFS= read -r hit; do
  file="${hit%%:*}"
  rest="${hit#*:}"
  line="${rest%%:*}"
  included=$(sed -E 's/^\s*#\s*include\s*"([^"]+)".*/\1/' <<<"${rest#*:}")
  own=$(rank_of "${file#src/}")
  theirs=$(rank_of "$included")
  [[ "$included" == */* ]] || continue  # a system or library header
  if [ "$theirs" -lt 0 ]; then
    [[ "$included" == data/* ]] && upward+="$file:$line: $included is in no folder of src/data"$'\n'
    continue
  fi
  if [ "$own" -ge 0 ] && [ "$theirs" -gt "$own" ]; then
    upward+="$file:$line: ${layers[$own]} includes $included (${layers[$theirs]}, a layer above)"$'\n'
  fi
done < <(grep -rnE '^\s*#\s*include\s*"' src/parallel src/data src/validation src/exchange src/app src/cli)
loose=$(find src/data -maxdepth 1 -type f ! -name CMakeLists.txt | sort)
[ -n "$loose" ] && upward+="files of src/data in none of its folders (text, rows, tables, store):"$'\n'"$loose"$'\n'
if [ -n "$upward" ]; then
  echo "The core's layers, lowest first: ${layers[*]}; these reach above their own:" >&2
  printf '%s' "$upward" >&2
  failed=1
fi

# A header and its source are one unit; the units of src/data form no circle.
edges=$(grep -rnoE '^\s*#\s*include\s*"data/[^"]+"' src/data | sed -E \
  's#^src/([^:]+)\.(h|cpp):[0-9]+:.*"([^"]+)\.(h|cpp)"$#\1 \3#' | awk '$1 != $2')
if ! loops=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$loops" ]; then
  echo "Files of src/data that include each other round in a circle:" >&2
  awk '/input contains a loop/ { if (c) print "  " c; c = ""; next }
       { sub(/^tsort: /, ""); c = c ? c " -> " $0 : $0 }
       END { if (c) print "  " c }' <<<"$loops" >&2
  failed=1
fi

[ "$failed" = 0 ] || exit 1
echo "layers: no Qt or ui/ below src/ui; ${layers[*]} each use only those before them"
