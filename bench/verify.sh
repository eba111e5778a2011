#!/usr/bin/env bash
# The verifier's rate on a real ten-minute game and on a short one (a new game, three turns,
# given up, as most submissions to the hall), beside a baseline build of another revision, in one
# run: the same replay through `vorbalix --verify-stream` of each build, on one core and on N
# cores at once (N processes, each its own stream), as verifications per second per core.
#   bench/verify.sh [BASE_REVISION] [BUILD_DIR]
# BASE_REVISION (default: where this branch left main) is built from `git archive` in a scratch
# directory; BUILD_DIR (default: build/release) is the build measured against it.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base_rev=${1:-$(git -C "$root" merge-base HEAD main)}
build=${2:-$root/build/release}
count=${VERIFY_COUNT:-300}
cores=$(($(nproc) < 8 ? $(nproc) : 8))
cmake --build "$build" --target vorbalix bench_replay vorbalix_data >/dev/null || exit 1
tmp=$(mktemp -d /tmp/vorbalix-verify-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/base-src"
git -C "$root" archive "$base_rev" | tar -x -C "$tmp/base-src" || exit 1
cmake -S "$tmp/base-src" -B "$tmp/base" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$tmp/base" -j "$cores" --target vorbalix vorbalix_data >/dev/null || exit 1

"$build/bench/bench_replay" --seconds 0 --write "$tmp/long.replay" || exit 1
mkdir -p "$tmp/short" && cp "$build"/data/*.dat "$tmp/short/"
printf '%s\n' "seed 5" "date 2027-01-03" "@100 Enter" "@300 Enter" "+2700 Left" "+900 Up" \
  "+700 Right" "+1000 Esc" "+500 Enter" '+1000 "bench"' "+300 Enter" "+1000 Enter" \
  >"$tmp/short/play.txt"
(cd "$tmp/short" && HOME=$tmp/short XDG_DATA_HOME='' XDG_CONFIG_HOME='' \
  "$build/src/vorbalix" --headless --dir . --script play.txt >/dev/null 2>&1)
cp "$tmp"/short/replays/* "$tmp/short.replay" || exit 1
for kind in long short; do
  python3 - "$tmp/$kind.replay" "$count" >"$tmp/$kind.stream" <<'PY'
import sys
game = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write((b"%d\n" % len(game) + game) * int(sys.argv[2]))
PY
done

now() { date +%s.%N; }

# rate EXE PROCESSES KIND: verifications per second per core, every answer checked to hold.
rate() {
  local start end k held
  start=$(now)
  for k in $(seq "$2"); do
    "$1" --verify-stream <"$tmp/$3.stream" >"$tmp/out.$k" &
  done
  wait
  end=$(now)
  held=$(cat "$tmp"/out.* | grep -c '"status":0')
  rm -f "$tmp"/out.*
  if [ "$held" -ne $(($2 * count)) ]; then
    echo "failed: $held of $(($2 * count)) verified" >&2
    echo 0
    return
  fi
  awk "BEGIN {printf \"%.1f\", $count / ($end - $start)}"
}

echo "baseline: $(git -C "$root" log -1 --format='%h %s' "$base_rev")"
echo "measured: $(git -C "$root" log -1 --format='%h %s' HEAD) (and what is not committed)"
printf '%-44s %12s %12s\n' "verifications per second per core" baseline measured
for kind in long short; do
  for n in 1 "$cores"; do
    printf '%-44s %12s %12s\n' "$kind game, $n process(es) at once" \
      "$(rate "$tmp/base/src/vorbalix" "$n" "$kind")" "$(rate "$build/src/vorbalix" "$n" "$kind")"
  done
done
echo "short game: $(sed -n 's/^check 0 .* frames \([0-9]*\) .*/\1/p' "$tmp/short.replay") frames"
