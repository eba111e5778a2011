// Drawing helpers for the pictures: dithered gradients, shaded lettering, scaled sprites.
#pragma once

#include <cstdint>

namespace vorbalix::pictures {

// A vertical gradient over the palette entries `from` to `to` (a ramp of neighbouring entries),
// ordered-dithered between neighbours so that it shows no bands.
void Gradient(int x1, int y1, int x2, int y2, uint8_t from, uint8_t to);

// Sprinkles `count` stars (white and greys) at fixed random places of the rectangle.
void Stars(int x1, int y1, int x2, int y2, int count, uint32_t seed);

// Lettering in our font scaled 2 or 4 times with smoothed diagonals, filled top to bottom with
// the palette ramp `top`..`bottom`, lit from above, outlined in `outline` and with a shadow.
struct Lettering {
  int scale = 4;
  uint8_t top = 64;
  uint8_t bottom = 79;
  uint8_t light = 15;
  uint8_t outline = 0;
  int shadow = 3;
};
int LetteringWidth(const char* text, const Lettering& style);
void DrawLettering(int x, int y, const char* text, const Lettering& style);
void DrawLetteringCentred(int y, const char* text, const Lettering& style);

// A built sprite scaled `scale` times; colour 0 is left out so the sprite sits on any background.
void DrawSpriteScaled(int x, int y, uint8_t sprite, uint8_t mirror, int scale);

// Text through Print, centred on the screen.
void PrintCentred(int y, uint8_t color1, uint8_t color2, const char* text);
int TextWidth(const char* text);  // pixels of the longest line, "$" not counted

}  // namespace vorbalix::pictures
