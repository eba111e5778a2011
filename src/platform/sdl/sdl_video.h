// The game's window: the 320x200 screen through the display palette, scaled to the window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scaler.h"
#include "platform/sdl/sdl_backend.h"

namespace platform::sdl {

class Video {
 public:
  // Opens the window; nullptr with `why` filled when that is not possible.
  static std::unique_ptr<Video> Open(const Options& options, std::string* why);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Whether the screen differs from what the window shows (or the window needs repainting).
  bool Changed(const uint8_t* frame, const uint8_t* palette6) const;
  // Redraws what changed since the last present and shows it.
  void Present(const uint8_t* frame, const uint8_t* palette6);
  bool Visible() const;
  // The window was exposed, resized, minimised, restored or switched to or from fullscreen.
  void WindowChanged();
  void ResetTextures();
  void ToggleFullscreen();
  // The screen pixel under a point of the window (SDL's window coordinates), through the same
  // layout as the picture.
  void ScreenPoint(int wx, int wy, int* sx, int* sy) const;
  // Shortest time between two presents: one refresh of the window's display.
  int64_t RefreshPeriodNs() const;
  SDL_Window* window() const { return window_; }
  // Window pixels written by the presents so far.
  uint64_t pixels_drawn() const { return pixels_drawn_; }

 private:
  Video() = default;
  // The window's own pixels where SDL has them (X11, Windows); else a renderer and a streaming
  // texture of the window's size in pixels (HiDPI desktops, Wayland). SDL scales nothing.
  bool PresentToSurface(const uint8_t* frame, const uint8_t* palette6);
  void PresentToTexture(const uint8_t* frame, const uint8_t* palette6);
  bool OpenRenderer();
  // What to redraw, in window pixels: everything, or the bands that changed.
  void PlanAreas(const uint8_t* frame, const uint8_t* palette6, int out_w, int out_h,
                 uint32_t format);
  void DrawAreas(const uint8_t* frame, const PixelTarget& target, uint32_t black);

  Options options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // only without window pixels
  SDL_Texture* texture_ = nullptr;    // window size, streaming
  SDL_Surface* shadow_ = nullptr;     // 32-bit pixels for a window surface of another depth
  int texture_w_ = 0, texture_h_ = 0;
  Scaler scaler_;
  uint32_t lut_format_ = 0;
  uint32_t lut_[256] = {};
  bool repaint_ = true;
  bool full_ = false;  // this present redraws the whole window
  std::vector<PictureRect> bands_;
  std::vector<PictureRect> areas_;
  std::vector<SDL_Rect> rects_;
  uint64_t pixels_drawn_ = 0;
  uint8_t shown_frame_[kScreenBytes] = {};
  uint8_t shown_palette_[kPaletteBytes] = {};
};

}  // namespace platform::sdl
