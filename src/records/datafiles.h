// The four data files held open for the run: opening, checking, rebuilding; the date.
#pragma once

#include <cstdint>
#include <cstdio>

#include "records/savedgames.h"
#include "records/scores.h"
#include "state/maze.h"

namespace vorbalix {

extern FILE* fScore;   // top.dat
extern FILE* fLevels;  // levels.dat
extern FILE* fGames;   // games.dat
extern FILE* fColors;  // colors.dat
extern uint8_t ScoreFile;
extern uint8_t LevelsFile;
extern uint8_t GamesFile;
extern uint8_t ColorsFile;
extern uint32_t Levels;

extern uint8_t DAY;
extern uint8_t MON;
extern uint16_t YEAR;

constexpr long kScoreRecordBytes = 24;
constexpr long kScoreFileBytes = long{kBestCount} * kScoreRecordBytes;
constexpr long kGamesFileBytes = long{kSlots} * kSlotBytes;  // the slots and nothing else

void OpenFiles();
// Where top.dat and games.dat are kept for the run: their own names, or, for a symbolic link
// that only the player can change, its target (set by OpenFiles).
const char* ScorePath();
const char* GamesPath();
uint8_t ReadScore();
uint8_t WriteScore();
uint8_t ReadGames();
uint8_t WriteGames();
void GetDate();

// Closes every open data file (at exit; safe to call twice).
void CloseFiles();

// Writes what the stream holds through to the disk (flush and fsync); false on failure.
bool SyncFile(FILE* stream);

}  // namespace vorbalix
