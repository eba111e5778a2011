// Drawing helpers for the pictures: dithered gradients, shaded lettering, scaled sprites.
#include "pictures/art.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/sprites.h"
#include "platform/platform.h"
#include "screen/graph.h"
#include "screen/text.h"

namespace vorbalix::pictures {

namespace {

constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;

// Thresholds 0 to 15, each once, spread so that neighbouring cells differ widely. Comparing a
// fraction in sixteenths with them lights that many cells of every 4x4 block in an even pattern.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Every drawing helper here that sets single pixels goes through this clipping, so shapes may hang
// over the screen's edges.
void Plot(int x, int y, uint8_t color) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) VideoBase[y * kWidth + x] = color;
}

// A bitmap of set pixels, row by row.
struct Mask {
  int w = 0, h = 0;
  std::vector<uint8_t> bits;
  // Anything outside the bitmap reads as clear, which lets the callers look at neighbours without
  // testing for the border.
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && bits[y * w + x]; }
};

Mask TextMask(const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  Mask m{n * 8, 8, std::vector<uint8_t>(n * 64, 0)};
  for (int i = 0; i < n; ++i) {
    // The cast keeps characters above 127 from becoming negative offsets into the font, which has
    // 8 bytes a glyph.
    const uint8_t* glyph = Font8x8 + static_cast<uint8_t>(text[i]) * 8;
    for (int r = 0; r < 8; ++r) {
      // The highest bit of a font row is its leftmost pixel.
      for (int k = 0; k < 8; ++k) m.bits[r * m.w + i * 8 + k] = (glyph[r] >> (7 - k)) & 1;
    }
  }
  return m;
}

// Doubles a bitmap, rounding off the steps of its diagonals (the EPX rule).
Mask Smooth2x(const Mask& in) {
  Mask out{in.w * 2, in.h * 2, std::vector<uint8_t>(in.w * in.h * 4, 0)};
  for (int y = 0; y < in.h; ++y) {
    for (int x = 0; x < in.w; ++x) {
      const bool p = in.At(x, y), a = in.At(x, y - 1), b = in.At(x + 1, y);
      const bool c = in.At(x - 1, y), d = in.At(x, y + 1);
      bool q[4] = {p, p, p, p};
      // q holds the four new pixels: top left, top right, bottom left, bottom right. A corner
      // takes the colour of its two adjoining neighbours when they agree and the other pairs
      // around it do not, so flat areas and straight edges stay unchanged.
      if (c == a && c != d && a != b) q[0] = a;
      if (a == b && a != c && b != d) q[1] = b;
      if (d == c && d != b && c != a) q[2] = c;
      if (b == d && b != a && d != c) q[3] = d;
      for (int k = 0; k < 4; ++k) out.bits[(2 * y + k / 2) * out.w + 2 * x + k % 2] = q[k];
    }
  }
  return out;
}

// Strokes one pixel wider to the right, so the thin font stands up as lettering.
Mask Bold(const Mask& in) {
  Mask out = in;
  for (int y = 0; y < in.h; ++y) {
    // Reads from `in`, not `out`; otherwise a set pixel would smear across the rest of the row.
    for (int x = 1; x < in.w; ++x) out.bits[y * in.w + x] |= in.bits[y * in.w + x - 1];
  }
  return out;
}

Mask ScaledMask(const char* text, int scale) {
  // Thickening comes before doubling, so the extra pixel grows along with the letter.
  Mask m = Bold(TextMask(text));
  // Each pass doubles the size: scale 4 takes two passes. The scale must be a power of two for the
  // bitmap to match LetteringWidth.
  for (int s = 1; s < scale; s *= 2) m = Smooth2x(m);
  return m;
}

}  // namespace

// Fills the rectangle, edges included, running through the palette entries from `from` at the top
// to `to` at the bottom; it needs the entries between them to form a ramp.
void Gradient(int x1, int y1, int x2, int y2, uint8_t from, uint8_t to) {
  const int steps = to - from;  // may be negative
  const int span = std::max(1, y2 - y1);
  for (int y = y1; y <= y2; ++y) {
    // Position along the ramp in sixteenths of an entry.
    const int pos = (y - y1) * std::abs(steps) * 16 / span;
    for (int x = x1; x <= x2; ++x) {
      const int up = (pos % 16) > kBayer[y & 3][x & 3] ? 1 : 0;
      const int k = std::min(pos / 16 + up, std::abs(steps));
      Plot(x, y, static_cast<uint8_t>(steps >= 0 ? from + k : from - k));
    }
  }
}

