#!/usr/bin/env bash
# Builds every benchmark, runs each beside its baseline (the window ones on an Xvfb of their
# own) and prints the figures table: what, figure, target, baseline, the command that gave it.
#   bench/run.sh [BUILD_DIR]          default: build-bench (Release, SDL on)
# Needs Xvfb, xdotool and valgrind (Debian: xvfb xauth xdotool valgrind libbenchmark-dev).
# A benchmark measures; it never fails on a slow machine.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bin=$build/bench

cmake -S "$root" -B "$build" -G Ninja -DVORBALIX_SDL=ON -DVORBALIX_BENCH=ON \
  -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$build" --target bench_frames bench_scaler bench_window bench_game bench_sound \
  vorbalix >/dev/null || exit 1

tmp=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$tmp/display" \
  >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY XVFB_PID=$xvfb
# No sound server here: the dummy driver still runs an audio thread as a desktop would.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

rows=$tmp/rows
: >"$rows"
short() {
  local line="$*"
  echo "${line//$build\//}"
}

# run CMD...: its figure rows, without a baseline (a row saying so if it failed).
run() {
  "$@" | sed -n 's/^figure: //p' >"$tmp/one"
  [ "${PIPESTATUS[0]}" -eq 0 ] || echo "$(short "$*") failed | — | — | —" >>"$tmp/one"
  while IFS= read -r row; do
    echo "| $row | \`$(short "$*")\` |" >>"$rows"
  done <"$tmp/one"
}

# pair "CMD" "BASELINE CMD": row i of the first gets the figure of row i of the second as its
# baseline.
pair() {
  local a=$tmp/a b=$tmp/b
  eval "$1" | sed -n 's/^figure: //p' >"$a"
  eval "$2" | sed -n 's/^figure: //p' >"$b"
  paste -d '\t' "$a" "$b" | while IFS=$'\t' read -r mine base; do
    IFS='|' read -r what value target _ <<<"$mine"
    IFS='|' read -r _ base_value _ _ <<<"$base"
    echo "| $what|$value|$target| $(echo "$base_value" | xargs) | \`$(short "$1")\`; baseline \`$(short "$2")\` |" >>"$rows"
  done
}

# Headless frames per second, and instructions per frame under callgrind (repeatable).
frames=$("$bin/bench_frames" --benchmark_min_time=2 2>/dev/null)
rate() { echo "$frames" | awk -v n="$1" '$1 == n { for (i = 1; i <= NF; i++) if ($i ~ /^items_per_second=/) { sub(/items_per_second=/, "", $i); print $i } }'; }
echo "| headless game frames per wall second, built-in maze, 4 monsters out (65% of frames), one core | $(rate BM_GameFrames) | ≥ 500k/s | $(rate BM_RedrawFrames) (whole-maze redraw per frame) | \`bench/bench_frames --benchmark_min_time=2\` |" >>"$rows"
per_frame() {
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" --toggle-collect="*$1*" \
    "$bin/bench_frames" --benchmark_filter="^$1\$" --benchmark_min_time=0.001 \
    >"$tmp/cg.stdout" 2>"$tmp/cg.stderr"
  local collected iterations
  collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$tmp/cg.stderr")
  iterations=$(awk -v n="$1" '$1 == n { print $6 }' "$tmp/cg.stdout")
  # 2,000 frames per iteration (kFramesPerRun in bench/frames_bench.cpp).
  echo $((collected / (iterations * 2000)))
}
echo "| instructions per game frame (callgrind, set-up included) | $(per_frame BM_GameFrames) | (repeatable) | $(per_frame BM_RedrawFrames) (whole-maze redraw) | \`valgrind --tool=callgrind --toggle-collect='*BM_GameFrames*' bench/bench_frames --benchmark_filter=^BM_GameFrames\$ --benchmark_min_time=0.001\` |" >>"$rows"

# One full redraw of the picture (palette change, picture screen), processor only.
scaler=$("$bin/bench_scaler" --benchmark_min_time=0.5 2>/dev/null)
for k in 0 1 2; do
  ours=$(echo "$scaler" | awk -v n="BM_OurScaler/$k" '$1 == n { print $2 " " $3; label = $(NF-1) " " $NF } END { print label }')
  sdl=$(echo "$scaler" | awk -v n="BM_SdlSoftwareStretch/$k" '$1 == n { print $2 " " $3 }')
  echo "| one full redraw of the picture, $(echo "$ours" | tail -1) (palette change, new picture) | $(echo "$ours" | head -1) | — | $sdl (SDL: convert, SDL_SoftStretch, SDL_SoftStretchLinear) | \`bench/bench_scaler --benchmark_min_time=0.5\` |" >>"$rows"
done

# The window (Xvfb).
pair "$bin/bench_window --frames 2000 --tempo 18 --scale 3" \
  "$bin/bench_window --frames 2000 --tempo 18 --scale 3 --relative"
run "$bin/bench_window" --frames 1000 --scale 2 --filter nearest --label "nearest 640x480"
run "$bin/bench_window" --frames 1000 --scale 4 --label "sharp 1280x960"
run "$bin/bench_window" --frames 1000 --size 1920x1080 --label "sharp 1920x1080 (a maximised window)"
for where in menu pause question; do
  pair "$bin/bench_game idle $where --seconds 10" "$bin/bench_game idle $where --seconds 10 --audio-awake"
done
run "$bin/bench_game" start --runs 20
run "$bin/bench_game" keys --presses 200
run "$bin/bench_game" memory
run "$bin/bench_sound"

echo
echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)."
echo
echo "| what | figure | target | baseline | command |"
echo "|---|---|---|---|---|"
cat "$rows"
