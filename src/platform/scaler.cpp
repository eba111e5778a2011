// The picture's layout in the window and the one-pass scaler from screen bytes to window pixels.
#include "platform/scaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {
namespace {

// A window of the default size keeps this share of the desktop free for panels and frames.
constexpr int kDesktopPercent = 90;
// Weights run from 0 to 256, so dividing by the full weight is a shift by 8, and Blend relies on
// that shift.
constexpr int kWeightOne = 256;

// When the spare pixels are odd in number, the extra one falls to the right or the bottom: 5 spare
// columns give x = 2 and leave 3 on the right.
PictureRect Centred(int out_w, int out_h, int w, int h) {
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// The largest rectangle of the screen's proportions that fits, not necessarily a multiple.
PictureRect Fit(int out_w, int out_h, int logical_h) {
  // The proportions are compared by cross-multiplying in 64 bits. At 1920 x 1080 with a logical
  // height of 240, 460800 >= 345600, so height is the limit: the width becomes 1440 and x is 240.
  if (int64_t{out_w} * logical_h >= int64_t{out_h} * kScreenWidth) {
    const int w = static_cast<int>((int64_t{out_h} * kScreenWidth + logical_h / 2) / logical_h);
    // A very narrow or flat window could round to zero, so the picture keeps at least one pixel
    // each way.
    return Centred(out_w, out_h, std::max(w, 1), out_h);
  }
  const int h = static_cast<int>((int64_t{out_w} * logical_h + kScreenWidth / 2) / kScreenWidth);
  return Centred(out_w, out_h, out_w, std::max(h, 1));
}

int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

// a * (256 - w) / 256 + b * w / 256, rounded, in each of the four bytes at once.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
  // Two bytes are handled per multiplication, each in a 16-bit lane. The largest sum is 255 * 256
  // + 128 = 65408, which stays below 65536, so no lane carries into its neighbour.
  constexpr uint32_t kLanes = 0x00FF00FFu, kHalf = 0x00800080u;
  const uint32_t v = kWeightOne - w;
  const uint32_t odd = (((a & kLanes) * v + (b & kLanes) * w + kHalf) >> 8) & kLanes;
  // These bytes were shifted down before the multiplication, so the result already lies in the
  // upper half of each lane and only the mask is needed.
  const uint32_t even = (((a >> 8) & kLanes) * v + ((b >> 8) & kLanes) * w + kHalf) & ~kLanes;
  return odd | even;
}

PictureRect Intersect(const PictureRect& a, const PictureRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that don't meet get a zero size here, which empty() recognises.
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// The rows of one band: the columns from the first to the last byte that differs, if any.
PictureRect ChangedBand(const uint8_t* now, const uint8_t* before, int y0, int y1) {
  int x0 = kScreenWidth, x1 = 0, first = -1, last = -1;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* a = now + y * kScreenWidth;
    const uint8_t* b = before + y * kScreenWidth;
    // Skipping equal rows also guarantees that the two scans below meet a differing byte and stop
    // inside the row.
    if (std::memcmp(a, b, kScreenWidth) == 0) continue;
    if (first < 0) first = y;
    last = y;
    int l = 0, r = kScreenWidth;
    while (a[l] == b[l]) ++l;
    while (a[r - 1] == b[r - 1]) --r;
    x0 = std::min(x0, l);
    x1 = std::max(x1, r);
  }
  if (first < 0) return {};
  // Unchanged rows between the first and last changed ones are included, since the result is a
  // single rectangle.
  return {x0, first, x1 - x0, last + 1 - first};
}

}  // namespace

void ChangedBands(const uint8_t* now, const uint8_t* before, std::vector<PictureRect>* bands) {
  bands->clear();
  for (int y = 0; y < kScreenHeight; y += kBandRows) {
    const PictureRect band = ChangedBand(now, before, y, std::min(y + kBandRows, kScreenHeight));
    if (!band.empty()) bands->push_back(band);
  }
}

int LogicalHeight(Aspect aspect) {
  return aspect == Aspect::k4x3 ? 240 : kScreenHeight;
}

