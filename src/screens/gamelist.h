// The list of saved games: choosing a slot with its name shown, naming it, saving into it.
#pragma once

#include <cstdint>

namespace vorbalix {

uint8_t SelectGame(uint8_t saving);  // 0 nothing chosen, else slot + 1
void SaveGame(int16_t slot);         // into games.dat; a save that fails is told on screen

}  // namespace vorbalix
