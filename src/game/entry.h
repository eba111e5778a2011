// Program entry: start-up, the title show, the main menu, a new game, and the exit.
#pragma once

#include <cstdint>

namespace vorbalix {

extern const char* const MainNames[2];
extern const char* const HelpNames[5];

// The game's main: returns only when the graphics mode cannot be set.
void VorbMain();

// Closes the data files, restores the display mode and ends the run (throws platform::RunEnded).
[[noreturn]] void Close_System(uint8_t status);

// The new-game set-up of Party and BonusScore.
void NewGameSetup();

// The main menu loop; never returns (the program ends through Close_System).
[[noreturn]] void MainMenu();

}  // namespace vorbalix
