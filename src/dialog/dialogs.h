// The question and message windows and the menu selector.
#pragma once

#include <cstdint>

namespace vorbalix {

// Length of the longest line; the number of lines goes through `lines`.
int16_t seglen(const char* text, int16_t* lines);

// A centred window with the question and the Enter/Esc legend: 1 for Enter, 0 for Esc.
// The screen under it is restored exactly.
uint8_t Ask(const char* text);

// A centred window with the message alone; any key closes it. Keys typed before it showed are
// dropped, and the screen under it is restored exactly.
void Tell(const char* text);

// Moves the screen strip (x1, y1)-(x2, y2) by dy rows, one row at a time.
void MoveSelector(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dy);

}  // namespace vorbalix
