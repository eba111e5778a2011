// The program's entry: start-up, the title show, the main menu, a new game, and the exit.
#include "game/entry.h"

#include <algorithm>
#include <iterator>

#include "dialog/dialogs.h"
#include "dialog/keyboard.h"
#include "game/game_events.h"
#include "game/play.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "records/datafiles.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screens/scoretable.h"
#include "slideshow/slideshow.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"

namespace vorbalix {

const char* const MainNames[2] = {"title.dat", "menu.dat"};
const char* const HelpNames[5] = {"help1.dat", "help2.dat", "help3.dat", "help4.dat", "help5.dat"};

namespace {

constexpr int16_t kTitleSeconds = 8;
constexpr int16_t kHelpSeconds = 20;
constexpr int16_t kMenuPicture = 1;

// The menu's items and the marker strips MoveSelector slides, 21 rows apart.
constexpr uint8_t kNewGame = 0;
constexpr uint8_t kBestScores = 1;
constexpr uint8_t kHelp = 2;
constexpr uint8_t kQuit = 3;
constexpr int16_t kStripLeft = 79;
constexpr int16_t kStripRight = 100;
constexpr int16_t kStripTop = 70;
constexpr int16_t kStripBottom = 91;
constexpr int16_t kItemStep = 21;

void SlideMarker(uint8_t item, int16_t dy) {
  MoveSelector(kStripLeft, static_cast<int16_t>(kStripTop + kItemStep * item), kStripRight,
               static_cast<int16_t>(kStripBottom + kItemStep * item), dy);
}

void AskQuit() {
  if (Ask(CP866("Закончить игру?")) == 1) Close_System(0);
}

void ShowHelp() {
  int16_t page = 0;
  SlidePCX(5, HelpNames, &page, kHelpSeconds, 1);
}

// Carries out the selected item; true when the menu picture must be shown again.
bool Choose(uint8_t item) {
  switch (item) {
    case kNewGame:
      Notify(GameEvent::kGameStarted);
      NewGameSetup();
      // The menu picture had replaced the game palette with its own.
      ReadPalette();
      Draw();
      Notify(GameEvent::kGameEnded);
      return true;
    case kBestScores:
      ShowScoreTable(10);
      return true;
    case kHelp:
      ShowHelp();
      return true;
    default:
      AskQuit();
      return false;
  }
}

// One menu key; true when the menu picture must be shown again.
bool MenuKey(uint16_t key, uint8_t& item) {
  switch (key) {
    case KEY_ESC:
      AskQuit();
      return false;
    case KEY_UP:
      if (item > kNewGame) SlideMarker(item--, -kItemStep);
      return false;
    case KEY_DOWN:
      if (item < kQuit) SlideMarker(item++, kItemStep);
      return false;
    case KEY_ENTER:
      return Choose(item);
    case KEY_F1:
      ShowHelp();
      return true;
    default:
      return false;
  }
}

}  // namespace

void NewGameSetup() {
  Party.MazeNo = 1;
  Party.LevelNo = 1;
  Party.ColorSetNo = 1;
  Party.Lives = kStartLives;
  Party.Bombs = 0;
  Party.Score = 0;
  BonusScore = kExtraLifeStep;
  // Without a level file nothing loads a maze: each game starts on the whole built-in one, not
  // on the grid the last game left.
  if (LevelsFile != 1) {
    std::copy(kBuiltInMaze.begin(), kBuiltInMaze.end(), Level);
    std::fill(std::begin(Ports), std::end(Ports), int16_t{0});
  }
}

void MainMenu() {
  for (;;) {
    uint8_t item = kNewGame;
    // A missing picture is not reported: the menu works on whatever the screen shows.
    ReadPCX(MainNames[kMenuPicture]);
    while (!MenuKey(Get_Key(), item)) {
    }
  }
}

void VorbMain() {
  randomize();
  OpenFiles();
  Notify(GameEvent::kFilesOpened);
  savemode(1);
  Party.Tempo = kStartTempo;
  if (initgraph() != 1) return;
  int16_t picture = 0;
  const uint16_t key = SlidePCX(2, MainNames, &picture, kTitleSeconds, 0);
  // A key pressed while the menu picture showed is the menu's first key.
  if (picture == kMenuPicture) Set_Key(1, key);
  Party.SoundOn = 1;
  MainMenu();
}

void Close_System(uint8_t status) {
  CloseFiles();
  savemode(0);
  throw platform::RunEnded{status};
}

}  // namespace vorbalix
