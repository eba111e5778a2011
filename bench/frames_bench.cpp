// Frames of the game loop per second of wall time, headless, on the built-in maze with the four
// monsters out, beside a baseline of the same frames that only redraw the whole maze.
#include <benchmark/benchmark.h>

#include "game_frames.h"

namespace {

using namespace vorbalix;

using namespace vorbalix::bench;

// The game frames (game_frames.h).
void BM_GameFrames(benchmark::State& state) {
  int64_t frames = 0;
  int64_t four_out = 0;
  for (auto _ : state) frames += RunGameFrames(four_out);
  state.SetItemsProcessed(frames);
  state.counters["four_out_share"] = frames > 0 ? double(four_out) / double(frames) : 0.0;
}
BENCHMARK(BM_GameFrames)->Unit(benchmark::kMillisecond);

// The baseline: the same number of frames with the same pause, each drawing the whole maze once.
void BM_RedrawFrames(benchmark::State& state) {
  int64_t frames = 0;
  for (auto _ : state) {
    FreshGame();
    FrameBackend* backend = Install(kFramesPerRun + 1, {});
    for (int f = 0; f < kFramesPerRun; ++f) {
      DrawLevel();
      platform::Delay(static_cast<uint32_t>(Party.Tempo));
    }
    frames += backend->frames;
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_RedrawFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
