#!/usr/bin/env bash
# The verifier's rate on a real ten-minute game, beside a baseline build of another revision, in
# one run: the same replay through `vorbalix --verify-stream` of each build, on one core and on
# N cores at once (N processes, each its own stream), as verifications per second per core.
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

"$build/bench/bench_replay" --seconds 0 --write "$tmp/game.replay" || exit 1
python3 - "$tmp/game.replay" "$count" >"$tmp/stream" <<'PY'
import sys
game = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write((b"%d\n" % len(game) + game) * int(sys.argv[2]))
PY

now() { date +%s.%N; }

# rate EXE PROCESSES: verifications per second per core, every answer checked to hold.
rate() {
  local start end k held
  start=$(now)
  for k in $(seq "$2"); do
    "$1" --verify-stream <"$tmp/stream" >"$tmp/out.$k" &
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
for n in 1 "$cores"; do
  printf '%-44s %12s %12s\n' "--verify-stream, $n process(es) at once" \
    "$(rate "$tmp/base/src/vorbalix" "$n")" "$(rate "$build/src/vorbalix" "$n")"
done
