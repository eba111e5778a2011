// The five saved-game slots of games.dat: their names, saving and loading.
#pragma once

#include <cstdint>

namespace vorbalix {

constexpr int kSlots = 5;
constexpr int kSlotBytes = 503;  // one slot's stored form in games.dat
constexpr int kSlotNameBytes = 8;
extern char GameName[kSlots][kSlotNameBytes];

void ReadGameNames();  // the names of the five slots, from games.dat into GameName
// Writes the game in progress into a slot through the journal; false, with a line on stderr,
// when it could not.
bool StoreGame(int16_t slot);
uint8_t LoadGame(int16_t slot);  // 1 when the game was loaded

}  // namespace vorbalix
