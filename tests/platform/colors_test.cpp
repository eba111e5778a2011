// The palette's 6-bit components as 8-bit colours: the scale, and the packed pixel layouts.
#include "platform/colors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace platform {
namespace {

TEST(Colors, SixBitsScaleToEightWithBothEndsExact) {
  // Within one of v * 255 / 63 at every level, each level above the last; what lies above the
  // six bits is dropped.
  for (int v = 0; v < 64; ++v) {
    const uint8_t six = static_cast<uint8_t>(v);
    EXPECT_LT(std::abs(EightBit(six) - v * 255.0 / 63), 1.0) << v;
    EXPECT_EQ(EightBit(six | 0xC0), EightBit(six)) << v;
    if (v > 0) {
      EXPECT_GT(EightBit(six), EightBit(six - 1)) << v;
    }
  }
  EXPECT_EQ(EightBit(0), 0);
  EXPECT_EQ(EightBit(42), 170);
  EXPECT_EQ(EightBit(63), 255);
}

TEST(Colors, PaletteGivesBytesAndPackedPixelsOfEachLayout) {
  std::array<uint8_t, kPaletteBytes> palette{};
  for (int i = 0; i < kPaletteBytes; ++i) palette[i] = static_cast<uint8_t>(i * 7 % 64);
  palette[3 * 200 + 0] = 63, palette[3 * 200 + 1] = 42, palette[3 * 200 + 2] = 1;
  std::array<uint8_t, kPaletteBytes> rgb{};
  PaletteToRgb(palette.data(), rgb.data());
  EXPECT_EQ(rgb[600], 255);
  EXPECT_EQ(rgb[601], 170);
  EXPECT_EQ(rgb[602], 4);

  std::array<uint32_t, 256> argb{}, rgba{};
  PaletteToPixels(palette.data(), kArgbPixels, argb.data());
  PaletteToPixels(palette.data(), kRgbaBytes, rgba.data());
  EXPECT_EQ(argb[200], 0xFFFFAA04u);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* r = &rgb[i * 3];
    EXPECT_EQ(argb[i], 0xFF000000u | uint32_t{r[0]} << 16 | uint32_t{r[1]} << 8 | r[2]) << i;
    // The canvas's bytes, red first: the lowest byte of a little-endian word.
    EXPECT_EQ(rgba[i], uint32_t{r[0]} | uint32_t{r[1]} << 8 | uint32_t{r[2]} << 16 | 0xFF000000u)
        << i;
  }
}

}  // namespace
}  // namespace platform