PictureLayout LayoutPicture(int out_w, int out_h, Aspect aspect, Filter filter) {
  out_w = std::max(out_w, 1);
  out_h = std::max(out_h, 1);
  const int logical_h = LogicalHeight(aspect);
  PictureLayout layout;
  if (filter == Filter::kNearest) {
    // The tighter axis decides the multiple: 1920 x 1080 at 4:3 gives min(6, 4) = 4, a 1280 x 960
    // picture at (320, 60).
    const int k = std::min(out_w / kScreenWidth, out_h / logical_h);
    // A window smaller than one screen still shows all of it.
    layout.dst = k >= 1 ? Centred(out_w, out_h, kScreenWidth * k, logical_h * k)
                        : Fit(out_w, out_h, logical_h);
    return layout;
  }
  layout.dst = Fit(out_w, out_h, logical_h);
  // Rounding up makes the scaled-up screen at least as large as the picture until the limit is
  // reached: 1440 / 320 gives 5, and 1080 / 200 gives 6.
  layout.prescale_x = std::clamp(CeilDiv(layout.dst.w, kScreenWidth), 1, kMaxPrescale);
  layout.prescale_y = std::clamp(CeilDiv(layout.dst.h, kScreenHeight), 1, kMaxPrescale);
  return layout;
}

void ScreenPointAt(const PictureRect& dst, int px, int py, int* sx, int* sy) {
  const auto along = [](int p, int from, int size, int screen) {
    if (size <= 0) return 0;
    // Division truncates toward zero, and points beyond either edge land outside the range, so the
    // clamp has to follow it.
    const int64_t s = (int64_t{p} - from) * screen / size;
    return static_cast<int>(std::clamp<int64_t>(s, 0, screen - 1));
  };
  *sx = along(px, dst.x, dst.w, kScreenWidth);
  *sy = along(py, dst.y, dst.h, kScreenHeight);
}

// A 1920 x 1080 desktop leaves 1728 x 972, and at 4:3 min(5, 4) gives 4.
int FittingScale(int desktop_w, int desktop_h, Aspect aspect) {
  const int w = desktop_w * kDesktopPercent / 100;
  const int h = desktop_h * kDesktopPercent / 100;
  return std::max(1, std::min(w / kScreenWidth, h / LogicalHeight(aspect)));
}

// Nearest: position i shows the screen index under its centre. Smooth: the sample point of i's
// centre on the screen scaled up `prescale` times, between two scaled-up pixels; only where
// those belong to different screen pixels is there anything to blend.
void Scaler::Axis::Build(int out, int src, int prescale, bool smooth) {
  first.assign(out, 0);
  weight.assign(out, 0);
  // Each range starts out empty, with lo past the end and hi at 0, and stays so for a screen index
  // that no position shows.
  lo.assign(src, out);
  hi.assign(src, 0);
  const int64_t big = int64_t{src} * prescale;
  for (int i = 0; i < out; ++i) {
    int c0 = 0, w = 0;
    if (!smooth) {
      c0 = static_cast<int>((int64_t{2 * i + 1} * src) / (2 * int64_t{out}));
    } else {
      // This is (i + 0.5) * big / out - 0.5 as an exact fraction. It is negative for the first
      // positions when scaling up, and those take the first pixel unblended.
      const int64_t num = int64_t{2 * i + 1} * big - out, den = 2 * int64_t{out};
      int64_t t0 = num < 0 ? 0 : num / den;
      int64_t rem = num < 0 ? 0 : num % den;
      if (t0 >= big - 1) t0 = big - 1, rem = 0;
      c0 = static_cast<int>(t0 / prescale);
      // With 320 pixels prescaled by 5 into 1440, position 4 has t0 = 4 and a remainder of half.
      // Scaled-up pixels 4 and 5 belong to screen pixels 0 and 1, so the weight is 128.
      if ((t0 + 1) / prescale != c0) w = static_cast<int>((rem * kWeightOne + den / 2) / den);
      if (w == kWeightOne) ++c0, w = 0;
    }
    first[i] = static_cast<uint16_t>(std::min(c0, src - 1));
    // The last screen index has no right neighbour, so its weight is dropped. Line and Draw rely
    // on this when they read index first + 1.
    weight[i] = static_cast<uint16_t>(first[i] + 1 < src ? w : 0);
    const int last = first[i] + (weight[i] != 0 ? 1 : 0);
    // A blended position depends on two screen indices and must widen both ranges, or a change in
    // the second one would not be redrawn.
    for (int s = first[i]; s <= last; ++s) {
      lo[s] = std::min(lo[s], i);
      hi[s] = std::max(hi[s], i + 1);
    }
  }
}

void Scaler::Axis::Span(int from, int to, int* out_from, int* out_to) const {
  *out_from = static_cast<int>(first.size());
  *out_to = 0;
  for (int s = std::max(from, 0); s < std::min<int>(to, static_cast<int>(lo.size())); ++s) {
    *out_from = std::min(*out_from, lo[s]);
    *out_to = std::max(*out_to, hi[s]);
  }
}

