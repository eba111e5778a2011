// The five saved-game slots of games.dat: the list screen, saving and loading.
#pragma once

#include <cstdint>

namespace vorbalix {

constexpr int kSlots = 5;
constexpr int kSlotBytes = 503;  // one slot's stored form in games.dat
constexpr int kSlotNameBytes = 8;
extern char GameName[kSlots][kSlotNameBytes];

uint8_t SelectGame(uint8_t saving);  // 0 nothing chosen, else slot + 1
void SaveGame(int16_t slot);
uint8_t LoadGame(int16_t slot);  // 1 when the game was loaded

}  // namespace vorbalix
