// Gamepads: SDL game-controller buttons and the left stick through the shared pad mapping.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/keys.h"
#include "platform/pad_map.h"

namespace platform::sdl {

// SDL's names of the buttons and axes for the mapping of platform/pad_map.h.
class GamepadTranslator {
 public:
  void Button(SDL_JoystickID pad, uint8_t button, std::vector<KeyOutput>& out) const;
  // A move of one of the pad's axes: only the left stick's count.
  void Axis(SDL_JoystickID pad, uint8_t axis, int16_t value, std::vector<KeyOutput>& out);
  void Removed(SDL_JoystickID pad) { map_.Removed(pad); }

 private:
  PadTranslator map_;
};

}  // namespace platform::sdl
