// The window: its pixels redrawn where the screen changed, by our scaler, with SDL scaling nothing.
#include "platform/sdl/sdl_video.h"

#include <algorithm>
#include <cstring>

#include "platform/colors.h"

namespace platform::sdl {
namespace {

constexpr int kDefaultRefreshHz = 60;

// The state of the last window, for the settings the program keeps on exit.
bool g_window_seen = false;
WindowState g_window_state;

// The scaler blends the four bytes of a pixel alike: each channel must be one whole byte.
bool ByteChannels(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 &&
         f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0;
}

// The window's size in pixels, which on a HiDPI desktop exceeds its size in points.
void PixelSize(SDL_Window* window, int* w, int* h) {
#if SDL_VERSION_ATLEAST(2, 26, 0)
  SDL_GetWindowSizeInPixels(window, w, h);
#else
  SDL_GetWindowSize(window, w, h);
#endif
}

}  // namespace

std::unique_ptr<Video> Video::Open(const Options& options, std::string* why) {
  std::unique_ptr<Video> video(new Video());
  video->options_ = options;
  const int logical_h = LogicalHeight(options.aspect);
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  int width = 0, height = 0;
  if (options.width > 0 && options.height > 0 && options.scale <= 0) {
    // The size kept from the last run, within the screen and never below one picture.
    width = std::max(std::min(options.width, usable.w), kScreenWidth);
    height = std::max(std::min(options.height, usable.h), logical_h);
  } else {
    const int scale =
        options.scale > 0 ? options.scale : FittingScale(usable.w, usable.h, options.aspect);
    width = kScreenWidth * scale;
    height = logical_h * scale;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  video->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (video->window_ == nullptr) {
    *why = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  // Smaller than one picture, every screen pixel would not have a window pixel.
  SDL_SetWindowMinimumSize(video->window_, kScreenWidth, logical_h);
  g_window_seen = true;
  g_window_state = {options.fullscreen, width, height};
  // The window's own pixels, not a texture of SDL's in an emulated OpenGL: loading and running
  // that costs tens of megabytes and several times the processor time.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Measuring::texture_present takes the renderer's way even where the window has pixels of its
  // own (for testing that way on X11).
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(video->window_, &w, &h);
  PixelSize(video->window_, &pw, &ph);
  const bool surface = !options.measuring.texture_present && pw <= w && ph <= h &&
                       SDL_GetWindowSurface(video->window_) != nullptr;
  if (!surface && !video->OpenRenderer()) {
    *why = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  video->WindowChanged();
  return video;
}

bool Video::OpenRenderer() {
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  return renderer_ != nullptr;
}

Video::~Video() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void Video::ResetTextures() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  repaint_ = true;
}

bool Video::Changed(const uint8_t* frame, const uint8_t* palette6) const {
  return repaint_ || std::memcmp(frame, shown_frame_, kScreenBytes) != 0 ||
         std::memcmp(palette6, shown_palette_, kPaletteBytes) != 0;
}

bool Video::Visible() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void Video::Present(const uint8_t* frame, const uint8_t* palette6) {
  if (renderer_ != nullptr) {
    PresentToTexture(frame, palette6);
  } else if (!PresentToSurface(frame, palette6)) {
    return;  // no pixels this time (a window system in the middle of a change): try again
  }
  std::memcpy(shown_frame_, frame, kScreenBytes);
  std::memcpy(shown_palette_, palette6, kPaletteBytes);
  repaint_ = false;
}

void Video::PlanAreas(const uint8_t* frame, const uint8_t* palette6, int out_w, int out_h,
                      uint32_t format) {
  if (out_w != scaler_.out_w() || out_h != scaler_.out_h()) {
    scaler_.Configure(out_w, out_h, options_.aspect, options_.filter);
    repaint_ = true;
  }
  full_ = repaint_ || format != lut_format_ ||
          std::memcmp(palette6, shown_palette_, kPaletteBytes) != 0;
  lut_format_ = format;
  areas_.clear();
  if (full_) {
    areas_.push_back(scaler_.layout().dst);
    return;
  }
  ChangedBands(frame, shown_frame_, &bands_);
  for (const PictureRect& band : bands_) {
    const PictureRect area = scaler_.Affected(band);
    if (!area.empty()) areas_.push_back(area);
  }
}

void Video::DrawAreas(const uint8_t* frame, const PixelTarget& target, uint32_t black) {
  rects_.clear();
  if (full_) {
    scaler_.DrawBorders(black, target);
    rects_.push_back({0, 0, scaler_.out_w(), scaler_.out_h()});
    pixels_drawn_ += uint64_t(scaler_.out_w()) * scaler_.out_h();
  }
  for (const PictureRect& a : areas_) {
    scaler_.Draw(frame, lut_, a, target);
    if (!full_) {
      rects_.push_back({a.x, a.y, a.w, a.h});
      pixels_drawn_ += uint64_t(a.w) * a.h;
    }
  }
}

bool Video::PresentToSurface(const uint8_t* frame, const uint8_t* palette6) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  SDL_Surface* canvas = surface;
  if (!ByteChannels(surface->format)) {
    if (shadow_ == nullptr || shadow_->w != surface->w || shadow_->h != surface->h) {
      if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
      shadow_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (shadow_ == nullptr) return false;
      repaint_ = true;
    }
    canvas = shadow_;
  }
  PlanAreas(frame, palette6, surface->w, surface->h, canvas->format->format);
  if (full_) {
    const SDL_PixelFormat* f = canvas->format;
    PaletteToPixels(palette6, {f->Rshift, f->Gshift, f->Bshift, f->Amask}, lut_);
  }
  if (SDL_MUSTLOCK(canvas) && SDL_LockSurface(canvas) != 0) return false;
  DrawAreas(frame, {static_cast<uint32_t*>(canvas->pixels), canvas->pitch / 4, 0, 0},
            SDL_MapRGB(canvas->format, 0, 0, 0));
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  if (canvas != surface) {
    for (SDL_Rect r : rects_) SDL_BlitSurface(shadow_, &r, surface, &r);
  }
  if (full_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!rects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }
  return true;
}

void Video::PresentToTexture(const uint8_t* frame, const uint8_t* palette6) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (texture_ == nullptr || w != texture_w_ || h != texture_h_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 std::max(w, 1), std::max(h, 1));
    texture_w_ = w;
    texture_h_ = h;
    repaint_ = true;
    if (texture_ == nullptr) return;
  }
  PlanAreas(frame, palette6, w, h, SDL_PIXELFORMAT_ARGB8888);
  if (full_) {
    PaletteToPixels(palette6, kArgbPixels, lut_);
    areas_.assign(1, {0, 0, w, h});
  }
  // A locked texture's pixels are not its old contents: lock each area and write all of it.
  for (const PictureRect& a : areas_) {
    const SDL_Rect rect{a.x, a.y, a.w, a.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0) continue;
    const PixelTarget target{static_cast<uint32_t*>(pixels), pitch / 4, a.x, a.y};
    if (full_) scaler_.DrawBorders(0xFF000000u, target);
    scaler_.Draw(frame, lut_, full_ ? scaler_.layout().dst : a, target);
    SDL_UnlockTexture(texture_);
    pixels_drawn_ += uint64_t(a.w) * a.h;
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void Video::ToggleFullscreen() {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  const bool full = flags & SDL_WINDOW_FULLSCREEN;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Back in a window, SDL takes it to be as large as the screen until a window manager says
  // otherwise, and without one none does: the picture would be laid out for the screen and
  // cropped, and that size kept. The window gets its own size again.
  if (full && (flags & SDL_WINDOW_MAXIMIZED) == 0) {
    SDL_SetWindowSize(window_, g_window_state.width, g_window_state.height);
  }
  WindowChanged();
}

void Video::ScreenPoint(int wx, int wy, int* sx, int* sy) const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  PixelSize(window_, &pw, &ph);
  // Points to pixels (they differ on a HiDPI desktop), then through the picture's layout.
  const int px = w > 0 ? static_cast<int>(int64_t{wx} * pw / w) : wx;
  const int py = h > 0 ? static_cast<int>(int64_t{wy} * ph / h) : wy;
  ScreenPointAt(LayoutPicture(pw, ph, options_.aspect, options_.filter).dst, px, py, sx, sy);
}

void Video::WindowChanged() {
  repaint_ = true;
  // The game has no use for the mouse: its pointer stays out of a fullscreen picture.
  const Uint32 flags = SDL_GetWindowFlags(window_);
  const bool full = flags & SDL_WINDOW_FULLSCREEN;
  SDL_ShowCursor(full && !options_.pointer ? SDL_DISABLE : SDL_ENABLE);
  g_window_state.fullscreen = full;
  if (!full && (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) == 0)
    SDL_GetWindowSize(window_, &g_window_state.width, &g_window_state.height);
}

int64_t Video::RefreshPeriodNs() const {
  SDL_DisplayMode mode;
  int hz = kDefaultRefreshHz;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    hz = mode.refresh_rate;
  return 1'000'000'000 / hz;
}

bool LastWindowState(WindowState* state) {
  if (!g_window_seen) return false;
  *state = g_window_state;
  return true;
}

}  // namespace platform::sdl
