// Where the picture goes in the window for each aspect and filter, and the palette's colours.
#include <gtest/gtest.h>

#include "platform/colors.h"
#include "platform/sdl/sdl_video.h"

namespace platform::sdl {
namespace {

struct LayoutCase {
  int out_w, out_h;
  Aspect aspect;
  Filter filter;
  PictureRect dst;
  int prescale_x, prescale_y;
};

TEST(SdlLayout, PictureInTheWindow) {
  const LayoutCase cases[] = {
      // 4:3, exact double size: the picture fills the window.
      {640, 480, Aspect::k4x3, Filter::kSharp, {0, 0, 640, 480}, 2, 3},
      {640, 480, Aspect::k4x3, Filter::kNearest, {0, 0, 640, 480}, 1, 1},
      // A wide window: sharp fills its height, nearest keeps an integer multiple, both centred.
      {1000, 600, Aspect::k4x3, Filter::kSharp, {100, 0, 800, 600}, 3, 3},
      {1000, 600, Aspect::k4x3, Filter::kNearest, {180, 60, 640, 480}, 1, 1},
      // A tall window.
      {640, 1000, Aspect::k4x3, Filter::kSharp, {0, 260, 640, 480}, 2, 3},
      // 1:1.
      {640, 400, Aspect::k1x1, Filter::kNearest, {0, 0, 640, 400}, 1, 1},
      {640, 480, Aspect::k1x1, Filter::kNearest, {0, 40, 640, 400}, 1, 1},
      {1920, 1080, Aspect::k1x1, Filter::kSharp, {96, 0, 1728, 1080}, 6, 6},
      {1920, 1080, Aspect::k1x1, Filter::kNearest, {160, 40, 1600, 1000}, 1, 1},
      // Smaller than one screen: all of it still shows.
      {200, 100, Aspect::k4x3, Filter::kNearest, {33, 0, 133, 100}, 1, 1},
      {200, 100, Aspect::k4x3, Filter::kSharp, {33, 0, 133, 100}, 1, 1},
      // A 4K monitor: the intermediate picture stays within bounds.
      {3840, 2160, Aspect::k4x3, Filter::kSharp, {480, 0, 2880, 2160}, 8, 8},
      // A degenerate size from a window system never gives an empty picture.
      {0, 0, Aspect::k4x3, Filter::kSharp, {0, 0, 1, 1}, 1, 1},
  };
  for (const LayoutCase& c : cases) {
    const PictureLayout layout = LayoutPicture(c.out_w, c.out_h, c.aspect, c.filter);
    const std::string where = std::to_string(c.out_w) + "x" + std::to_string(c.out_h) +
                              (c.aspect == Aspect::k4x3 ? " 4:3" : " 1:1") +
                              (c.filter == Filter::kSharp ? " sharp" : " nearest");
    EXPECT_EQ(layout.dst, c.dst) << where << ": got " << layout.dst.x << "," << layout.dst.y << " "
                                 << layout.dst.w << "x" << layout.dst.h;
    EXPECT_EQ(layout.prescale_x, c.prescale_x) << where;
    EXPECT_EQ(layout.prescale_y, c.prescale_y) << where;
  }
}

TEST(SdlLayout, DefaultWindowFitsTheDesktop) {
  EXPECT_EQ(FittingScale(1024, 768, Aspect::k4x3), 2);
  EXPECT_EQ(FittingScale(1920, 1080, Aspect::k4x3), 4);
  EXPECT_EQ(FittingScale(1920, 1080, Aspect::k1x1), 4);
  EXPECT_EQ(FittingScale(2560, 1440, Aspect::k1x1), 6);
  EXPECT_EQ(FittingScale(320, 200, Aspect::k4x3), 1);
}

TEST(SdlLayout, PaletteComponentsScaleToEightBits) {
  uint8_t palette[kPaletteBytes] = {};
  const uint8_t entries[][3] = {{0, 0, 0}, {63, 42, 21}, {1, 32, 62}, {0xFF, 0x40, 0x7F}};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) palette[i * 3 + c] = entries[i][c];
  uint32_t argb[256];
  PaletteToPixels(palette, kArgbPixels, argb);
  EXPECT_EQ(argb[0], 0xFF000000u);
  EXPECT_EQ(argb[1], 0xFFFFAA55u);
  EXPECT_EQ(argb[2], 0xFF0482FBu);
  EXPECT_EQ(argb[3], 0xFFFF00FFu);  // only the low six bits count, as on the VGA
}

}  // namespace
}  // namespace platform::sdl
