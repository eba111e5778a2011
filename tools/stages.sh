#!/usr/bin/env bash
# The test command's stage runner: each stage a function stage_NAME, run with its whole output in
# a log of its own, the end of a failing one shown, one table of all of them at the end.
#   source tools/stages.sh; run_stage A; run_stage B; ...; report_stages
# Environment: VORBALIX_STAGE_LOGS (build/logs), VORBALIX_STAGE_TAIL (40 lines of a failing
# stage on the console).
STAGE_LOGS=${VORBALIX_STAGE_LOGS:-build/logs}
STAGE_TAIL=${VORBALIX_STAGE_TAIL:-40}
stage_names=() stage_results=() stage_times=()

# run_stage NAME: runs stage_NAME in a shell of its own that stops at its first failing command
# (errexit holds there, as it would not inside a tested function), whatever happened before.
run_stage() {
  local name=$1 log=$STAGE_LOGS/$1.log start=$SECONDS status=0
  mkdir -p "$STAGE_LOGS"
  echo "== $name: running (log: $log)"
  ( set -euo pipefail; "stage_$name" ) >"$log" 2>&1 </dev/null &
  wait $! || status=$?
  local took=$((SECONDS - start))
  # ctest's own summary lines, for whoever reads the console.
  grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" || true
  if [ "$status" -eq 0 ]; then
    echo "== $name: passed in $(duration "$took")"
    stage_results+=(passed)
  else
    echo "== $name: FAILED (status $status) in $(duration "$took"); the last $STAGE_TAIL lines of $log:"
    tail -n "$STAGE_TAIL" "$log" | sed 's/^/   | /'
    stage_results+=(FAILED)
  fi
  stage_names+=("$name")
  stage_times+=("$took")
}

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# The table of every stage, then "N passed, N failed" alone on the last line; fails when any
# stage failed.
report_stages() {
  local passed=0 failed=0 i
  echo
  printf '%-10s %-7s %8s  %s\n' stage result time log
  for i in "${!stage_names[@]}"; do
    printf '%-10s %-7s %8s  %s\n' "${stage_names[$i]}" "${stage_results[$i]}" \
      "$(duration "${stage_times[$i]}")" "$STAGE_LOGS/${stage_names[$i]}.log"
    if [ "${stage_results[$i]}" = passed ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  done
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
