// The frame loop of one level: the level and life set-up, the key phase, the frame's steps.
#include <algorithm>
#include <array>

#include "dialog/dialogs.h"
#include "dialog/keyboard.h"
#include "draw/mazedraw.h"
#include "game/actor_table.h"
#include "game/frame.h"
#include "game/game_events.h"
#include "game/play.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"
#include "state/timers.h"

namespace vorbalix {

uint8_t FrameCount = 0;
void (*OnGameEvent)(GameEvent event) = nullptr;
uint16_t KeyTurns[kTurnSlots] = {};
uint8_t TurnRead = 0;
uint8_t TurnWrite = 0;
char FreezeText[3] = {};

namespace {

// The letter keys, each Latin letter with the Cyrillic one on the same key.
constexpr std::array<uint16_t, 4> kPauseKeys = {0x50, 0x70, 0x87, 0xA7};  // P p З з
constexpr std::array<uint16_t, 4> kSoundKeys = {0x53, 0x73, 0x9B, 0xEB};  // S s Ы ы

bool OneOf(const std::array<uint16_t, 4>& keys, uint16_t key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void LevelSetUp() {
  ResetFrameState();
  int16_t dots = static_cast<int16_t>(std::count(Level, Level + kCells, CELL_DOT));
  // The hero's start cell is never counted and always shown empty.
  if (Level[kStartCell] == CELL_DOT) --dots;
  Level[kStartCell] = CELL_EMPTY;
  Party.DotsLeft = dots;
  Party.BonusState = 0;
  Party.FruitState = 0;
  Party.Effect = EFFECT_NONE;
}

void LifeSetUp() {
  Party.Hunting = 1;
  Party.ActiveMonsters = 0;
  Party.InTunnel = 0;
  if (Party.BonusState == 0) ArmBonusTimer();
  if (Party.FruitState == 0) ArmFruitTimer();
  DrawLevel();
  InitAll();
  StartLevel();
  Party.ReleaseTimer = InitDelay(static_cast<int16_t>(random(4) + 2));
}

enum class Command : uint8_t { kDone, kAborted, kLoaded };

Command AbortQuestion() {
  FixTime();
  // On yes the timers stay frozen: the game is over.
  if (AbortGame() == 1) return Command::kAborted;
  FreeTime();
  return Command::kDone;
}

Command CarryOut(uint16_t key) {
  switch (key) {
    case KEY_UP:
      QueueTurn(DIR_UP);
      return Command::kDone;
    case KEY_LEFT:
      QueueTurn(DIR_LEFT);
      return Command::kDone;
    case KEY_RIGHT:
      QueueTurn(DIR_RIGHT);
      return Command::kDone;
    case KEY_DOWN:
      QueueTurn(DIR_DOWN);
      return Command::kDone;
    case KEY_SPACE:
      if (Party.Bombs > 0) LetOffBomb();
      return Command::kDone;
    case KEY_F1:
      HelpCommand();
      return Command::kDone;
    case KEY_F2:
      SaveCommand();
      return Command::kDone;
    case KEY_F3:
      return LoadCommand() == 1 ? Command::kLoaded : Command::kDone;
    case KEY_ESC:
      return AbortQuestion();
    default:
      break;
  }
  if (OneOf(kPauseKeys, key)) {
    PauseGame();
  } else if (OneOf(kSoundKeys, key)) {
    Party.SoundOn ^= 1;
  }
  return Command::kDone;
}

// Every key waiting is handled before the next frame; false when the game was abandoned.
bool KeyPhase() {
  while (Hit_Key() != 0) {
    const Command result = CarryOut(Get_Key());
    WrapTurnWrite();
    if (result == Command::kAborted) return false;
    // A loaded game goes straight on with a frame: its count-down emptied the keyboard.
    if (result == Command::kLoaded) return true;
  }
  return true;
}

void FramePause() {
  platform::Delay(static_cast<uint16_t>(Party.Tempo));
}

enum class FrameEnd : uint8_t { kGoOn, kCleared, kNewLife, kGameOver };

FrameEnd AfterDeath() {
  return DeathSequence() == 1 ? FrameEnd::kGameOver : FrameEnd::kNewLife;
}

// One frame, its steps in the order play depends on.
FrameEnd RunFrame() {
  // 1. The hero's turn, step, mouth, eating and tunnels.
  HeroStep();
  // 2. The frame counter, which paces frightened monsters.
  ++FrameCount;
  Notify(GameEvent::kFrame);
  // 3. The monsters' steps, and the hero caught.
  if (MonsterStep() == MonsterOutcome::kCaught) return AfterDeath();
  // 4. The pause of Tempo milliseconds; 5. the level ends with its last dot.
  FramePause();
  if (Party.DotsLeft == 0) return FrameEnd::kCleared;
  // 6. A monster leaves the den; 7. the fright ends.
  ReleaseStep();
  FrightEndStep();
  // 8. The bonus item comes, goes or is taken.
  switch (BonusStep()) {
    case BonusOutcome::kExit:
      // The level-clear item goes back to the pause with no dot left.
      FramePause();
      return FrameEnd::kCleared;
    case BonusOutcome::kDeath:
      return AfterDeath();
    case BonusOutcome::kNone:
      break;
  }
  // 9. The fruit comes or goes; 10. a bonus effect runs out.
  FruitStep();
  EffectEndStep();
  return FrameEnd::kGoOn;
}

}  // namespace

void ResetFrameState() {
  FrameCount = 0;
  std::fill(std::begin(KeyTurns), std::end(KeyTurns), uint16_t{0});
  TurnRead = 0;
  TurnWrite = 0;
}

void QueueTurn(uint8_t dir) {
  if (Man.Dir == dir) return;
  KeyTurns[TurnWrite % kTurnSlots] = dir;
  ++TurnWrite;
}

void WrapTurnWrite() {
  // No overflow test: a fifth pending turn catches up with the read index and empties the ring.
  if (TurnWrite >= kTurnSlots) TurnWrite = 0;
}

uint8_t AbortGame() {
  return Ask(CP866("Прервать игру?"));
}

uint8_t ThisGame() {
  LevelSetUp();
  for (;;) {
    LifeSetUp();
    FrameEnd end = FrameEnd::kGoOn;
    while (end == FrameEnd::kGoOn) {
      if (!KeyPhase()) return GAME_ABORTED;
      end = RunFrame();
    }
    if (end == FrameEnd::kCleared) {
      Notify(GameEvent::kLevelCleared);
      return GAME_CLEARED;
    }
    if (end == FrameEnd::kGameOver) return GAME_OVER;
  }
}

}  // namespace vorbalix
