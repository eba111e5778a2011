// The table of the ten best scores, the name editor and the date text.
#pragma once

#include <cstdint>

#include "platform/cp866.h"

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

void WriteScoreTable();
// Forgets the entries of Best not yet written (Best has just been read from top.dat).
void ForgetUnsavedEntries();
void ShowScoreTable(int16_t row);  // 0-9: ask for that entry's name; 10: only show
uint16_t InputName(int16_t x, int16_t y, char* text, int16_t max);
// The line at the foot of the screen while a name is typed (score table, saved games).
inline constexpr auto kNamePrompt = CP866("Введите имя и нажмите $Enter$");
void ShowCursor(int16_t x, int16_t y, int16_t position);
void FormDate(uint8_t day, uint8_t month, uint16_t year, char* text);  // DD/MM/YY

}  // namespace vorbalix
