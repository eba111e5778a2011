// The table of the ten best scores as top.dat holds it: its entries, a new one, writing it.
#pragma once

#include <cstdint>

namespace vorbalix {

struct ScoreEntry {
  char PlayerName[12];  // CP866, zero-terminated, at most 11 characters
  uint32_t Points;
  uint32_t LevelReached;
  uint8_t Day;
  uint8_t Month;
  uint16_t Year;
};
static_assert(sizeof(ScoreEntry) == 24);

constexpr int kBestCount = 10;
extern ScoreEntry Best[kBestCount];

void PackScoreEntry(const ScoreEntry& entry, uint8_t* out24);
ScoreEntry UnpackScoreEntry(const uint8_t* in24);

// Forgets the entries of Best not yet written (Best has just been read from top.dat).
void ForgetUnsavedEntries();
// Puts a score just made into Best at its place, dated today and not yet named, and keeps it
// pending until it is written: its row, or -1 when it is not among the best.
int16_t EnterScore(uint32_t points, uint32_t level);
// Writes Best to top.dat, with the entry of `row` as it is named now and every entry of this
// run not yet written; false, with a line on stderr, when it could not (they stay pending).
bool SaveScoreTable(int16_t row);

}  // namespace vorbalix
