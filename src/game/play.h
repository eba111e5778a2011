// A game: the level sequence, the frame loop of one level, the count-down and the black-out.
#pragma once

#include <cstdint>

namespace vorbalix {

constexpr uint8_t GAME_CLEARED = 0;
constexpr uint8_t GAME_OVER = 1;
constexpr uint8_t GAME_ABORTED = 3;

void Draw();          // plays one whole game from the present Party
uint8_t ThisGame();   // plays one level
uint8_t AbortGame();  // "Прервать игру?": 1 yes, 0 no
void StartLevel();    // the count-down that opens every life
void EndLevel();      // the black-out that closes every level

}  // namespace vorbalix
