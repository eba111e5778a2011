// The window: layout of the picture, palette conversion, the sharp and nearest filters.
#include "platform/sdl/sdl_video.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::sdl {
namespace {

// A window of the default size keeps this share of the desktop free for panels and frames.
constexpr int kDesktopPercent = 90;
constexpr int kDefaultRefreshHz = 60;

PictureRect Centred(int out_w, int out_h, int w, int h) {
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// The largest rectangle of the screen's proportions that fits, not necessarily a multiple.
PictureRect Fit(int out_w, int out_h, int logical_h) {
  if (int64_t{out_w} * logical_h >= int64_t{out_h} * kScreenWidth) {
    const int w = static_cast<int>((int64_t{out_h} * kScreenWidth + logical_h / 2) / logical_h);
    return Centred(out_w, out_h, std::max(w, 1), out_h);
  }
  const int h = static_cast<int>((int64_t{out_w} * logical_h + kScreenWidth / 2) / kScreenWidth);
  return Centred(out_w, out_h, out_w, std::max(h, 1));
}

int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

// Whether the renderer draws with OpenGL emulated on the processor (Mesa's llvmpipe and
// softpipe: virtual machines, Xvfb). That costs several times the CPU of SDL's own software
// renderer for the same picture.
bool OnSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  return text.find("llvmpipe") != std::string::npos || text.find("softpipe") != std::string::npos ||
         text.find("Software Rasterizer") != std::string::npos;
}

// The accelerated renderer SDL prefers, unless it is emulated and the user named none.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  const char* named = std::getenv("SDL_RENDER_DRIVER");
  if (renderer == nullptr || (named != nullptr && *named != 0) || !OnSoftwareGl(renderer))
    return renderer;
  SDL_DestroyRenderer(renderer);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer != nullptr ? renderer : SDL_CreateRenderer(window, -1, 0);
}

}  // namespace

int LogicalHeight(Aspect aspect) {
  return aspect == Aspect::k4x3 ? 240 : kScreenHeight;
}

PictureLayout LayoutPicture(int out_w, int out_h, Aspect aspect, Filter filter) {
  out_w = std::max(out_w, 1);
  out_h = std::max(out_h, 1);
  const int logical_h = LogicalHeight(aspect);
  PictureLayout layout;
  if (filter == Filter::kNearest) {
    const int k = std::min(out_w / kScreenWidth, out_h / logical_h);
    // A window smaller than one screen still shows all of it.
    layout.dst = k >= 1 ? Centred(out_w, out_h, kScreenWidth * k, logical_h * k)
                        : Fit(out_w, out_h, logical_h);
    return layout;
  }
  layout.dst = Fit(out_w, out_h, logical_h);
  layout.prescale_x = std::clamp(CeilDiv(layout.dst.w, kScreenWidth), 1, kMaxPrescale);
  layout.prescale_y = std::clamp(CeilDiv(layout.dst.h, kScreenHeight), 1, kMaxPrescale);
  return layout;
}

int FittingScale(int desktop_w, int desktop_h, Aspect aspect) {
  const int w = desktop_w * kDesktopPercent / 100;
  const int h = desktop_h * kDesktopPercent / 100;
  return std::max(1, std::min(w / kScreenWidth, h / LogicalHeight(aspect)));
}

void PaletteToArgb(const uint8_t* palette6, uint32_t* argb256) {
  for (int i = 0; i < 256; ++i) {
    uint32_t pixel = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = palette6[i * 3 + c] & 0x3F;
      pixel |= ((v << 2) | (v >> 4)) << (16 - 8 * c);
    }
    argb256[i] = pixel;
  }
}

std::unique_ptr<Video> Video::Open(const Options& options, std::string* why) {
  std::unique_ptr<Video> video(new Video());
  video->options_ = options;
  const int logical_h = LogicalHeight(options.aspect);
  int scale = options.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    scale = FittingScale(usable.w, usable.h, options.aspect);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  video->window_ = SDL_CreateWindow("Vorbalix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kScreenWidth * scale, logical_h * scale, flags);
  if (video->window_ == nullptr) {
    *why = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(video->window_, kScreenWidth / 2, logical_h / 2);
  video->renderer_ = CreateRenderer(video->window_);
  if (video->renderer_ == nullptr) {
    *why = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  video->targets_supported_ = SDL_RenderTargetSupported(video->renderer_);
  video->WindowChanged();
  video->ResetTextures();
  if (video->screen_ == nullptr) {
    *why = std::string("cannot create the screen texture: ") + SDL_GetError();
    return nullptr;
  }
  return video;
}

Video::~Video() {
  if (target_ != nullptr) SDL_DestroyTexture(target_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void Video::ResetTextures() {
  if (target_ != nullptr) SDL_DestroyTexture(target_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  target_ = nullptr;
  target_w_ = target_h_ = 0;
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              kScreenWidth, kScreenHeight);
  if (screen_ != nullptr) SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  repaint_ = true;
}

bool Video::EnsureTarget(const PictureLayout& layout) {
  const int w = kScreenWidth * layout.prescale_x;
  const int h = kScreenHeight * layout.prescale_y;
  if (target_ != nullptr && w == target_w_ && h == target_h_) return true;
  if (target_ != nullptr) SDL_DestroyTexture(target_);
  target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  target_w_ = w;
  target_h_ = h;
  if (target_ == nullptr) return false;
  SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
  return true;
}

bool Video::Changed(const uint8_t* frame, const uint8_t* palette6) const {
  return repaint_ || std::memcmp(frame, shown_frame_, kScreenBytes) != 0 ||
         std::memcmp(palette6, shown_palette_, kPaletteBytes) != 0;
}

bool Video::Visible() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void Video::Present(const uint8_t* frame, const uint8_t* palette6) {
  std::memcpy(shown_frame_, frame, kScreenBytes);
  std::memcpy(shown_palette_, palette6, kPaletteBytes);
  repaint_ = false;
  uint32_t argb[256];
  PaletteToArgb(palette6, argb);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < kScreenHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    const uint8_t* src = frame + y * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) row[x] = argb[src[x]];
  }
  SDL_UnlockTexture(screen_);

  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const PictureLayout layout = LayoutPicture(out_w, out_h, options_.aspect, options_.filter);
  const SDL_Rect dst{layout.dst.x, layout.dst.y, layout.dst.w, layout.dst.h};
  const bool sharp =
      options_.filter == Filter::kSharp && targets_supported_ && EnsureTarget(layout);
  if (sharp) {
    SDL_SetRenderTarget(renderer_, target_);
    SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, sharp ? target_ : screen_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

void Video::ToggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  WindowChanged();
}

void Video::WindowChanged() {
  repaint_ = true;
  // The game has no use for the mouse: its pointer stays out of a fullscreen picture.
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
  SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
}

int64_t Video::RefreshPeriodNs() const {
  SDL_DisplayMode mode;
  int hz = kDefaultRefreshHz;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    hz = mode.refresh_rate;
  return 1'000'000'000 / hz;
}

}  // namespace platform::sdl
