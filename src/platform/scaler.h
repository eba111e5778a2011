// The picture in a window's or a page's pixels: its place, the screen's changed bands,
// and the 320x200 screen scaled into it through a 256-entry pixel lookup (nearest or sharp).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace platform {

enum class Aspect { k4x3, k1x1 };
enum class Filter { kSharp, kNearest };

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// Where the picture goes in a window of `out_w` x `out_h` pixels, and for the sharp filter the
// integer multiples of the screen that its edges are blended at (1 x 1 for nearest).
struct PictureLayout {
  PictureRect dst;
  int prescale_x = 1;
  int prescale_y = 1;
};

constexpr int kMaxPrescale = 8;

// The screen's rows in bands of this height are compared with what the window shows; each band
// that changed is redrawn and sent to the display as one rectangle.
constexpr int kBandRows = 8;

// The rectangles of the screen that differ between `now` and `before`: per band of rows, the
// changed rows and the columns from the first to the last changed byte.
void ChangedBands(const uint8_t* now, const uint8_t* before, std::vector<PictureRect>* bands);

// Height of the screen in the window's proportions: 240 at 4:3, 200 at 1:1.
int LogicalHeight(Aspect aspect);
PictureLayout LayoutPicture(int out_w, int out_h, Aspect aspect, Filter filter);
// The screen pixel shown at window pixel (px, py) by a picture placed at `dst`; a point outside
// the picture gives the nearest pixel of the screen's edge.
void ScreenPointAt(const PictureRect& dst, int px, int py, int* sx, int* sy);
// The largest window, as a multiple of the screen, that fits a desktop of `w` x `h` with room
// left for panels and the window's frame; at least 1.
int FittingScale(int desktop_w, int desktop_h, Aspect aspect);

// 32-bit pixels with 8-bit channels in any order: `pixels` is window pixel (origin_x, origin_y),
// rows lie `pitch` pixels apart.
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  int origin_x = 0, origin_y = 0;
};

// Each window pixel of the picture shows one screen pixel, or at an edge of the sharp fit a
// blend of two neighbours: the same look as the screen scaled up by the integer prescale with
// nearest, then fitted to the picture with bilinear filtering.
class Scaler {
 public:
  void Configure(int out_w, int out_h, Aspect aspect, Filter filter);
  const PictureLayout& layout() const { return layout_; }
  int out_w() const { return out_w_; }
  int out_h() const { return out_h_; }

  // The window pixels that depend on the screen pixels of `screen` (empty when none do).
  PictureRect Affected(const PictureRect& screen) const;
  // Writes every pixel of `area` (window pixels inside the picture) from `frame` through `lut`.
  void Draw(const uint8_t* frame, const uint32_t* lut, const PictureRect& area,
            const PixelTarget& target);
  // Fills the window outside the picture with `black`.
  void DrawBorders(uint32_t black, const PixelTarget& target) const;

 private:
  // Along one axis, picture position i shows screen index first[i], blended with first[i] + 1
  // by weight[i] / 256; screen index s is shown by positions lo[s] up to hi[s] (exclusive).
  struct Axis {
    std::vector<uint16_t> first;
    std::vector<uint16_t> weight;
    std::vector<int> lo, hi;
    void Build(int out, int src, int prescale, bool smooth);
    // The picture positions that depend on screen indices [from, to).
    void Span(int from, int to, int* out_from, int* out_to) const;
  };
  const uint32_t* Line(const uint8_t* frame, const uint32_t* lut, int row, int from, int to);

  int out_w_ = 0, out_h_ = 0;
  PictureLayout layout_;
  Axis cols_, rows_;
  // Two screen rows scaled across the columns being drawn, for the blend between them.
  std::vector<uint32_t> lines_[2];
  int line_row_[2] = {-1, -1};
};

}  // namespace platform
