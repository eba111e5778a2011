// The play commands that leave the maze for a picture screen: help (F1), save (F2), load (F3).
#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "game/entry.h"
#include "game/frame.h"
#include "game/game_events.h"
#include "game/play.h"
#include "records/levels.h"
#include "records/savedgames.h"
#include "screen/palette.h"
#include "screens/gamelist.h"
#include "slideshow/slideshow.h"
#include "state/actors.h"
#include "state/party.h"
#include "state/timers.h"

namespace vorbalix {

namespace {

constexpr int16_t kHelpPages = 5;
constexpr int16_t kHelpSeconds = 20;
constexpr uint8_t kHelpMode = 1;  // Enter turns the page, Esc leaves

void DrawHero() {
  DrawSprite(Man.Y, Man.X, Man.Sprite, static_cast<uint8_t>(Man.Aux));
}

// The pictures replaced both the palette and the screen.
void RedrawMaze() {
  ReadPalette();
  DrawLevel();
  DrawHero();
}

}  // namespace

void HelpCommand() {
  FixTime();
  int16_t page = 0;
  SlidePCX(kHelpPages, HelpNames, &page, kHelpSeconds, kHelpMode);
  RedrawMaze();
  FreeTime();
}

void SaveCommand() {
  FixTime();
  const uint8_t n = SelectGame(1);
  if (n > 0) SaveGame(static_cast<int16_t>(n - 1));
  RedrawMaze();
  FreeTime();
}

uint8_t LoadCommand() {
  FixTime();
  const uint8_t n = SelectGame(0);
  const uint8_t ok = n > 0 ? LoadGame(static_cast<int16_t>(n - 1)) : 0;
  ReadPalette();
  LoadColors();
  // Also when nothing was loaded: the next extra life comes at the next multiple above.
  BonusScore = Party.Score / kExtraLifeStep * kExtraLifeStep + kExtraLifeStep;
  DrawLevel();
  for (const Object& m : Chap) DrawSprite(m.Y, m.X, m.Sprite, FLIP_NONE);
  DrawHero();
  FreeTime();
  if (ok != 1) return 0;
  Notify(GameEvent::kGameLoaded);
  StartLevel();
  return 1;
}

}  // namespace vorbalix
