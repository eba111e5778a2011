// The display palette's 6-bit components as the 8-bit colours that screens and picture files show.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

// 0-63 to 0-255 with both ends exact (42 gives 170, 63 gives 255); bits above the six are no
// part of the colour, as on the VGA's palette.
constexpr uint8_t EightBit(uint8_t six) {
  six &= 0x3F;
  return static_cast<uint8_t>((six << 2) | (six >> 4));
}

// Where a packed 32-bit pixel keeps each channel, and the bits that make it opaque.
struct PixelLayout {
  uint8_t red_shift, green_shift, blue_shift;
  uint32_t opaque;
};
constexpr PixelLayout kArgbPixels{16, 8, 0, 0xFF000000u};
// Red, green, blue, alpha bytes in memory order on a little-endian machine (a canvas's pixels).
constexpr PixelLayout kRgbaBytes{0, 8, 16, 0xFF000000u};

// The 256 colours of a 6-bit palette as 8-bit red, green, blue bytes.
inline void PaletteToRgb(const uint8_t* palette6, uint8_t* rgb) {
  for (int i = 0; i < kPaletteBytes; ++i) rgb[i] = EightBit(palette6[i]);
}

// The 256 colours of a 6-bit palette as packed pixels.
inline void PaletteToPixels(const uint8_t* palette6, const PixelLayout& layout, uint32_t* pixels) {
  for (int i = 0; i < kPaletteBytes / 3; ++i) {
    pixels[i] = layout.opaque | uint32_t{EightBit(palette6[i * 3])} << layout.red_shift |
                uint32_t{EightBit(palette6[i * 3 + 1])} << layout.green_shift |
                uint32_t{EightBit(palette6[i * 3 + 2])} << layout.blue_shift;
  }
}

}  // namespace platform