void Stars(int x1, int y1, int x2, int y2, int count, uint32_t seed) {
  constexpr uint8_t kShades[] = {15, 15, 7, 7, 8, 27};
  for (int i = 0; i < count; ++i) {
    // The generator wraps at 32 bits, so one seed always gives the same sky. The shifts below drop
    // its lowest bits, which repeat after short cycles.
    seed = seed * 1103515245u + 12345u;
    const int x = x1 + static_cast<int>((seed >> 8) % static_cast<uint32_t>(x2 - x1 + 1));
    seed = seed * 1103515245u + 12345u;
    const int y = y1 + static_cast<int>((seed >> 8) % static_cast<uint32_t>(y2 - y1 + 1));
    const uint8_t shade = kShades[(seed >> 20) % sizeof kShades];
    Plot(x, y, shade);
    if (shade == 15 && (seed >> 27) % 4 == 0) {  // a few bright ones get a twinkle
      Plot(x - 1, y, 8), Plot(x + 1, y, 8), Plot(x, y - 1, 8), Plot(x, y + 1, 8);
    }
  }
}

int LetteringWidth(const char* text, const Lettering& style) {
  // Covers the letters only; outline and shadow reach beyond it.
  return static_cast<int>(std::strlen(text)) * 8 * style.scale;
}

void DrawLettering(int x, int y, const char* text, const Lettering& style) {
  const Mask m = ScaledMask(text, style.scale);
  // Shadow and outline first, then the letters over them.
  for (int py = -1; py <= m.h + style.shadow; ++py) {
    for (int px = -1; px <= m.w + style.shadow; ++px) {
      // Letter pixels are left to the second pass; this one colours only pixels touching a letter,
      // diagonals included, or lying `shadow` pixels down and right of one.
      if (m.At(px, py)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx) near = m.At(px + dx, py + dy);
      }
      const bool shade = style.shadow > 0 && m.At(px - style.shadow, py - style.shadow);
      if (near || shade) Plot(x + px, y + py, style.outline);
    }
  }
  const int steps = style.bottom - style.top;
  for (int py = 0; py < m.h; ++py) {
    for (int px = 0; px < m.w; ++px) {
      if (!m.At(px, py)) continue;
      // Same dithering as in Gradient, but `bottom` must not be below `top`, since `steps` also
      // serves as the upper limit.
      const int pos = py * steps * 16 / std::max(1, m.h - 1);
      const int up = (pos % 16) > kBayer[py & 3][px & 3] ? 1 : 0;
      uint8_t color = static_cast<uint8_t>(style.top + std::min(pos / 16 + up, steps));
      if (!m.At(px, py - 1)) color = style.light;                        // lit top edge
      // Tested last, so a pixel on both a top and a right edge is shaded, not lit.
      if (!m.At(px, py + 1) || !m.At(px + 1, py)) color = style.bottom;  // shaded edges
      Plot(x + px, y + py, color);
    }
  }
}

void DrawLetteringCentred(int y, const char* text, const Lettering& style) {
  DrawLettering((kWidth - LetteringWidth(text, style)) / 2, y, text, style);
}

void DrawSpriteScaled(int x, int y, uint8_t sprite, uint8_t mirror, int scale) {
  if (sprite >= kSpriteCount) return;
  const uint8_t* pic = kBuiltSprites[sprite];
  for (int r = 0; r < kSpriteHeight; ++r) {
    for (int c = 0; c < kSpriteWidth; ++c) {
      // Mirroring changes which source pixel is read, not where it is drawn, so the sprite keeps
      // its place.
      const int sr = (mirror & FLIP_UPDOWN) ? kSpriteHeight - 1 - r : r;
      const int sc = (mirror & FLIP_LEFTRIGHT) ? kSpriteWidth - 1 - c : c;
      const uint8_t color = pic[sr * kSpriteWidth + sc];
      // Colour 0 is transparent.
      if (color == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) Plot(x + c * scale + dx, y + r * scale + dy, color);
      }
    }
  }
}

// Width of the widest line at 8 pixels a character; '$' adds nothing, so "A$B\nCDE" gives 24.
int TextWidth(const char* text) {
  int widest = 0, current = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      current = 0;
    } else if (*p != '$') {
      current += 8;
      widest = std::max(widest, current);
    }
  }
  return widest;
}

void PrintCentred(int y, uint8_t color1, uint8_t color2, const char* text) {
  // Text of several lines is placed by its widest one; the lines are not centred separately.
  Print(static_cast<int16_t>((kWidth - TextWidth(text)) / 2), static_cast<int16_t>(y), color1,
        color2, text);
}

}  // namespace vorbalix::pictures
