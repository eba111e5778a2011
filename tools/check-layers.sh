#!/usr/bin/env bash
# Fails on an include that goes against the order of the libraries in src/layers.txt: a file of
# src/<folder>/ may include only its own folder's headers and those of the folders listed
# before it; the backends in platform/<name>/ see the platform core and are seen only by app.
# SDL's headers belong to platform/sdl/ alone, Emscripten's to platform/web/ alone.
#   tools/check-layers.sh [SRC_DIR]     prints each bad include as FILE:LINE: message
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
cd "$src"

declare -A rank=()
n=0
while read -r layer; do
  case $layer in '' | '#'*) continue ;; esac
  rank[$layer]=$n
  n=$((n + 1))
done <layers.txt

# The unit of a path: its library folder, or platform/<backend> for a backend's files.
unit() {
  local path=$1 first rest
  first=${path%%/*}
  rest=${path#*/}
  if [ "$first" = platform ] && [ "$rest" != "${rest#*/}" ]; then
    echo "platform/${rest%%/*}"
  else
    echo "$first"
  fi
}

bad=0
while IFS= read -r file; do
  from=$(unit "$file")
  from_layer=${from%%/*}
  if [ -z "${rank[$from_layer]+x}" ]; then
    echo "$file:1: folder '$from_layer' is not listed in src/layers.txt"
    bad=1
    continue
  fi
  while IFS=: read -r line inc; do
    to=$(unit "$inc")
    to_layer=${to%%/*}
    [ "$to" = "$from" ] && continue
    if [ -z "${rank[$to_layer]+x}" ]; then
      continue # a header outside src/ (the system's, a library's)
    fi
    if [ "$to" != "$to_layer" ] && [ "$from_layer" != app ]; then
      echo "$file:$line: includes \"$inc\": only app sees the backend $to"
      bad=1
    elif [ "${rank[$to_layer]}" -gt "${rank[$from_layer]}" ]; then
      echo "$file:$line: includes \"$inc\": $to_layer is above $from_layer (src/layers.txt)"
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
  while IFS=: read -r line inc; do
    case $inc in
      SDL*) owner=platform/sdl ;;
      emscripten*) owner=platform/web ;;
      *) continue ;;
    esac
    if [ "$from" != "$owner" ]; then
      echo "$file:$line: includes <$inc>: only $owner sees it"
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file" |
    sed 's/^\([0-9]*\):[^<]*<\([^>]*\)>.*/\1:\2/')
done < <(find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort)

if [ "$bad" -ne 0 ]; then
  echo "check-layers: includes against the order of src/layers.txt" >&2
  exit 1
fi
