// Steering: may an actor go on or turn here, and the monsters' choice of way at a cell.
#pragma once

#include <cstdint>

namespace vorbalix {

extern uint8_t DirTried[4];

int16_t Rast(int16_t r1, int16_t c1, int16_t r2, int16_t c2);
void InitDir();
uint8_t GenDir();
uint8_t SelectDir(int16_t row, int16_t col, uint8_t dir);
uint8_t Detect(int16_t x, int16_t y, uint8_t cur, uint8_t want);

}  // namespace vorbalix
