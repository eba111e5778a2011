// Frames of the game loop per second of wall time, headless, on the built-in maze with the four
// monsters out, beside a baseline of the same frames that only redraw the whole maze.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "game/play.h"
#include "game/program_state.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"
#include "state/timers.h"

namespace {

using namespace vorbalix;

constexpr int kFramesPerRun = 2000;

// A headless backend that counts the frames' pauses (Tempo ms, speaker silent) and calls a hook
// in each; it ends the run after `limit` frames.
class FrameBackend final : public platform::Backend {
 public:
  FrameBackend(int limit, std::function<void()> on_frame)
      : limit_(limit), on_frame_(std::move(on_frame)) {}
  uint64_t Wait(platform::Machine& machine, uint64_t until_us, bool stop_on_key) override {
    const bool frame = !stop_on_key && machine.tone_hz() == 0 &&
                       until_us - machine.now_us() == uint64_t(Party.Tempo) * 1000;
    if (frame) {
      ++frames;
      if (on_frame_) on_frame_();
      if (frames >= limit_) throw platform::RunEnded{0};
    }
    return until_us;
  }
  uint64_t WaitForInput(platform::Machine&) override { throw platform::RunEnded{0}; }
  int frames = 0;

 private:
  int limit_;
  std::function<void()> on_frame_;
};

FrameBackend* Install(int limit, std::function<void()> on_frame) {
  auto backend = std::make_unique<FrameBackend>(limit, std::move(on_frame));
  FrameBackend* raw = backend.get();
  platform::InstallMachine(std::make_unique<platform::Machine>(
      std::move(backend), platform::MachineOptions{}, platform::Script{}));
  platform::SetMode(platform::kModeGraphics);
  return raw;
}

void FreshGame() {
  ResetProgramState();
  Party.Tempo = kStartTempo;
  Party.SoundOn = 1;
  Party.Lives = 99;
  Party.MazeNo = Party.LevelNo = Party.ColorSetNo = 1;
  SeedRandom(4242);
}

// The game: every waiting monster is let out as soon as it may, and the hero never runs out of
// lives, so that four monsters are out for most frames.
void BM_GameFrames(benchmark::State& state) {
  int64_t frames = 0;
  int64_t four_out = 0;
  for (auto _ : state) {
    FreshGame();
    FrameBackend* backend = Install(kFramesPerRun, [&four_out] {
      Party.Lives = 99;
      Party.ReleaseTimer = InitDelay(0);
      four_out += Party.ActiveMonsters == 4;
    });
    try {
      // A level ended early by a bonus item starts again.
      for (;;) {
        std::copy(kBuiltInMaze.begin(), kBuiltInMaze.end(), Level);
        ThisGame();
      }
    } catch (const platform::RunEnded&) {
    }
    frames += backend->frames;
  }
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
