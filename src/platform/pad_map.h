// The gamepad's mapping, one for the window and the page: buttons and the left stick to keys.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/keys.h"

namespace platform {

// The buttons the game uses, named as on a standard pad (A the lowest of the four on the right).
enum class PadButton : uint8_t { kUp, kDown, kLeft, kRight, kA, kB, kX, kStart, kBack };
enum class PadAxis : uint8_t { kLeftX, kLeftY };

// The mapping: D-pad and left stick are the cursor keys, A Enter, B Esc, X Space (bomb),
// Start P (pause), Back F1 (help). Each press is one keystroke; nothing repeats while held.
// Pads are told apart by any number the backend gives them.
class PadTranslator {
 public:
  // The stick's travel runs from -32768 to 32767; it counts as pushed past the first value, and
  // as let go below the second.
  static constexpr int kPushed = 16000;
  static constexpr int kReleased = 10000;

  void Button(PadButton button, std::vector<KeyOutput>& out) const;
  // A move of the left stick along `axis`: a keystroke when the stick comes to point a new way.
  void Axis(int pad, PadAxis axis, int value, std::vector<KeyOutput>& out);
  void Removed(int pad) { sticks_.erase(pad); }

 private:
  struct Stick {
    int x = 0, y = 0;
    uint8_t way = 0;  // the cursor scan code the stick points to, 0 for none
  };
  std::map<int, Stick> sticks_;
};

}  // namespace platform
