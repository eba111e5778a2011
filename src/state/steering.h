// Steering: may an actor go on or turn here, and the monsters' choice of way at a cell.
#pragma once

#include <cstdint>

#include "state/actors.h"
#include "state/maze.h"

namespace vorbalix {

extern uint8_t DirTried[4];

int16_t Rast(int16_t r1, int16_t c1, int16_t r2, int16_t c2);
void InitDir();
uint8_t GenDir();
uint8_t SelectDir(int16_t row, int16_t col, uint8_t dir);

inline bool IsVertical(uint8_t dir) {
  return dir == DIR_UP || dir == DIR_DOWN;
}
inline bool IsHorizontal(uint8_t dir) {
  return dir == DIR_LEFT || dir == DIR_RIGHT;
}

// Whether an actor at (x, y) moving `cur` may go on (want == cur) or turn to `want` here. Inline:
// every actor asks it in every frame.
inline uint8_t Detect(int16_t x, int16_t y, uint8_t cur, uint8_t want) {
  int16_t dx = 0;
  int16_t dy = 0;
  Deltas(want, &dx, &dy);
  const uint8_t row = static_cast<uint8_t>(GetRow(y));
  const uint8_t col = static_cast<uint8_t>(GetCol(x));
  const uint8_t k = GetKnot(static_cast<int16_t>(row + dy), static_cast<int16_t>(col + dx));
  const int16_t mx = static_cast<int16_t>(static_cast<int16_t>(x - 10) % 13);
  const int16_t my = static_cast<int16_t>(static_cast<int16_t>(y - 12) % 11);
  if (want == cur) {
    if (k != KNOT_WALL) return 1;
    // Moving up or left the actor already counts as in the cell it enters: let it finish the
    // step and stop only once aligned.
    if (IsVertical(want)) return my != 0 ? 1 : 0;
    if (IsHorizontal(want)) return mx != 0 ? 1 : 0;
    return 0;
  }
  if (want == Opposite(cur)) return 1;
  if ((IsVertical(want) && mx == 0) || (IsHorizontal(want) && my == 0)) {
    return k != KNOT_WALL ? 1 : 0;
  }
  return 0;
}

}  // namespace vorbalix