// Must run before Draw, which indexes the tables and line buffers sized here, and again whenever
// the window size, aspect or filter changes.
void Scaler::Configure(int out_w, int out_h, Aspect aspect, Filter filter) {
  out_w_ = std::max(out_w, 1);
  out_h_ = std::max(out_h, 1);
  layout_ = LayoutPicture(out_w_, out_h_, aspect, filter);
  const bool smooth = filter == Filter::kSharp;
  cols_.Build(layout_.dst.w, kScreenWidth, layout_.prescale_x, smooth);
  rows_.Build(layout_.dst.h, kScreenHeight, layout_.prescale_y, smooth);
  for (auto& line : lines_) line.assign(layout_.dst.w, 0);
}

PictureRect Scaler::Affected(const PictureRect& screen) const {
  int x0, x1, y0, y1;
  cols_.Span(screen.x, screen.x + screen.w, &x0, &x1);
  rows_.Span(screen.y, screen.y + screen.h, &y0, &y1);
  // A picture smaller than the screen can skip whole rows or columns, so a changed area may touch
  // no window pixel.
  if (x1 <= x0 || y1 <= y0) return {};
  return {layout_.dst.x + x0, layout_.dst.y + y0, x1 - x0, y1 - y0};
}

// Screen row `row` scaled across picture columns [from, to); kept for the next row's blend.
const uint32_t* Scaler::Line(const uint8_t* frame, const uint32_t* lut, int row, int from, int to) {
  // A stored row is matched by its number alone, so frame, lut and the column range must stay the
  // same until Draw resets the slots.
  for (int k = 0; k < 2; ++k)
    if (line_row_[k] == row) return lines_[k].data();
  // Draw still holds a pointer to the upper row when it asks for the lower one, so the slot with
  // row - 1 must not be overwritten.
  const int k = line_row_[0] == row - 1 ? 1 : 0;  // keep the row above for the blend
  line_row_[k] = row;
  uint32_t* line = lines_[k].data();
  const uint8_t* src = frame + row * kScreenWidth;
  const uint16_t* first = cols_.first.data();
  const uint16_t* weight = cols_.weight.data();
  for (int i = from; i < to; ++i) {
    const uint32_t a = lut[src[first[i]]];
    line[i] = weight[i] == 0 ? a : Blend(a, lut[src[first[i] + 1]], weight[i]);
  }
  return line;
}

void Scaler::Draw(const uint8_t* frame, const uint32_t* lut, const PictureRect& area,
                  const PixelTarget& target) {
  const PictureRect inside = Intersect(area, layout_.dst);
  if (inside.empty()) return;
  const int from = inside.x - layout_.dst.x, to = from + inside.w;
  // The frame, lookup or columns may differ from the previous call, so rows kept from it can't be
  // reused.
  line_row_[0] = line_row_[1] = -1;
  for (int y = inside.y; y < inside.y + inside.h; ++y) {
    const int j = y - layout_.dst.y;
    const int row = rows_.first[j];
    const uint32_t* upper = Line(frame, lut, row, from, to) + from;
    uint32_t* out = target.pixels + std::ptrdiff_t{y - target.origin_y} * target.pitch +
                    (inside.x - target.origin_x);
    const uint32_t w = rows_.weight[j];
    // Besides being quicker, the plain copy avoids asking for a row below the last screen row,
    // where the weight is 0.
    if (w == 0) {
      std::memcpy(out, upper, sizeof(uint32_t) * inside.w);
      continue;
    }
    const uint32_t* lower = Line(frame, lut, row + 1, from, to) + from;
    for (int i = 0; i < inside.w; ++i) out[i] = Blend(upper[i], lower[i], w);
  }
}

void Scaler::DrawBorders(uint32_t black, const PixelTarget& target) const {
  const PictureRect& d = layout_.dst;
  // The top and bottom bars take the full width and the side bars only the picture's height, so
  // the corners are filled once.
  const PictureRect bars[] = {
      {0, 0, out_w_, d.y},
      {0, d.y + d.h, out_w_, out_h_ - d.y - d.h},
      {0, d.y, d.x, d.h},
      {d.x + d.w, d.y, out_w_ - d.x - d.w, d.h},
  };
  for (const PictureRect& bar : bars) {
    for (int y = bar.y; y < bar.y + std::max(bar.h, 0); ++y) {
      uint32_t* out = target.pixels + std::ptrdiff_t{y - target.origin_y} * target.pitch +
                      (bar.x - target.origin_x);
      std::fill(out, out + std::max(bar.w, 0), black);
    }
  }
}

}  // namespace platform
