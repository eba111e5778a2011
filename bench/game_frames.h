// The game loop's frames run headless and counted: shared by the frames benchmark and by the
// stand-alone frame counter that runs natively and as WebAssembly under node.
#pragma once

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

namespace vorbalix::bench {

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

inline FrameBackend* Install(int limit, std::function<void()> on_frame) {
  auto backend = std::make_unique<FrameBackend>(limit, std::move(on_frame));
  FrameBackend* raw = backend.get();
  platform::InstallMachine(std::make_unique<platform::Machine>(
      std::move(backend), platform::MachineOptions{}, platform::Script{}));
  platform::SetMode(platform::kModeGraphics);
  return raw;
}

inline void FreshGame() {
  ResetProgramState();
  Party.Tempo = kStartTempo;
  Party.SoundOn = 1;
  Party.Lives = 99;
  Party.MazeNo = Party.LevelNo = Party.ColorSetNo = 1;
  SeedRandom(4242);
}

// The game: every waiting monster is let out as soon as it may, and the hero never runs out of
// lives, so that four monsters are out for most frames. Runs kFramesPerRun frames; returns the
// frames run, and adds those with four monsters out to `four_out`.
inline int64_t RunGameFrames(int64_t& four_out) {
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
  return backend->frames;
}

}  // namespace vorbalix::bench
