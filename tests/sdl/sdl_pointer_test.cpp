// The mouse in the window: a window pixel maps to the screen pixel that the picture shows there.
#include <gtest/gtest.h>

#include "platform/scaler.h"

namespace platform::sdl {
namespace {

TEST(SdlPointer, EveryScreenPixelIsFoundUnderItsOwnWindowPixels) {
  const struct {
    int w, h;
  } sizes[] = {{640, 480}, {960, 720}, {1000, 600}, {641, 1000}, {400, 260}, {1920, 1080}};
  for (const auto& size : sizes) {
    for (const Aspect aspect : {Aspect::k4x3, Aspect::k1x1}) {
      for (const Filter filter : {Filter::kSharp, Filter::kNearest}) {
        const PictureRect dst = LayoutPicture(size.w, size.h, aspect, filter).dst;
        const std::string name = std::to_string(size.w) + "x" + std::to_string(size.h) +
                                 (aspect == Aspect::k4x3 ? " 4:3" : " 1:1");
        // The middle of the window pixels that show screen row 100 and screen column 0.
        const int mid_y = dst.y + 201 * dst.h / (2 * kScreenHeight);
        const int left_x = dst.x + dst.w / (2 * kScreenWidth);
        for (int s = 0; s < kScreenWidth; s += 7) {
          // The first window column that shows screen column s.
          const int px = dst.x + (s * dst.w + kScreenWidth - 1) / kScreenWidth;
          int sx = -1, sy = -1;
          ScreenPointAt(dst, px, mid_y, &sx, &sy);
          ASSERT_EQ(sx, s) << name;
          EXPECT_EQ(sy, kScreenHeight / 2) << name;
        }
        for (int s = 0; s < kScreenHeight; s += 5) {
          const int py = dst.y + (s * dst.h + kScreenHeight - 1) / kScreenHeight;
          int sx = -1, sy = -1;
          ScreenPointAt(dst, left_x, py, &sx, &sy);
          ASSERT_EQ(sy, s) << name;
          EXPECT_EQ(sx, 0) << name;
        }
        // Outside the picture, on the bars: the nearest edge of the screen.
        int sx = -1, sy = -1;
        ScreenPointAt(dst, dst.x - 5, dst.y + dst.h + 5, &sx, &sy);
        EXPECT_EQ(sx, 0) << name;
        EXPECT_EQ(sy, kScreenHeight - 1) << name;
        ScreenPointAt(dst, size.w + 100, -100, &sx, &sy);
        EXPECT_EQ(sx, kScreenWidth - 1) << name;
        EXPECT_EQ(sy, 0) << name;
      }
    }
  }
}

}  // namespace
}  // namespace platform::sdl
