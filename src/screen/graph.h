// Drawing primitives on the 320x200 frame buffer, and the display mode.
#pragma once

#include <cstdint>

namespace vorbalix {

constexpr int16_t kMaxX = 319;
constexpr int16_t kMaxY = 199;

// The frame buffer (64,000 palette indices, row by row) and the shared working pointer of the
// block-drawing routines.
extern uint8_t* const VideoBase;
extern uint8_t* Video;

uint8_t initgraph();          // 1 when the 320x200x256 mode is on
void savemode(uint8_t save);  // non-zero: remember the mode; zero: restore it

// y is 8-bit in these, as the screen has 200 rows. Nothing is written outside the screen.
void putpixel(int16_t x, uint8_t y, uint8_t color);
uint8_t getpixel(int16_t x, uint8_t y);  // 0 outside the screen
void line(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2, uint8_t color);
void rectangle(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2, uint8_t color);
void bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
uint16_t imagesize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void getimage(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2, uint8_t* buffer);
void putimage(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2, const uint8_t* buffer);
// Mode 0 fill, 1 AND, 2 XOR, 3 OR with the colour; any other mode changes nothing.
void chand(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color, uint8_t mode);

}  // namespace vorbalix
