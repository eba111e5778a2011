// The level file levels.dat and the colour-set file colors.dat.
#pragma once

#include <cstdint>

namespace vorbalix {

extern uint32_t Colors3;  // colour sets in colors.dat

uint8_t LoadLevel(uint32_t n);  // maze record n (1-based) into Level and Ports, then LoadColors
void LoadColors();              // colour set ColorSetNo into Colors, when colors.dat is usable
uint8_t ReadColors();           // opens colors.dat and counts its sets

}  // namespace vorbalix
