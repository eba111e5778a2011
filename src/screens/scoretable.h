// The score table screen: the ten best after a game, the name entry and the date text.
#pragma once

#include <cstdint>

#include "platform/cp866.h"

namespace vorbalix {

void WriteScoreTable();            // the score of the game just ended into the table, if good
void ShowScoreTable(int16_t row);  // 0-9: ask for that entry's name; 10: only show
uint16_t InputName(int16_t x, int16_t y, char* text, int16_t max);
// The line at the foot of the screen while a name is typed (score table, saved games).
inline constexpr auto kNamePrompt = CP866("Введите имя и нажмите $Enter$");
void ShowCursor(int16_t x, int16_t y, int16_t position);
void FormDate(uint8_t day, uint8_t month, uint16_t year, char* text);  // DD/MM/YY

}  // namespace vorbalix
