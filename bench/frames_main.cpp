// Game frames per wall second, headless, without Google Benchmark, so that the same program
// runs natively and as WebAssembly under node (bench/web.sh runs both).
//   frames_count [RUNS]     RUNS runs of 2,000 frames (default 100); prints "frames_per_second N"
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "game_frames.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

int main(int argc, char** argv) {
  using namespace vorbalix::bench;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
#ifdef __EMSCRIPTEN__
  // A sleep the program can reach, as the page's backend can: the build then instruments the
  // game's code for sleeping (Asyncify) as it does in the page, and the count includes its cost.
  emscripten_sleep(0);
#endif
  int64_t four_out = 0;
  RunGameFrames(four_out);  // warm up
  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) frames += RunGameFrames(four_out);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("frames_per_second %.0f\n", static_cast<double>(frames) / took.count());
  return 0;
}
