// The maze screen: the whole grid, the status line, the wall colours, and decimal numbers.
#pragma once

#include <cstdint>

namespace vorbalix {

// Wall colours in force: (red, green, blue) for palette entries 131, 133, 135.
extern uint8_t Colors[9];
extern const uint8_t kBuiltInColors[9];
extern char NumBuffer[13];

void DrawLevel();
void SetWalls();
void HideWalls();
void PrintToStatus(uint32_t value, int16_t x, uint8_t color, uint8_t pad);
void DrawScore();  // also grants the extra life when Score passes BonusScore
void DrawLives();
void DrawBombs();

void ultoa_(uint32_t value, char* buffer, uint8_t pad);  // pad 1: at least two digits
void strrev_(char* text);
uint16_t strlen_(const char* text);

}  // namespace vorbalix
