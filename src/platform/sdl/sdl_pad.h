// Gamepads: SDL game-controller buttons and the left stick turned into the game's keystrokes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/keys.h"

namespace platform::sdl {

// The mapping: D-pad and left stick are the cursor keys, A Enter, B Esc, X Space (bomb),
// Start P (pause), Back F1 (help). Each press is one keystroke; nothing repeats while held.
class GamepadTranslator {
 public:
  // The stick counts as pushed past this share of its travel, and as let go below the second.
  static constexpr int kPushed = 16000;
  static constexpr int kReleased = 10000;

  void Button(SDL_JoystickID pad, uint8_t button, std::vector<KeyOutput>& out) const;
  // A move of the left stick's axis (SDL_CONTROLLER_AXIS_LEFTX or _LEFTY): a keystroke when the
  // stick comes to point a new way.
  void Axis(SDL_JoystickID pad, uint8_t axis, int16_t value, std::vector<KeyOutput>& out);
  void Removed(SDL_JoystickID pad) { sticks_.erase(pad); }

 private:
  struct Stick {
    int x = 0, y = 0;
    uint8_t way = 0;  // the cursor scan code the stick points to, 0 for none
  };
  std::map<SDL_JoystickID, Stick> sticks_;
};

}  // namespace platform::sdl
