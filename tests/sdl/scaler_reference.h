// The window's picture computed the slow way, and the known screen the window tests show.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/scaler.h"

namespace platform::sdl {

// Sharp: the screen scaled up by the layout's whole multiples with nearest, then sampled
// bilinearly (edges clamped) at the centre of each window pixel. Nearest: the screen pixel under
// each window pixel's centre. Black outside the picture. Pixels as 0xFFRRGGBB.
inline std::vector<uint32_t> ReferencePicture(const uint8_t* frame, const uint32_t* argb, int out_w,
                                              int out_h, Aspect aspect, Filter filter) {
  const PictureLayout layout = LayoutPicture(out_w, out_h, aspect, filter);
  const PictureRect& d = layout.dst;
  std::vector<uint32_t> out(static_cast<size_t>(out_w) * out_h, 0xFF000000u);
  const int big_w = kScreenWidth * layout.prescale_x, big_h = kScreenHeight * layout.prescale_y;
  auto big = [&](int x, int y, int shift) {
    const uint8_t index = frame[(y / layout.prescale_y) * kScreenWidth + x / layout.prescale_x];
    return static_cast<double>((argb[index] >> shift) & 0xFF);
  };
  for (int y = d.y; y < d.y + d.h; ++y) {
    for (int x = d.x; x < d.x + d.w; ++x) {
      uint32_t pixel = 0xFF000000u;
      if (filter == Filter::kNearest) {
        const int sx = static_cast<int>((x - d.x + 0.5) * kScreenWidth / d.w);
        const int sy = static_cast<int>((y - d.y + 0.5) * kScreenHeight / d.h);
        pixel = argb[frame[sy * kScreenWidth + sx]];
      } else {
        const double u = std::clamp((x - d.x + 0.5) * big_w / d.w - 0.5, 0.0, big_w - 1.0);
        const double v = std::clamp((y - d.y + 0.5) * big_h / d.h - 0.5, 0.0, big_h - 1.0);
        const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
        const int x1 = std::min(x0 + 1, big_w - 1), y1 = std::min(y0 + 1, big_h - 1);
        const double fx = u - x0, fy = v - y0;
        for (int shift = 0; shift < 24; shift += 8) {
          const double top = big(x0, y0, shift) * (1 - fx) + big(x1, y0, shift) * fx;
          const double bottom = big(x0, y1, shift) * (1 - fx) + big(x1, y1, shift) * fx;
          pixel |= static_cast<uint32_t>(std::lround(top * (1 - fy) + bottom * fy)) << shift;
        }
      }
      out[static_cast<size_t>(y) * out_w + x] = pixel;
    }
  }
  return out;
}

// What sdl_echo shows: colour 1 top left, 2 top right, 3 bottom, 4 in rows 190-199, and after
// each 'm' one more 13x11 block of colour 4 (a moving sprite's worth of change).
constexpr uint8_t kEchoPalette[][3] = {
    {0, 0, 0}, {63, 0, 0}, {0, 42, 0}, {0, 0, 63}, {63, 63, 21},
};

inline void DrawEchoPattern(uint8_t* screen, int blocks) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      screen[y * kScreenWidth + x] = y < 100 ? (x < 160 ? 1 : 2) : (y < 190 ? 3 : 4);
    }
  }
  for (int b = 0; b < blocks; ++b) {
    const int x0 = 37 + 29 * b, y0 = 41 + 17 * b;
    for (int y = y0; y < y0 + 11; ++y)
      for (int x = x0; x < x0 + 13; ++x) screen[y * kScreenWidth + x] = 4;
  }
}

}  // namespace platform::sdl
