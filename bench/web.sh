#!/usr/bin/env bash
# The browser build beside the native one: the game's frames per wall second, the same program
# native and as WebAssembly under node; then the page in chromium (bench/web.js):
# load to the first title frame and the browser's CPU while the menu waits and while playing.
#   bench/web.sh            after ./build.sh web (uses build/release and build/web)
# Prints the figures as rows of the README's table. A benchmark measures; it never fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=$root/build/web
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cmake --build "$web" --target vorbalix_site >/dev/null || exit 1
(cd "$root/tests/web" && npm ci --no-audit --no-fund --silent) || exit 1

native_build=$root/build/release
cmake --build "$native_build" --target bench_frames_count >/dev/null || exit 1
cmake --build "$web" --target bench_frames_count >/dev/null || exit 1
# Rounds of native then WebAssembly, so that both see the same load of a shared machine; the best
# round of each. A count of 1,000 runs (2 M frames) lasts long enough for node to have compiled
# the hot code with its optimising tier.
native_fps=0 node_fps=0
for _ in 1 2 3 4 5; do
  n=$("$native_build/bench/bench_frames_count" 1000 | sed -n 's/^frames_per_second //p')
  # Node's own fetch cannot load a file path: Emscripten 3.1.6 then reads the file itself.
  w=$(node --no-experimental-fetch "$web/bench/bench_frames_count.js" 1000 | sed -n 's/^frames_per_second //p')
  [ "${n:-0}" -gt "$native_fps" ] && native_fps=$n
  [ "${w:-0}" -gt "$node_fps" ] && node_fps=$w
done
k() { echo "$1 / 1000" | bc -l | xargs printf '%.0f k'; }
echo "| headless game frames per wall second, built-in maze, 4 monsters out, 1,000 × 2,000 frames, best of 5 rounds native then web: WebAssembly (Asyncify) under node | $(k "$node_fps")/s ($(echo "100 * $node_fps / $native_fps" | bc)% of native) | ≥ half of native | $(k "$native_fps")/s native | \`bench/web.sh\` (\`bench/frames_main.cpp\`, both builds) |"

node "$root/bench/web.js" "$web/site" | sed -n 's/^figure: //p' | while IFS='|' read -r what value target base; do
  echo "| $what|$value|$target|$base | \`bench/web.sh\` (\`bench/web.js\`) |"
done
