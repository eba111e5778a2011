// One full redraw of the window's picture (a palette change, a new picture screen): our one-pass
// scaler into window pixels, beside what SDL's software renderer did for the same look
// (convert 320x200, stretch nearest to whole multiples, then stretch linear to the window).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/colors.h"
#include "platform/scaler.h"

namespace {

using namespace platform;
using platform::kScreenBytes;
using platform::kScreenHeight;
using platform::kScreenWidth;

struct Case {
  int w, h;
  Filter filter;
};
// The benchmarks pick a case by index, so an added entry runs only when both DenseRange(0, 2)
// calls below are widened to reach it.
constexpr Case kCases[] = {
    {960, 720, Filter::kSharp}, {1920, 1080, Filter::kSharp}, {640, 480, Filter::kNearest}};

struct Screen {
  std::vector<uint8_t> frame = std::vector<uint8_t>(kScreenBytes);
  uint32_t argb[256];
  // Fills a fixed test picture. The palette bytes stay within 0 to 63. A pixel's color number is
  // at most 12 + 31 = 43 over 64,000 pixels, well inside argb, and horizontal neighbours always
  // differ, so no run of equal pixels makes the stretch look cheaper.
  Screen() {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
    platform::PaletteToPixels(palette, platform::kArgbPixels, argb);
    for (int i = 0; i < kScreenBytes; ++i) frame[i] = static_cast<uint8_t>(i % 13 + i / 2000);
  }
};

void Label(benchmark::State& state, const Case& c) {
  state.SetLabel(std::to_string(c.w) + "x" + std::to_string(c.h) +
                 (c.filter == Filter::kSharp ? " sharp" : " nearest"));
  // One item is one whole redraw, so the items-per-second column reads as redraws per second. The
  // iteration count is final only after the timing loop, which is why both benchmarks call this
  // last.
  state.SetItemsProcessed(state.iterations());
}

void BM_OurScaler(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const Screen screen;
  Scaler scaler;
  scaler.Configure(c.w, c.h, Aspect::k4x3, c.filter);
  std::vector<uint32_t> window(static_cast<size_t>(c.w) * c.h);
  // Holds a bare pointer into the vector, so window must not be resized from here on.
  const PixelTarget target{window.data(), c.w, 0, 0};
  for (auto _ : state) {
    uint32_t lut[256];
    std::copy(screen.argb, screen.argb + 256, lut);  // the palette changed
    scaler.DrawBorders(0xFF000000u, target);
    scaler.Draw(screen.frame.data(), lut, scaler.layout().dst, target);
    // Nothing reads the pixels afterwards; this keeps the compiler from dropping the drawing as
    // dead work.
    benchmark::DoNotOptimize(window.data());
  }
  Label(state, c);
}
BENCHMARK(BM_OurScaler)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_SdlSoftwareStretch(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const Screen screen;
  // Laid out from the same arguments as Configure gets above, so both benchmarks aim at the same
  // picture rectangle.
  const PictureLayout layout = LayoutPicture(c.w, c.h, Aspect::k4x3, c.filter);
  const Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, format);
  SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth * layout.prescale_x,
                                                    kScreenHeight * layout.prescale_y, 32, format);
  SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, format);
  const SDL_Rect dst{layout.dst.x, layout.dst.y, layout.dst.w, layout.dst.h};
  for (auto _ : state) {
    auto* pixels = static_cast<uint32_t*>(small->pixels);
    // Writes the surface as one packed array, which holds because a row of 320 four-byte pixels
    // needs no padding.
    for (int i = 0; i < kScreenBytes; ++i) pixels[i] = screen.argb[screen.frame[i]];
    SDL_FillRect(window, nullptr, 0xFF000000u);
    // The sharp look takes two passes through big; the nearest one goes straight to the window and
    // leaves big untouched.
    if (c.filter == Filter::kSharp) {
      SDL_SoftStretch(small, nullptr, big, nullptr);
      SDL_SoftStretchLinear(big, nullptr, window, const_cast<SDL_Rect*>(&dst));
    } else {
      SDL_SoftStretch(small, nullptr, window, const_cast<SDL_Rect*>(&dst));
    }
    benchmark::DoNotOptimize(window->pixels);
  }
  Label(state, c);
  SDL_FreeSurface(window);
  SDL_FreeSurface(big);
  SDL_FreeSurface(small);
}
BENCHMARK(BM_SdlSoftwareStretch)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
