// The palette Table, palette.dat and the PCX picture reader.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vorbalix {

// The system's palette: 256 x (red, green, blue), 6-bit values.
extern uint8_t Table[platform::kPaletteBytes];
extern const uint8_t kDefaultPalette[platform::kPaletteBytes];

void setallpalette();  // Table into the display palette
void setpalette(int16_t entry, uint8_t red, uint8_t green, uint8_t blue);  // display only
void ReadPalette();  // palette.dat into Table, then setallpalette

// Results of ReadPCX.
constexpr uint8_t PCX_OK = 0;
constexpr uint8_t PCX_NO_FILE = 1;
constexpr uint8_t PCX_NO_MEMORY = 2;
constexpr uint8_t PCX_BAD_HEADER = 3;

extern uint8_t PcxHeader[128];
uint8_t ReadPCX(const char* name);

}  // namespace vorbalix
