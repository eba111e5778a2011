// The four data files held open for the run: opening, checking, keeping and rebuilding; the date.
#include "records/datafiles.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "records/gameslot.h"
#include "records/levels.h"
#include "records/safefiles.h"
#include "records/scores.h"
#include "state/maze.h"

namespace vorbalix {

FILE* fScore = nullptr;
FILE* fLevels = nullptr;
FILE* fGames = nullptr;
FILE* fColors = nullptr;
uint8_t ScoreFile = 0;
uint8_t LevelsFile = 0;
uint8_t GamesFile = 0;
uint8_t ColorsFile = 0;
uint32_t Levels = 0;

uint8_t DAY = 0;
uint8_t MON = 0;
uint16_t YEAR = 0;

namespace {

// The default name: the first 11 characters of "Vorbalix    ".
constexpr char kDefaultName[] = "Vorbalix   ";
static_assert(sizeof kDefaultName == 12);

void Close(FILE*& stream) {
  if (stream != nullptr) std::fclose(stream);
  stream = nullptr;
}

long SizeOf(FILE* stream) {
  if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
  return std::ftell(stream);
}

void OpenLevels() {
  fLevels = std::fopen(kLevelsName, "rb");  // only ever read: a read-only copy serves
  const long size = fLevels != nullptr ? SizeOf(fLevels) : -1;
  Levels = size >= kLevelRecordBytes ? static_cast<uint32_t>(size / kLevelRecordBytes) : 0;
  LevelsFile = Levels >= 1 ? 1 : 0;
  if (!LevelsFile) {
    Close(fLevels);
    Levels = 1;
  }
}

// A file that failed its check is kept under another name, then replaced by `rebuild`.
uint8_t Rebuild(const char* name, uint8_t (*rebuild)(), uint8_t (*reopen)()) {
  if (!Replaceable(name)) return 0;
  if (access(name, F_OK) == 0 && !KeepDamagedCopy(name)) return 0;
  return rebuild() ? reopen() : 0;
}

// Rebuilt files leave nothing half-written behind; a leftover of a stopped rebuild goes.
void RemoveLeftovers() {
  for (const char* name : {kScoreName, kGamesName}) {
    unlink((std::string(name) + ".tmp").c_str());
  }
}

}  // namespace

void GetDate() {
  const platform::Date today = platform::Today();
  DAY = today.day;
  MON = today.month;
  YEAR = today.year;
}

uint8_t ReadScore() {
  Close(fScore);
  fScore = std::fopen(kScoreName, "r+b");
  if (fScore == nullptr) return 0;
  if (std::fseek(fScore, 0, SEEK_SET) != 0) {
    Close(fScore);
    return 0;
  }
  for (ScoreEntry& entry : Best) {
    uint8_t record[kScoreRecordBytes];
    if (std::fread(record, 1, sizeof record, fScore) != sizeof record) {
      Close(fScore);
      return 0;
    }
    entry = UnpackScoreEntry(record);
  }
  return 1;
}

uint8_t WriteScore() {
  Close(fScore);
  GetDate();
  uint8_t bytes[kScoreFileBytes];
  for (int k = 0; k < kBestCount; ++k) {
    ScoreEntry& entry = Best[k];
    std::memcpy(entry.PlayerName, kDefaultName, sizeof entry.PlayerName);
    entry.Points = 0;
    entry.LevelReached = 0;
    entry.Day = DAY;
    entry.Month = MON;
    entry.Year = YEAR;
    PackScoreEntry(entry, bytes + kScoreRecordBytes * k);
  }
  return ReplaceFile(kScoreName, bytes, sizeof bytes) ? 1 : 0;
}

uint8_t ReadGames() {
  Close(fGames);
  fGames = std::fopen(kGamesName, "r+b");
  if (fGames == nullptr) return 0;
  if (SizeOf(fGames) != kGamesFileBytes) {
    Close(fGames);
    return 0;
  }
  return 1;
}

uint8_t WriteGames() {
  Close(fGames);
  uint8_t slot[kSlotBytes];
  PackGameSlot(EmptyGameSlot(Level), slot);
  uint8_t bytes[kGamesFileBytes];
  for (int n = 0; n < kSlots; ++n) std::memcpy(bytes + kSlotBytes * n, slot, kSlotBytes);
  return ReplaceFile(kGamesName, bytes, sizeof bytes) ? 1 : 0;
}

void OpenFiles() {
  RemoveLeftovers();
  OpenLevels();
  ScoreFile = ReadScore();
  if (!ScoreFile) ScoreFile = Rebuild(kScoreName, WriteScore, ReadScore);
  RecoverJournal(kGamesName);
  GamesFile = ReadGames();
  if (!GamesFile) GamesFile = Rebuild(kGamesName, WriteGames, ReadGames);
  ColorsFile = ReadColors();
}

void CloseFiles() {
  Close(fScore);
  Close(fLevels);
  Close(fGames);
  Close(fColors);
}

bool SyncFile(FILE* stream) {
  if (stream == nullptr) return false;
  const bool flushed = std::fflush(stream) == 0;
  return fsync(fileno(stream)) == 0 && flushed;
}

}  // namespace vorbalix
