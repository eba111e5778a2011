#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan and UBSan over the whole build) and
# runs each one for SECONDS (default 60) on a scratch copy of its seed corpus, after replaying
# the inputs of its past findings in fuzz/regressions/<target>/. Fails on any finding (crash,
# sanitizer report, leak, hang past 10 s, more than 2 GB), printing the reproducer's path.
#
#   fuzz/run.sh [SECONDS]
#
# Environment: VORBALIX_FUZZ_BUILD=DIR builds in DIR instead of the preset's build/fuzz;
# VORBALIX_FUZZ_JOBS=N runs N targets at a time (default: the number of cores).
#
# A longer local run, e.g. an hour for each target on all cores, where the corpus grows in place
# (keep new seeds out of commits unless they are small and show something new):
#   fuzz/run.sh 0     # builds only (0 seconds: the regressions and the seeds are replayed)
#   for t in pcx palette levels colors scores games script; do
#     build/fuzz/fuzz/fuzz_$t -fork=$(nproc) -max_total_time=3600 -timeout=10 \
#       -rss_limit_mb=2048 -artifact_prefix=$PWD/findings-$t- fuzz/corpus/fuzz_$t
#   done
# A finding is reproduced with `build/fuzz/fuzz/fuzz_TARGET FILE`; keep it (minimised with
# -minimize_crash=1 -runs=10000) under fuzz/regressions/fuzz_TARGET/ once understood.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
jobs=${VORBALIX_FUZZ_JOBS:-$(nproc)}
targets=(fuzz_pcx fuzz_palette fuzz_levels fuzz_colors fuzz_scores fuzz_games fuzz_script fuzz_records
  fuzz_mazes fuzz_settings fuzz_replay fuzz_hall)

if [[ ! $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh [SECONDS]" >&2
  exit 2
fi

cd "$root"
if [[ -n ${VORBALIX_FUZZ_BUILD:-} ]]; then
  build=$VORBALIX_FUZZ_BUILD
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORBALIX_FUZZ=ON \
    -DVORBALIX_SDL=OFF -DVORBALIX_TESTS=OFF -DVORBALIX_BENCH=OFF -DVORBALIX_WERROR=ON >/dev/null
else
  build=$root/build/fuzz
  cmake --preset fuzz >/dev/null
fi
cmake --build "$build" --target vorbalix_fuzz -j "$(nproc)" >"$build/fuzz-build.log" 2>&1 || {
  tail -n 40 "$build/fuzz-build.log"
  echo "fuzz: the targets do not build (log: $build/fuzz-build.log)" >&2
  exit 1
}

findings=$build/fuzz-findings/$(date +%Y%m%d-%H%M%S)
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The targets' own working directories go there too, and go with it.
export TMPDIR=$scratch
# Symbolised reports; ASan's leak check on; UBSan already stops at the first report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

flags=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

# The first line of a report in a log: the sanitizer's summary or the target's own complaint.
first_report() {
  grep -m 1 -E '^SUMMARY|vorbalix fuzz:|ERROR: libFuzzer' "$1" || echo "no report"
}

# Runs one target: its regressions as plain inputs, then fuzzing on a copy of its corpus.
# Writes PASS or FAIL and a summary into $scratch/<target>.result.
run_target() {
  local target=$1 binary=$build/fuzz/$1 log=$findings/$1.log
  local result=$scratch/$1.result
  local regressions=$here/regressions/$target input
  for input in "$regressions"/*; do
    [[ -f $input ]] || continue
    if ! "$binary" "${flags[@]}" -runs=1 "$input" >"$findings/$target-regression.log" 2>&1; then
      echo "FAIL $target: the past finding $input still fails ($(first_report \
        "$findings/$target-regression.log")); log $findings/$target-regression.log" >"$result"
      return
    fi
  done
  local corpus=$scratch/corpus-$target
  mkdir -p "$corpus"
  cp -r "$here/corpus/$target/." "$corpus/"
  # libFuzzer takes a total time of 0 as no limit: 0 seconds only replays the seeds.
  local length=(-max_total_time="$seconds")
  ((seconds > 0)) || length=(-runs=0)
  local status=0
  timeout -k 30 $((seconds + 300)) "$binary" "${flags[@]}" "${length[@]}" \
    -artifact_prefix="$findings/$target-" "$corpus" >"$log" 2>&1 || status=$?
  local artifact
  artifact=$(find "$findings" -maxdepth 1 \( -name "$target-crash-*" -o -name "$target-leak-*" \
    -o -name "$target-timeout-*" -o -name "$target-oom-*" -o -name "$target-slow-unit-*" \) \
    2>/dev/null | sort | head -n 1 || true)
  local runs cov
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  if [[ $status -ne 0 || -n $artifact ]]; then
    echo "FAIL $target: exit $status ($(first_report "$log")); reproducer ${artifact:-none written};" \
      "log $log" >"$result"
  else
    echo "PASS $target: ${runs:-?} runs in ${seconds} s, ${cov:-no coverage line}" >"$result"
  fi
}

running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

passed=0
failed=0
for target in "${targets[@]}"; do
  line=$(cat "$scratch/$target.result" 2>/dev/null || echo "FAIL $target: no result")
  echo "$line"
  if [[ $line == PASS* ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "fuzz: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
