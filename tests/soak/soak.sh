#!/bin/sh
# Long local soak: N sessions of the automatic player against a sanitizer build.
#   tests/soak/soak.sh N [FIRST_SEED]
# Environment: BUILD (default build-soak-asan, configured with -DVORBALIX_SANITIZE=ON),
# JOBS (default: all cores), WORK (default $BUILD/soak-long), TIMEOUT (seconds a run may take).
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
games=${1:?usage: soak.sh N [FIRST_SEED]}
first=${2:-1}
build=${BUILD:-$here/build-soak-asan}
work=${WORK:-$build/soak-long}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DVORBALIX_SDL=OFF -DVORBALIX_BENCH=OFF \
    -DVORBALIX_SANITIZE=ON
fi
cmake --build "$build" --target soak_runner
exec "$build/tests/soak_runner" --exe "$build/src/vorbalix" \
  --counter "$build/tests/soak_framecount" --data "$build/data" \
  --level-tool "$build/tools/vorbalix-levels" --work "$work" --games "$games" \
  --first-seed "$first" --timeout "${TIMEOUT:-300}" ${JOBS:+--jobs "$JOBS"}
