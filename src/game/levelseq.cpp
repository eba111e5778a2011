// The level sequence of a game, the count-down that opens every life, the black-out after a level.
#include <algorithm>

#include "dialog/keyboard.h"
#include "draw/mazedraw.h"
#include "draw/sound.h"
#include "game/frame.h"
#include "game/game_events.h"
#include "game/play.h"
#include "platform/platform.h"
#include "records/datafiles.h"
#include "records/levels.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "screens/completion.h"
#include "screens/scoretable.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/timers.h"

namespace vorbalix {

namespace {

constexpr int16_t kCountDownSeconds = 3;
constexpr int16_t kCountDownX = kDenTextX + 4;
constexpr uint16_t kCountDownHz = 300;
constexpr uint16_t kGoHz = 3000;
constexpr uint32_t kBlackOutMs = 25;
constexpr int kBlackedEntries = 200;  // entries 200-255 keep their colours
constexpr int16_t kMinTempo = 12;

// The counters of a cleared level: maze and colour set cycle, the level number goes on.
void Advance() {
  if (Party.LevelNo == Levels) {
    Congratulations();
    Notify(GameEvent::kCompleted);
  }
  ++Party.LevelNo;
  Party.MazeNo = Party.MazeNo < Levels ? Party.MazeNo + 1 : 1;
  Party.ColorSetNo = Party.ColorSetNo < Colors3 ? Party.ColorSetNo + 1 : 1;
  if (Party.LevelNo % 10 == 0 && Party.Tempo > kMinTempo) --Party.Tempo;
}

}  // namespace

void Draw() {
  for (;;) {
    if (LevelsFile == 1) LoadLevel(Party.MazeNo);
    const uint8_t result = ThisGame();
    EndLevel();
    if (result == GAME_CLEARED) {
      // The built-in maze is played once, and its end is quiet.
      if (LevelsFile != 1) return;
      Advance();
      continue;
    }
    if (result == GAME_OVER || result == GAME_ABORTED) WriteScoreTable();
    return;
  }
}

void StartLevel() {
  const uint16_t deadline = InitDelay(kCountDownSeconds);
  FixTime();
  Play(kCountDownHz, static_cast<uint16_t>(Party.Tempo));
  char text[3] = {};
  // One clock read a pass, then a wait for the next tick: the loop ends at the deadline tick
  // itself. The digit is printed again at every tick; keys pressed meanwhile are thrown away.
  for (;;) {
    const int16_t late = CountDelay(static_cast<int16_t>(deadline));
    if (late >= 0) break;
    const int s = -late / TicksPerSecond();
    if (s < kCountDownSeconds) {
      ultoa_(static_cast<uint32_t>(std::max(s, 0)), text, 0);
      Print(kCountDownX, kDenTextY, kDenTextColor, kDenTextColor, text);
    }
    Clear_Buf();
    platform::WaitForKeyOrTick();
  }
  Play(kGoHz, static_cast<uint16_t>(Party.Tempo));
  Print(kCountDownX, kDenTextY, kDenTextColor, kDenTextColor, " ");
  FreeTime();
}

void EndLevel() {
  platform::Delay(kBlackOutMs);
  for (int entry = 0; entry < kBlackedEntries; ++entry) {
    setpalette(static_cast<int16_t>(entry), 0, 0, 0);
    Clear_Buf();
  }
  platform::Delay(kBlackOutMs);
}

}  // namespace vorbalix
