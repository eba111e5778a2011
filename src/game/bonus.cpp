// The bonus item and the fruit on their timers, the item's eight effects, the end of an effect.
#include <array>

#include "draw/mazedraw.h"
#include "draw/sound.h"
#include "draw/sprites.h"
#include "game/actor_table.h"
#include "game/frame.h"
#include "platform/platform.h"
#include "screen/text.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"
#include "state/timers.h"

namespace vorbalix {

namespace {

// The bonus item's kind by random(100): the first entry whose bound lies above the draw.
struct Chance {
  uint8_t below;
  uint8_t code;
};
constexpr std::array<Chance, 8> kBonusKinds = {{{15, CELL_BOMB},
                                                {20, CELL_BOMBS},
                                                {40, CELL_FREEZE},
                                                {45, CELL_LIFE},
                                                {70, CELL_HIDEWALLS},
                                                {85, CELL_EXIT},
                                                {90, CELL_DEATH},
                                                {100, CELL_RELEASE}}};

constexpr int16_t kBonusShowSeconds = 16;
constexpr int16_t kFruitShowSeconds = 12;
constexpr int16_t kEffectSeconds = 12;
constexpr uint8_t SPR_FRUIT_POINTS = SPR_POINTS + 1;  // 200
constexpr uint8_t kMaxCount = 99;
constexpr int kBlinks = 4;
constexpr uint32_t kBlinkMs = 20;

uint8_t BonusKind() {
  const int16_t draw = random(100);
  for (const Chance& c : kBonusKinds) {
    if (draw < c.below) return c.code;
  }
  return CELL_RELEASE;
}

// Whether the item's show time has come: `seconds` game seconds before its deadline.
bool ShowTimeCome(uint16_t deadline, int16_t seconds) {
  const auto show = static_cast<uint16_t>(deadline - seconds * TicksPerSecond());
  return CountDelay(static_cast<int16_t>(show)) > 0;
}

bool DeadlinePassed(uint16_t deadline) {
  return CountDelay(static_cast<int16_t>(deadline)) > 0;
}

void RedrawCell(int16_t y, int16_t x, uint8_t code) {
  uint8_t mirror = FLIP_NONE;
  const uint8_t sprite = GetIndex(code, &mirror);
  DrawSprite(y, x, sprite, mirror);
}

// Puts an item of `code` on a free cell; false when no cell lies far enough from the hero.
bool PutItem(uint8_t code, uint8_t& state, uint8_t& under, int16_t& y, int16_t& x) {
  int16_t row = 0;
  int16_t col = 0;
  const uint8_t found = GeneratePos(&row, &col);
  if (found == kNoFreeCell) return false;
  state = 1;
  under = found;
  Level[Index(row, col)] = code;
  y = GetRowCoord(static_cast<uint8_t>(row));
  x = GetColCoord(static_cast<uint8_t>(col));
  DrawSprite(y, x, code, FLIP_NONE);
  return true;
}

// The cell under the item gets its code back (a place from a loaded game may lie off the grid).
void TakeItemAway(uint8_t under, int16_t y, int16_t x) {
  const auto row = static_cast<uint8_t>(GetRow(y));
  const auto col = static_cast<uint8_t>(GetCol(x));
  if (row < kRows && col < kCols) Level[Index(row, col)] = under;
  RedrawCell(y, x, under);
}

void BlinkWalls(void (*first)(), void (*second)()) {
  for (int k = 0; k < kBlinks; ++k) {
    first();
    platform::Delay(kBlinkMs);
    second();
  }
  first();
}

// The effect of the item the hero took; the level's end and the death leave the item lying.
BonusOutcome ApplyEffect(uint8_t code) {
  switch (code) {
    case CELL_BOMB:
      if (Party.Bombs < kMaxCount) ++Party.Bombs;
      Spell(3);
      DrawBombs();
      break;
    case CELL_BOMBS:
      Party.Bombs = Party.Bombs < 95 ? static_cast<uint8_t>(Party.Bombs + 5) : kMaxCount;
      Spell(3);
      DrawBombs();
      break;
    case CELL_FREEZE:
      Party.EffectTimer = InitDelay(kEffectSeconds);
      Party.Effect = EFFECT_FREEZE;
      break;
    case CELL_LIFE:
      if (Party.Lives < kMaxCount) ++Party.Lives;
      Spell(2);
      DrawLives();
      break;
    case CELL_HIDEWALLS:
      Party.EffectTimer = InitDelay(kEffectSeconds);
      Party.Effect = EFFECT_HIDEWALLS;
      BlinkWalls(HideWalls, SetWalls);
      break;
    case CELL_EXIT:
      Party.DotsLeft = 0;
      return BonusOutcome::kExit;
    case CELL_DEATH:
      return BonusOutcome::kDeath;
    case CELL_RELEASE:
      Party.EffectTimer = InitDelay(kEffectSeconds);
      Party.Effect = EFFECT_RELEASE;
      Party.ReleaseTimer = InitDelay(0);
      break;
    default:
      break;
  }
  return BonusOutcome::kNone;
}

BonusOutcome TakeBonus() {
  const uint16_t n = NumSprite(Man.Dir);
  const uint8_t code = n < kCells ? Level[n] : CELL_BLOCK;
  const BonusOutcome outcome = ApplyEffect(code);
  if (outcome != BonusOutcome::kNone) return outcome;
  if (n < kCells) Level[n] = Party.BonusUnder;
  RedrawCell(Party.BonusY, Party.BonusX, Party.BonusUnder);
  Party.BonusState = 2;
  return BonusOutcome::kNone;
}

void EatFruit() {
  DrawSprite(Party.FruitY, Party.FruitX, SPR_FRUIT_POINTS, FLIP_NONE);
  Spell(4);
  Party.Score += 200;
  DrawScore();
  TakeItemAway(Party.FruitUnder, Party.FruitY, Party.FruitX);
  Party.FruitState = 2;
}

}  // namespace

void ArmBonusTimer() {
  Party.BonusTimer = InitDelay(static_cast<int16_t>(random(40) + 28));
}

void ArmFruitTimer() {
  Party.FruitTimer = InitDelay(static_cast<int16_t>(random(50) + 24));
}

BonusOutcome BonusStep() {
  if (ShowTimeCome(Party.BonusTimer, kBonusShowSeconds)) {
    if (Party.BonusState == 0) {
      // With no cell far enough from the hero the item waits for a later time.
      if (!PutItem(BonusKind(), Party.BonusState, Party.BonusUnder, Party.BonusY, Party.BonusX)) {
        ArmBonusTimer();
      }
    } else if (Party.BonusState == 1 && Hap(Party.BonusY, Party.BonusX) == 1) {
      const BonusOutcome outcome = TakeBonus();
      if (outcome != BonusOutcome::kNone) return outcome;
    }
  }
  if (DeadlinePassed(Party.BonusTimer) && Party.BonusState == 1) {
    TakeItemAway(Party.BonusUnder, Party.BonusY, Party.BonusX);
    Party.BonusState = 2;
  }
  return BonusOutcome::kNone;
}

void FruitStep() {
  if (ShowTimeCome(Party.FruitTimer, kFruitShowSeconds)) {
    if (Party.FruitState == 0) {
      const auto code = static_cast<uint8_t>(CELL_FRUIT_FIRST + random(30));
      if (!PutItem(code, Party.FruitState, Party.FruitUnder, Party.FruitY, Party.FruitX)) {
        ArmFruitTimer();
      }
    } else if (Party.FruitState == 1 && Hap(Party.FruitY, Party.FruitX) == 1) {
      EatFruit();
    }
  }
  if (DeadlinePassed(Party.FruitTimer) && Party.FruitState == 1) {
    TakeItemAway(Party.FruitUnder, Party.FruitY, Party.FruitX);
    Party.FruitState = 0;
    Party.FruitTimer = InitDelay(static_cast<int16_t>(random(50) + 26));
  }
}

void EffectEndStep() {
  if (!DeadlinePassed(Party.EffectTimer)) return;
  if (Party.Effect == EFFECT_FREEZE) {
    Print(kDenTextX, kDenTextY, kDenTextColor, kDenTextColor, "  ");
  } else if (Party.Effect == EFFECT_HIDEWALLS) {
    BlinkWalls(SetWalls, HideWalls);
  }
  // Runs every frame: after an effect has ended it keeps setting 0 without other effect.
  Party.Effect = EFFECT_NONE;
}

}  // namespace vorbalix
