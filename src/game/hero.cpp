// The hero's step of a frame: a queued turn, one pixel of movement, the mouth, eating, tunnels.
#include <array>

#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "game/frame.h"
#include "platform/platform.h"
#include "screen/graph.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"
#include "state/steering.h"
#include "state/timers.h"

namespace vorbalix {

namespace {

// The tunnels' screen edges: the sprite box touches the left or the right border.
constexpr int16_t kLeftEdgeX = 0;
constexpr int16_t kRightEdgeX = 307;
// The grid's outer columns, where a hero coming out of a tunnel is back in normal movement.
constexpr int16_t kFirstColX = 10;
constexpr int16_t kLastColX = 296;

// Mouth frame by the offset within the cell along the movement.
constexpr std::array<uint8_t, 11> kVerticalFrame = {0, 0, 1, 1, 2, 2, 2, 1, 1, 0, 0};
constexpr std::array<uint8_t, 13> kHorizontalFrame = {0, 0, 1, 1, 1, 2, 2, 2, 1, 1, 1, 0, 0};
constexpr int kVerticalCentre = 5;
constexpr int kHorizontalCentre = 6;

// Offsets of positions from a loaded game may be negative; the tables need 0..n-1.
int Offset(int value, int n) {
  const int o = value % n;
  return o < 0 ? o + n : o;
}

void TakeQueuedTurn() {
  if (TurnRead == TurnWrite) return;
  const auto want = static_cast<uint8_t>(KeyTurns[TurnRead]);
  if (Detect(Man.X, Man.Y, Man.Dir, want) == 1) {
    if (Opposite(want) == Man.Dir && Man.X > 10 && Man.X < 297) ReSprite(want);
    Man.Dir = want;
    TurnRead = static_cast<uint8_t>((TurnRead + 1) % kTurnSlots);
  } else if (Man.Dir == DIR_NONE) {
    TurnRead = static_cast<uint8_t>((TurnRead + 1) % kTurnSlots);
  }
}

void GoOnOrStop() {
  if (Detect(Man.X, Man.Y, Man.Dir, Man.Dir) != 0) return;
  const auto row = static_cast<uint8_t>(GetRow(Man.Y));
  const auto col = static_cast<uint8_t>(GetCol(Man.X));
  if (GetObject(row, col) == CELL_TUNNEL) {
    Party.InTunnel = 1;
  } else {
    Man.Dir = DIR_NONE;
  }
}

// The first tunnel pair whose value for this side is the hero's row carries him across.
void JumpAcross() {
  const int side = Man.X == kLeftEdgeX ? 0 : 1;
  const auto v = static_cast<uint8_t>(Man.Y - 12);
  for (int k = 0; k < 3; ++k) {
    if (Ports[2 * k + side] != v) continue;
    DrawSprite(Man.Y, Man.X, SPR_EMPTY, FLIP_NONE);
    Man.Y = static_cast<int16_t>(Ports[2 * k + 1 - side] + 12);
    Man.X = Man.X == kLeftEdgeX ? kRightEdgeX : kLeftEdgeX;
    return;
  }
}

// The one-pixel column the hero leaves, in video memory directly (only what lies on screen).
void ClearColumn(int x, int y) {
  if (x < 0 || x >= platform::kScreenWidth) return;
  for (int r = y; r < y + kSpriteHeight; ++r) {
    if (r >= 0 && r < platform::kScreenHeight) VideoBase[r * platform::kScreenWidth + x] = 0;
  }
}

void TunnelStep() {
  if (Man.X == kLeftEdgeX || Man.X == kRightEdgeX) {
    JumpAcross();
  } else if ((Man.Dir == DIR_LEFT && Man.X == kLastColX) ||
             (Man.Dir == DIR_RIGHT && Man.X == kFirstColX)) {
    Party.InTunnel = 0;
  }
  const bool left = Man.Dir == DIR_LEFT;
  ClearColumn(left ? Man.X + 12 : Man.X, Man.Y);
  // A mouth without a matching pair bounces the hero between the edge and the next pixel.
  int x = Man.X + (left ? -1 : 1);
  if (x < 0) {
    x = 1;
  } else if (x > kRightEdgeX) {
    x = kRightEdgeX - 1;
  }
  Man.X = static_cast<int16_t>(x);
  DrawSprite(Man.Y, Man.X, Man.Sprite, static_cast<uint8_t>(Man.Aux));
}

// Sets the mouth frame; true when the hero is at the centre of a cell.
bool AnimateMouth() {
  if (Man.Dir == DIR_UP || Man.Dir == DIR_DOWN) {
    const int o = Offset(Man.Y - 12, kSpriteHeight);
    Man.Sprite = static_cast<uint8_t>(SPR_HERO_DOWN + kVerticalFrame[o]);
    Man.Aux = static_cast<int8_t>(Man.Dir == DIR_UP ? FLIP_UPDOWN : FLIP_NONE);
    return o == kVerticalCentre;
  }
  if (Man.Dir == DIR_LEFT || Man.Dir == DIR_RIGHT) {
    const int o = Offset(Man.X - 10, kSpriteWidth);
    Man.Sprite = static_cast<uint8_t>(SPR_HERO_RIGHT + kHorizontalFrame[o]);
    Man.Aux = static_cast<int8_t>(Man.Dir == DIR_LEFT ? FLIP_LEFTRIGHT : FLIP_NONE);
    return o == kHorizontalCentre;
  }
  return false;
}

void EatPill() {
  if (Party.ActiveMonsters > 0 && Party.Hunting == 1) {
    Party.Hunting = 0;
    Party.EatenCount = 0;
    Party.FrightTimer = InitDelay(static_cast<int16_t>(random(5) + 10));
    for (Object& m : Chap) {
      if (m.Dir != DIR_NONE) m.Sprite = SPR_SCARED;
    }
  } else {
    Party.Score += 10;
    DrawScore();
  }
}

void EatAtCentre() {
  const uint16_t n = NumSprite(Man.Dir);
  if (n >= kCells) return;
  if (Level[n] == CELL_DOT) {
    Party.Score += 5;
    --Party.DotsLeft;
    DrawScore();
    Level[n] = CELL_EMPTY;
  } else if (Level[n] == CELL_PILL) {
    EatPill();
    Level[n] = CELL_EMPTY;
  }
}

}  // namespace

void HeroStep() {
  TakeQueuedTurn();
  GoOnOrStop();
  int16_t dx = 0;
  int16_t dy = 0;
  Deltas(Man.Dir, &dx, &dy);
  if (Party.InTunnel == 1) {
    TunnelStep();
    return;
  }
  if (Man.Dir == DIR_NONE) return;
  if (AnimateMouth()) EatAtCentre();
  HideSprite(&Man);
  Man.X = static_cast<int16_t>(Man.X + dx);
  Man.Y = static_cast<int16_t>(Man.Y + dy);
  DrawSprite(Man.Y, Man.X, Man.Sprite, static_cast<uint8_t>(Man.Aux));
}

}  // namespace vorbalix
