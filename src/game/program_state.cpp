// The whole game's state as at program start, in one place.
#include "game/program_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "dialog/keyboard.h"
#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "game/frame.h"
#include "game/game_events.h"
#include "platform/platform.h"
#include "records/datafiles.h"
#include "records/levels.h"
#include "records/safefiles.h"
#include "records/savedgames.h"
#include "records/scores.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"
#include "state/steering.h"

namespace vorbalix {

// Zeroes and defaults only; whatever a caller wants different, hooks and data files included, has
// to be set up after this call.
void ResetProgramState() {
  CloseFiles();
  // With LevelsFile at 0, Draw loads no level and plays what is in Level, the built-in maze copied
  // below.
  ScoreFile = LevelsFile = GamesFile = ColorsFile = 0;
  Levels = 0;
  Colors3 = 0;
  DAY = MON = 0;
  YEAR = 0;
  OnWritePoint = nullptr;
  // Notify skips a null hook, so a watcher set before the reset hears nothing more.
  OnGameEvent = nullptr;
  // Play writes into Level as dots and pills are eaten, so the maze is copied afresh.
  std::copy(kBuiltInMaze.begin(), kBuiltInMaze.end(), Level);
  std::fill(std::begin(Ports), std::end(Ports), int16_t{0});
  std::copy(kBuiltInColors, kBuiltInColors + 9, Colors);
  std::copy(kDefaultPalette, kDefaultPalette + platform::kPaletteBytes, Table);
  std::fill(std::begin(PcxHeader), std::end(PcxHeader), uint8_t{0});
  Man = Object{};
  std::fill(std::begin(Chap), std::end(Chap), Object{});
  Party = PartyRecord{};
  BonusScore = 0;
  std::fill(std::begin(SaveTime), std::end(SaveTime), int16_t{0});
  std::fill(std::begin(Best), std::end(Best), ScoreEntry{});
  ForgetUnsavedEntries();
  std::memset(GameName, 0, sizeof GameName);
  std::memset(NumBuffer, 0, sizeof NumBuffer);
  std::memset(FreezeText, 0, sizeof FreezeText);
  std::fill(std::begin(DirTried), std::end(DirTried), uint8_t{0});
  Video = nullptr;
  ResetSprites();
  ResetKeyQueue();
  // This clears the frame counter and the turn ring but not FreezeText, which is why that is
  // cleared separately above.
  ResetFrameState();
  // A fixed seed makes the same series of random calls give the same delays after every reset.
  SeedRandom(1);
}

}  // namespace vorbalix
