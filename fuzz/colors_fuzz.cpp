// Feeds any bytes to the game as colors.dat: opened, counted, sets loaded and walls drawn.
#include <array>
#include <cstdint>
#include <cstring>

#include "draw/mazedraw.h"
#include "harness.h"
#include "records/datafiles.h"
#include "records/levels.h"
#include "screen/graph.h"
#include "state/party.h"

using namespace vorbalix;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterWorkDir(argc, argv, "colors");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshRun();
  fuzz::WriteFile("colors.dat", data, size);
  OpenFiles();
  initgraph();
  DrawLevel();
  if (Colors3 != size / 9 || ColorsFile != (size >= 9 ? 1 : 0)) {
    fuzz::Fail("colors.dat counted wrong");
  }
  // The first sets, the last, one past it, and numbers whose offsets wrap in 32 bits.
  const std::array<uint32_t, 8> sets = {1, 2, 3, Colors3, Colors3 + 1, 0, 0x1C71C71D, 0xFFFFFFFF};
  for (const uint32_t n : sets) {
    Party.ColorSetNo = n;
    LoadColors();
    if (n >= 1 && n <= Colors3 && std::memcmp(Colors, data + (n - 1) * 9, 9) != 0) {
      fuzz::Fail("LoadColors did not read its set");
    }
    SetWalls();
  }
  DrawLevel();
  CloseFiles();
  return 0;
}
