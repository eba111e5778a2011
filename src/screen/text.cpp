// Text in the 8x8 font with "$" colour switching, and framed windows with a drop shadow.
#include "screen/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/platform.h"
#include "screen/graph.h"

namespace vorbalix {
namespace {

constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;
constexpr int kLineStep = 12;
constexpr uint8_t kNewline = 0x0A;
constexpr uint8_t kSwapColours = 0x24;  // "$"

// For each row of glyph bits, its eight pixels as bytes in screen order: 0xFF where the bit
// (0x80 first) is set, else 0.
constexpr std::array<std::array<uint8_t, 8>, 256> kRowMasks = [] {
  std::array<std::array<uint8_t, 8>, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int k = 0; k < 8; ++k) masks[bits][k] = (bits & (0x80 >> k)) ? 0xFF : 0;
  }
  return masks;
}();

// One opaque glyph cell: set pixels in the colour, the others in colour 0.
void DrawGlyph(int x, int y, uint8_t code, uint8_t color) {
  const uint8_t* glyph = Font8x8 + code * 8;
  if (x >= 0 && x + 8 <= kWidth && y >= 0 && y + 8 <= kHeight) {
    // A row is its mask and the colour in every byte, written at once: the same in either byte
    // order, as every byte of the colour word is the same.
    const uint64_t colour8 = color * uint64_t{0x0101010101010101};
    uint8_t* out = VideoBase + y * kWidth + x;
    for (int r = 0; r < 8; ++r, out += kWidth) {
      uint64_t row = 0;
      std::memcpy(&row, kRowMasks[glyph[r]].data(), sizeof row);
      row &= colour8;
      std::memcpy(out, &row, sizeof row);
    }
    Video = out;  // the byte cursor ends a line below the cell, as it always did
    return;
  }
  // A cell across a screen edge: only its part on the screen.
  for (int r = std::max(0, -y); r < 8 && y + r < kHeight; ++r) {
    for (int k = std::max(0, -x); k < 8 && x + k < kWidth; ++k) {
      VideoBase[(y + r) * kWidth + x + k] = (glyph[r] & (0x80 >> k)) ? color : 0;
    }
  }
}

int16_t Clamp16(int v) {
  return static_cast<int16_t>(
      std::clamp<int>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// The outline that rectangle draws, made of bars so that rows beyond 255 are clipped rather
// than wrapped by rectangle's 8-bit rows.
void Outline(int x1, int y1, int x2, int y2, uint8_t color) {
  const int16_t left = Clamp16(std::min(x1, x2)), right = Clamp16(std::max(x1, x2));
  const int16_t top = Clamp16(std::min(y1, y2)), bottom = Clamp16(std::max(y1, y2));
  bar(left, top, right, top, color);
  bar(right, top, right, bottom, color);
  bar(left, bottom, right, bottom, color);
  bar(left, top, left, bottom, color);
}

}  // namespace

void Print(int16_t x, int16_t y, uint8_t color1, uint8_t color2, const char* text) {
  uint8_t current = color1, other = color2;
  int cx = x, cy = y;
  for (const char* p = text; *p != 0; ++p) {
    const auto c = static_cast<uint8_t>(*p);
    if (c == kNewline) {
      cy += kLineStep;
      cx = x;
    } else if (c == kSwapColours) {
      std::swap(current, other);
    } else {
      if (cx > -8 && cx < kWidth && cy > -8 && cy < kHeight) DrawGlyph(cx, cy, c, current);
      cx += 8;
    }
  }
}

void Window(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t frame, uint8_t fill) {
  bar(x1, y1, x2, y2, fill);
  Outline(x1, y1, x2, y2, frame);
  Outline(x1 + 2, y1 + 2, x2 - 2, y2 - 2, frame);
  // The shadow: AND with 0 makes it black whatever lay there.
  chand(Clamp16(x1 + 6), Clamp16(y2 + 1), Clamp16(x2 + 6), Clamp16(y2 + 6), 0, 1);
  chand(Clamp16(x2 + 1), Clamp16(y1 + 6), Clamp16(x2 + 6), y2, 0, 1);
}

}  // namespace vorbalix
