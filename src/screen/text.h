// Code-page-866 text in the 8x8 font, with "$" highlighting, and framed windows with shadows.
#pragma once

#include <cstdint>

namespace vorbalix {

// 256 glyphs of 8 bytes, row by row, bit 7 the leftmost pixel.
extern const uint8_t Font8x8[2048];

// "\n" starts a line 12 pixels lower at the starting x; "$" swaps the two colours.
void Print(int16_t x, int16_t y, uint8_t color1, uint8_t color2, const char* text);

// A box filled with `fill`, a double frame in `frame`, a black shadow 6 pixels right and below.
void Window(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t frame, uint8_t fill);

}  // namespace vorbalix
