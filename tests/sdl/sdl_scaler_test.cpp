// The scaler's window pixels against the slow reference, whole and after partial updates.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "platform/sdl/sdl_video.h"
#include "scaler_reference.h"

namespace platform::sdl {
namespace {

struct Size {
  int w, h;
};

// Window sizes that give whole multiples, uneven fits, bars on either side and a tiny window.
constexpr Size kSizes[] = {{640, 480},   {960, 720}, {1000, 600}, {641, 1000},
                           {1920, 1080}, {333, 217}, {200, 100},  {320, 200}};

std::string Name(Size s, Aspect aspect, Filter filter) {
  return std::to_string(s.w) + "x" + std::to_string(s.h) +
         (aspect == Aspect::k4x3 ? " 4:3" : " 1:1") +
         (filter == Filter::kSharp ? " sharp" : " nearest");
}

// A palette of distinct colours and a screen with single-pixel detail everywhere.
struct Screen {
  uint32_t argb[256];
  std::vector<uint8_t> frame = std::vector<uint8_t>(kScreenBytes);
  Screen() {
    uint8_t palette[kPaletteBytes];
    for (int i = 0; i < kPaletteBytes; ++i) palette[i] = static_cast<uint8_t>((i * 37 + 11) % 64);
    PaletteToPixels(palette, kArgbPixels, argb);
    for (int i = 0; i < kScreenBytes; ++i) frame[i] = static_cast<uint8_t>((i * 7 + i / 320) % 251);
  }
};

std::vector<uint32_t> DrawAll(Scaler& scaler, const Screen& screen) {
  std::vector<uint32_t> out(static_cast<size_t>(scaler.out_w()) * scaler.out_h(), 0x12345678u);
  const PixelTarget target{out.data(), scaler.out_w(), 0, 0};
  scaler.DrawBorders(0xFF000000u, target);
  scaler.Draw(screen.frame.data(), screen.argb, scaler.layout().dst, target);
  return out;
}

// Within `tolerance` in every channel; the first pixel that is not, if any.
bool Close(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int w,
           int tolerance, std::string* where) {
  for (size_t i = 0; i < want.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = (got[i] >> shift) & 0xFF, b = (want[i] >> shift) & 0xFF;
      if (std::abs(a - b) > tolerance) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel %zu,%zu: %08X, expected %08X", i % w, i / w, got[i],
                      want[i]);
        *where = text;
        return false;
      }
    }
  }
  return true;
}

TEST(SdlScaler, MatchesTheSlowReferenceForEveryAspectFilterAndSize) {
  const Screen screen;
  for (const Size size : kSizes) {
    for (const Aspect aspect : {Aspect::k4x3, Aspect::k1x1}) {
      for (const Filter filter : {Filter::kSharp, Filter::kNearest}) {
        Scaler scaler;
        scaler.Configure(size.w, size.h, aspect, filter);
        const std::vector<uint32_t> want =
            ReferencePicture(screen.frame.data(), screen.argb, size.w, size.h, aspect, filter);
        std::string where;
        // Nearest copies pixels; the sharp blend's weights are kept to 1/256.
        EXPECT_TRUE(Close(DrawAll(scaler, screen), want, size.w, filter == Filter::kNearest ? 0 : 2,
                          &where))
            << Name(size, aspect, filter) << ": " << where;
      }
    }
  }
}

// The sharp fit blends only at the edges between screen pixels: at 640x480 every column is a
// pure copy (an exact double), and rows alternate between pure and blended (200 -> 480).
TEST(SdlScaler, SharpBlendsOnlyAtPixelEdges) {
  const Screen screen;
  Scaler scaler;
  scaler.Configure(640, 480, Aspect::k4x3, Filter::kSharp);
  const std::vector<uint32_t> out = DrawAll(scaler, screen);
  int pure_rows = 0;
  for (int y = 0; y < 480; ++y) {
    bool pure = true;
    for (int x = 0; x < 640; ++x) {
      pure &= out[y * 640 + x] == screen.argb[screen.frame[(y * 200 / 480) * 320 + x / 2]] ||
              out[y * 640 + x] == screen.argb[screen.frame[((y * 200 + 199) / 480) * 320 + x / 2]];
    }
    pure_rows += pure;
  }
  EXPECT_GE(pure_rows, 200);  // most of every screen row shows unblended
  EXPECT_LT(pure_rows, 480);  // and the fractional edges are blended
}

