// Drawing primitives on the 320x200 frame buffer, and setting and restoring the display mode.
#include "screen/graph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "screen/palette.h"

namespace vorbalix {

uint8_t* const VideoBase = platform::FrameBuffer();
uint8_t* Video = nullptr;

namespace {

constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;

// The mode that savemode(0) goes back to: text mode until the start-up code remembers another.
uint8_t SavedMode = platform::kModeText;

bool OnScreen(int x, int y) {
  return x >= 0 && x < kWidth && y >= 0 && y < kHeight;
}

// The part of an inclusive rectangle that lies on the screen; false when nothing does (also for
// unordered corners).
struct Span {
  int x1, y1, x2, y2;
};

bool ClipToScreen(int x1, int y1, int x2, int y2, Span* out) {
  if (x1 > x2 || y1 > y2) return false;
  out->x1 = std::max(x1, 0);
  out->y1 = std::max(y1, 0);
  out->x2 = std::min(x2, kWidth - 1);
  out->y2 = std::min(y2, kHeight - 1);
  return out->x1 <= out->x2 && out->y1 <= out->y2;
}

template <typename Op>
void CombineRect(const Span& s, Op op) {
  for (int y = s.y1; y <= s.y2; ++y) {
    uint8_t* p = VideoBase + y * kWidth + s.x1;
    for (int n = s.x2 - s.x1; n >= 0; --n, ++p) *p = op(*p);
  }
}

}  // namespace

uint8_t initgraph() {
  platform::SetMode(platform::kModeGraphics);
  if (platform::GetMode() != platform::kModeGraphics) return 0;
  // Our display comes up black; the VGA showed the game's default colours after the mode set.
  setallpalette();
  return 1;
}

void savemode(uint8_t save) {
  if (save != 0) {
    SavedMode = platform::GetMode();
  } else {
    platform::SetMode(SavedMode);
  }
}

void putpixel(int16_t x, uint8_t y, uint8_t color) {
  if (OnScreen(x, y)) VideoBase[y * kWidth + x] = color;
}

uint8_t getpixel(int16_t x, uint8_t y) {
  return OnScreen(x, y) ? VideoBase[y * kWidth + x] : 0;
}

void line(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2, uint8_t color) {
  int ax = x1, ay = y1, bx = x2, by = y2;
  if (by < ay) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int dx = std::abs(bx - ax);
  const int dy = by - ay;
  const int step_x = bx >= ax ? 1 : -1;
  // One pixel per step along the longer extent (the vertical one on a tie), with an error term
  // deciding the steps along the shorter one.
  const bool vertical_major = dy >= dx;
  const int major = vertical_major ? dy : dx;
  const int minor = vertical_major ? dx : dy;
  int x = ax, y = ay, error = major / 2;
  for (int n = 0; n <= major; ++n) {
    if (OnScreen(x, y)) VideoBase[y * kWidth + x] = color;
    error -= minor;
    const bool minor_step = error < 0;
    if (minor_step) error += major;
    if (vertical_major) {
      ++y;
      if (minor_step) x += step_x;
    } else {
      x += step_x;
      if (minor_step) ++y;
    }
  }
}

void rectangle(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2, uint8_t color) {
  line(x1, y1, x2, y1, color);
  line(x2, y1, x2, y2, color);
  line(x2, y2, x1, y2, color);
  line(x1, y2, x1, y1, color);
}

void bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
  Span s;
  if (!ClipToScreen(x1, y1, x2, y2, &s)) return;
  for (int y = s.y1; y <= s.y2; ++y) {
    // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): a clipped span of 1..320, nothing to lose
    std::memset(VideoBase + y * kWidth + s.x1, color, static_cast<size_t>(s.x2 - s.x1 + 1));
  }
}

uint16_t imagesize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // An empty rectangle needs no bytes (the plain product would wrap to a huge count).
  if (x1 > x2 || y1 > y2) return 0;
  return static_cast<uint16_t>((x2 - x1 + 1) * (y2 - y1 + 1));
}

// The block is laid out over the whole rectangle; only the pixels on the screen move, and those
// off the screen read as 0 into the block.
void getimage(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2, uint8_t* buffer) {
  if (x1 > x2 || y1 > y2) return;
  const int width = x2 - x1 + 1;
  for (int y = y1; y <= y2; ++y) {
    uint8_t* row = buffer + (y - y1) * width;
    if (y >= kHeight) {
      std::memset(row, 0, static_cast<size_t>(width));
      continue;
    }
    const uint8_t* screen = VideoBase + y * kWidth;
    for (int x = x1; x <= x2; ++x) *row++ = (x >= 0 && x < kWidth) ? screen[x] : 0;
  }
}

void putimage(int16_t x1, uint8_t y1, int16_t x2, uint8_t y2, const uint8_t* buffer) {
  Span s;
  if (!ClipToScreen(x1, y1, x2, y2, &s)) return;
  const int width = x2 - x1 + 1;
  for (int y = s.y1; y <= s.y2; ++y) {
    const uint8_t* row = buffer + (y - y1) * width + (s.x1 - x1);
    // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): a clipped span of 1..320, nothing to lose
    std::memcpy(VideoBase + y * kWidth + s.x1, row, static_cast<size_t>(s.x2 - s.x1 + 1));
  }
}

void chand(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color, uint8_t mode) {
  Span s;
  if (mode > 3 || !ClipToScreen(x1, y1, x2, y2, &s)) return;
  switch (mode) {
    case 0:
      bar(static_cast<int16_t>(s.x1), static_cast<int16_t>(s.y1), static_cast<int16_t>(s.x2),
          static_cast<int16_t>(s.y2), color);
      break;
    case 1:
      CombineRect(s, [color](uint8_t p) { return static_cast<uint8_t>(p & color); });
      break;
    case 2:
      CombineRect(s, [color](uint8_t p) { return static_cast<uint8_t>(p ^ color); });
      break;
    case 3:
      CombineRect(s, [color](uint8_t p) { return static_cast<uint8_t>(p | color); });
      break;
  }
}

}  // namespace vorbalix
