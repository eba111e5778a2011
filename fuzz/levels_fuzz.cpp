// Feeds any bytes to the game as levels.dat: opened, the first mazes loaded and drawn, and a few
// frames of play on the first.
#include <algorithm>
#include <cstdint>

#include "draw/mazedraw.h"
#include "game/play.h"
#include "harness.h"
#include "records/datafiles.h"
#include "records/levels.h"
#include "screen/graph.h"
#include "state/party.h"

using namespace vorbalix;

namespace {

// After the count-down (3 game seconds of 18 ticks) the hero runs right on his own for 4 s (into
// a tunnel, if the maze has one on his row), then turns, a bomb, a pause and the sound key come,
// and some 8 s of play, long enough for the monsters to leave the den and roam the maze.
constexpr const char* kPlay =
    "@7000 Right\n"
    "+600 Up\n"
    "+600 Left\n"
    "+600 p\n"
    "+300 Down\n"
    "+600 s\n"
    "+600 Right\n"
    "+1500 Up\n"
    "+1500 Space\n"
    "+1500 Left\n"
    "+1500 Down\n"
    "+1000 end\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterWorkDir(argc, argv, "levels");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::MachineOptions options;
  options.max_us = 20'000'000;
  fuzz::FreshRun(options, fuzz::Parse(kPlay));
  fuzz::WriteFile("levels.dat", data, size);
  fuzz::WriteFile("colors.dat", fuzz::ValidColors());
  OpenFiles();
  if (initgraph() != 1) fuzz::Fail("no graphics mode");
  if (LevelsFile != 1) return 0;  // the built-in maze is played: nothing of the input
  // A new game, with bombs to let off.
  Party.MazeNo = Party.LevelNo = Party.ColorSetNo = 1;
  Party.Lives = 3;
  Party.Bombs = 2;
  Party.Tempo = 18;
  Party.SoundOn = 1;
  BonusScore = 10000;
  const uint32_t last = std::min<uint32_t>(Levels, 4);
  for (uint32_t n = 1; n <= last; ++n) {
    Party.ColorSetNo = n;
    LoadLevel(n);
    DrawLevel();
  }
  Party.ColorSetNo = 1;
  LoadLevel(1);
  fuzz::RunToEnd([] { ThisGame(); });
  CloseFiles();
  return 0;
}