// A change drawn through ChangedBands and Affected leaves the window exactly as a full redraw of
// the new screen does, wherever the change lies (edges, corners, single pixels, big areas).
TEST(SdlScaler, PartialUpdatesEqualAFullRedraw) {
  std::mt19937 random(2024);
  for (const Size size : {Size{960, 720}, Size{1000, 600}, Size{333, 217}, Size{640, 400}}) {
    for (const Filter filter : {Filter::kSharp, Filter::kNearest}) {
      Screen screen;
      Scaler scaler;
      scaler.Configure(size.w, size.h, Aspect::k4x3, filter);
      std::vector<uint32_t> window = DrawAll(scaler, screen);
      for (int step = 0; step < 40; ++step) {
        const std::vector<uint8_t> before = screen.frame;
        const int w = 1 + static_cast<int>(random() % (step % 8 == 0 ? 320 : 14));
        const int h = 1 + static_cast<int>(random() % (step % 8 == 0 ? 200 : 12));
        const int x0 = static_cast<int>(random() % (321 - w)),
                  y0 = static_cast<int>(random() % (201 - h));
        const uint8_t colour = static_cast<uint8_t>(random());
        for (int y = y0; y < y0 + h; ++y)
          for (int x = x0; x < x0 + w; ++x)
            screen.frame[y * 320 + x] = colour ^ static_cast<uint8_t>(x);
        std::vector<PictureRect> bands;
        ChangedBands(screen.frame.data(), before.data(), &bands);
        for (const PictureRect& band : bands) {
          scaler.Draw(screen.frame.data(), screen.argb, scaler.Affected(band),
                      {window.data(), size.w, 0, 0});
        }
        ASSERT_EQ(window, DrawAll(scaler, screen))
            << Name(size, Aspect::k4x3, filter) << " after change " << step << " at " << x0 << ","
            << y0 << " " << w << "x" << h;
      }
    }
  }
}

TEST(SdlScaler, ChangedBandsFindTheChangedColumnsAndRows) {
  std::vector<uint8_t> before(kScreenBytes, 0), now(kScreenBytes, 0);
  std::vector<PictureRect> bands;
  ChangedBands(now.data(), before.data(), &bands);
  EXPECT_TRUE(bands.empty());
  now[3 * 320 + 5] = 1;      // band 0
  now[6 * 320 + 300] = 1;    // band 0 too: widens it
  now[199 * 320 + 319] = 1;  // the last pixel
  ChangedBands(now.data(), before.data(), &bands);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0], (PictureRect{5, 3, 296, 4}));
  EXPECT_EQ(bands[1], (PictureRect{319, 199, 1, 1}));
}

// A target that holds only part of the window (a locked texture area) gets exactly that part.
TEST(SdlScaler, DrawsIntoATargetOffsetInTheWindow) {
  const Screen screen;
  Scaler scaler;
  scaler.Configure(960, 720, Aspect::k4x3, Filter::kSharp);
  const std::vector<uint32_t> whole = DrawAll(scaler, screen);
  const PictureRect area{101, 203, 57, 33};
  std::vector<uint32_t> part(static_cast<size_t>(area.w) * area.h, 0);
  scaler.Draw(screen.frame.data(), screen.argb, area, {part.data(), area.w, area.x, area.y});
  for (int y = 0; y < area.h; ++y)
    for (int x = 0; x < area.w; ++x)
      ASSERT_EQ(part[y * area.w + x], whole[(area.y + y) * 960 + area.x + x]) << x << "," << y;
}

}  // namespace
}  // namespace platform::sdl
