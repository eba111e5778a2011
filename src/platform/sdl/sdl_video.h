// The game's window: the 320x200 screen through the display palette, scaled to the window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace platform::sdl {

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// Where the picture goes in a window of `out_w` x `out_h` pixels, and for the sharp filter the
// integer multiples of the screen that the intermediate picture has (1 x 1 for nearest).
struct PictureLayout {
  PictureRect dst;
  int prescale_x = 1;
  int prescale_y = 1;
};

constexpr int kMaxPrescale = 8;

// Height of the screen in the window's proportions: 240 at 4:3, 200 at 1:1.
int LogicalHeight(Aspect aspect);
PictureLayout LayoutPicture(int out_w, int out_h, Aspect aspect, Filter filter);
// The largest window, as a multiple of the screen, that fits a desktop of `w` x `h` with room
// left for panels and the window's frame; at least 1.
int FittingScale(int desktop_w, int desktop_h, Aspect aspect);
// The palette's 6-bit components as 8-bit ARGB pixels.
void PaletteToArgb(const uint8_t* palette6, uint32_t* argb256);

class Video {
 public:
  // Opens the window; nullptr with `why` filled when that is not possible.
  static std::unique_ptr<Video> Open(const Options& options, std::string* why);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Whether the screen differs from what the window shows (or the window needs repainting).
  bool Changed(const uint8_t* frame, const uint8_t* palette6) const;
  void Present(const uint8_t* frame, const uint8_t* palette6);
  bool Visible() const;
  // The window was exposed, resized, minimised, restored or switched to or from fullscreen.
  void WindowChanged();
  void ResetTextures();
  void ToggleFullscreen();
  // Shortest time between two presents: one refresh of the window's display.
  int64_t RefreshPeriodNs() const;
  SDL_Window* window() const { return window_; }

 private:
  Video() = default;
  bool EnsureTarget(const PictureLayout& layout);

  Options options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // 320x200, streaming, nearest
  SDL_Texture* target_ = nullptr;  // the screen at integer multiples, linear (sharp filter)
  int target_w_ = 0, target_h_ = 0;
  bool targets_supported_ = false;
  bool repaint_ = true;
  uint8_t shown_frame_[kScreenBytes] = {};
  uint8_t shown_palette_[kPaletteBytes] = {};
};

}  // namespace platform::sdl
