// The level file levels.dat (mazes and tunnel tables) and the colour-set file colors.dat.
#include "records/levels.h"

#include <cstdio>

#include "draw/mazedraw.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "records/datafiles.h"
#include "records/safefiles.h"
#include "state/maze.h"
#include "state/party.h"

namespace vorbalix {

uint32_t Colors3 = 0;

namespace {

constexpr uint32_t kColorSetBytes = 9;

// Record offsets are 32-bit, as the level sequence counts them: record 0 wraps far past the end.
long RecordOffset(uint32_t n, uint32_t bytes) {
  return static_cast<long>(static_cast<uint32_t>((n - 1) * bytes));
}

}  // namespace

uint8_t LoadLevel(uint32_t n) {
  if (fLevels == nullptr) return 0;
  if (std::fseek(fLevels, RecordOffset(n, kLevelRecordBytes), SEEK_SET) != 0) return 0;
  if (std::fread(Level, 1, kCells, fLevels) != static_cast<size_t>(kCells)) return 0;
  for (int16_t& port : Ports) {
    uint8_t word[2];
    if (std::fread(word, 1, 2, fLevels) != 2) return 0;
    port = static_cast<int16_t>(platform::GetLe16(word));
  }
  LoadColors();
  return 1;
}

void LoadColors() {
  if (ColorsFile == 0 || fColors == nullptr) return;
  if (std::fseek(fColors, RecordOffset(Party.ColorSetNo, kColorSetBytes), SEEK_SET) != 0) return;
  // A byte that cannot be read leaves the old colour in its place.
  for (uint8_t& component : Colors) {
    const int byte = std::fgetc(fColors);
    if (byte != EOF) component = static_cast<uint8_t>(byte);
  }
}

uint8_t ReadColors() {
  if (fColors != nullptr) std::fclose(fColors);
  fColors = platform::OpenFile(kColorsName, platform::FileAccess::kRead);
  if (fColors == nullptr) return 0;
  long size = 0;
  if (std::fseek(fColors, 0, SEEK_END) == 0) size = std::ftell(fColors);
  Colors3 = size > 0 ? static_cast<uint32_t>(size / static_cast<long>(kColorSetBytes)) : 0;
  return Colors3 >= 1 ? 1 : 0;
}

}  // namespace vorbalix
