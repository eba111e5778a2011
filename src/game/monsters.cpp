// The monsters in play: their step with the contact, the death, the release, the fright's end,
// the bomb.
#include <algorithm>

#include "draw/mazedraw.h"
#include "draw/sound.h"
#include "draw/sprites.h"
#include "game/actor_table.h"
#include "game/frame.h"
#include "screen/text.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"
#include "state/steering.h"
#include "state/timers.h"

namespace vorbalix {

namespace {

constexpr uint8_t SPR_CAUGHT = SPR_BLAST + 2;  // 61, over the hero a monster caught
// The den's middle row, the only place a waiting monster is let out from.
constexpr int16_t kDenMiddleY = 89;
constexpr int16_t kBobBottom = 91;
constexpr int16_t kBobTop = 87;
constexpr int kFreezeMax = 99;  // the count-down text holds two digits
// 100 << 31 is the last shift defined on 32 bits; a loaded EatenCount may be anything.
constexpr int kMaxPointsShift = 31;
// Ticks before the fright's end from which the monsters blink, whatever the tempo.
constexpr int kBlinkTicks = 50;

uint8_t OwnSprite(int i) {
  return static_cast<uint8_t>(SPR_MONSTER + i);
}

void ShowFreezeCountDown() {
  const int s = -CountDelay(static_cast<int16_t>(Party.EffectTimer)) / TicksPerSecond();
  ultoa_(static_cast<uint32_t>(std::clamp(s, 0, kFreezeMax)), FreezeText, 1);
  Print(kDenTextX, kDenTextY, kDenTextColor, kDenTextColor, FreezeText);
}

void Bob(Object& m, int i) {
  m.Dir = m.Aux > 0 ? DIR_DOWN : DIR_UP;
  HideSprite(&m);
  m.Y = static_cast<int16_t>(m.Y + m.Aux);
  if (m.Y > kBobBottom || m.Y < kBobTop) {
    m.Aux = static_cast<int8_t>(-m.Aux);
    Eyes(static_cast<uint8_t>(i), m.Dir);
  }
  DrawSprite(m.Y, m.X, m.Sprite, FLIP_NONE);
  m.Dir = DIR_NONE;
}

void Roam(Object& m, int i) {
  const bool aligned = (m.X - 10) % 13 == 0 && (m.Y - 12) % 11 == 0;
  if (Detect(m.X, m.Y, m.Dir, m.Dir) == 0 || aligned) {
    m.Dir = SelectDir(static_cast<uint8_t>(GetRow(m.Y)), static_cast<uint8_t>(GetCol(m.X)), m.Dir);
    if (m.Sprite != SPR_SCARED) Eyes(static_cast<uint8_t>(i), m.Dir);
  }
  int16_t dx = 0;
  int16_t dy = 0;
  Deltas(m.Dir, &dx, &dy);
  HideSprite(&m);
  m.X = static_cast<int16_t>(m.X + dx);
  m.Y = static_cast<int16_t>(m.Y + dy);
}

uint16_t ArmRelease(int16_t usual_seconds) {
  return Party.Effect == EFFECT_RELEASE ? InitDelay(0) : InitDelay(usual_seconds);
}

void EatMonster(Object& m, int i) {
  DrawSprite(m.Y, m.X, static_cast<uint8_t>(SPR_POINTS + Party.EatenCount), FLIP_NONE);
  Spell(1);
  DeActivate(&m, i);
  Party.Score += uint32_t{100} << std::min<int>(Party.EatenCount, kMaxPointsShift);
  ++Party.EatenCount;
  DrawScore();
  --Party.ActiveMonsters;
  if (Party.ActiveMonsters == 0) {
    Party.Hunting = 1;
    Party.ReleaseTimer = ArmRelease(static_cast<int16_t>(random(4) + 4));
  }
  // The repainted cells may have covered a hero who stands.
  if (Man.Dir == DIR_NONE) DrawSprite(Man.Y, Man.X, Man.Sprite, static_cast<uint8_t>(Man.Aux));
}

}  // namespace

MonsterOutcome MonsterStep() {
  for (int i = 0; i < kMonsters; ++i) {
    Object& m = Chap[i];
    if (Party.Effect == EFFECT_FREEZE) {
      // Printed once for every monster, four times a frame.
      ShowFreezeCountDown();
    } else if (m.Dir == DIR_NONE) {
      Bob(m, i);
      continue;
    } else if (Party.Hunting != 0 || FrameCount % 2 == 1) {
      Roam(m, i);
    }
    if (m.Dir != DIR_NONE) DrawSprite(m.Y, m.X, m.Sprite, FLIP_NONE);
    if (Eat(&m) != 1) continue;
    if (Party.Hunting != 0) {
      DrawSprite(Man.Y, Man.X, SPR_CAUGHT, FLIP_NONE);
      return MonsterOutcome::kCaught;
    }
    EatMonster(m, i);
  }
  return MonsterOutcome::kNone;
}

uint8_t DeathSequence() {
  Spell(0);
  if (Party.Lives == 0) return 1;
  --Party.Lives;
  return 0;
}

void ReleaseStep() {
  if (CountDelay(static_cast<int16_t>(Party.ReleaseTimer)) <= 0) return;
  if (Party.ActiveMonsters >= kMonsters || Party.Effect == EFFECT_FREEZE) return;
  if (Party.Hunting != 1) {
    // No monster leaves the den during a fright.
    Party.ReleaseTimer = InitDelay(static_cast<int16_t>(random(3) + 2));
    return;
  }
  const uint8_t k = NextChap();
  // Only from the middle of its bobbing; else the timer stays run out and the next frame tries.
  if (k >= kMonsters || Chap[k].Y != kDenMiddleY) return;
  Activate(k);
  ++Party.ActiveMonsters;
  Party.ReleaseTimer = ArmRelease(static_cast<int16_t>(random(4) + 6));
}

void FrightEndStep() {
  if (Party.Hunting != 0) return;
  if (CountDelay(static_cast<int16_t>(Party.FrightTimer - kBlinkTicks)) > 0) {
    for (int i = 0; i < kMonsters; ++i) {
      Object& m = Chap[i];
      if (m.Dir == DIR_NONE) continue;
      m.Sprite = m.Sprite == SPR_SCARED ? OwnSprite(i) : SPR_SCARED;
      DrawSprite(m.Y, m.X, m.Sprite, FLIP_NONE);
    }
  }
  if (CountDelay(static_cast<int16_t>(Party.FrightTimer)) > 0) {
    Party.Hunting = 1;
    for (int i = 0; i < kMonsters; ++i) {
      Chap[i].Sprite = OwnSprite(i);
      // Frozen monsters are not drawn by their step, so they show their own colours now.
      if (Party.Effect == EFFECT_FREEZE)
        DrawSprite(Chap[i].Y, Chap[i].X, Chap[i].Sprite, FLIP_NONE);
    }
  }
}

void LetOffBomb() {
  for (int i = 0; i < kMonsters; ++i) {
    Object& m = Chap[i];
    if (m.Dir == DIR_NONE) continue;
    for (int j = 0; j < 4; ++j) {
      DrawSprite(m.Y, m.X, static_cast<uint8_t>(SPR_BLAST + j), FLIP_NONE);
      Play(static_cast<uint16_t>(j * 20), 100);
    }
    DeActivate(&m, i);
    Party.ActiveMonsters = 0;
    Party.Hunting = 1;
    Party.ReleaseTimer = ArmRelease(static_cast<int16_t>(random(6) + 3));
  }
  // A bomb is used up also when no monster was out.
  --Party.Bombs;
  DrawBombs();
}

}  // namespace vorbalix
