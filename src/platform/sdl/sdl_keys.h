// SDL key events handed to the shared key translator: SDL's scan codes are USB HID usages.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/keys.h"
#include "platform/usb_keys.h"

namespace platform::sdl {

// Hands SDL key presses to the shared translator by using the scan code's number directly as the
// USB usage, with compile-time checks on a few codes that stop the build if the two numberings
// differ there.
constexpr bool SameKey(SDL_Scancode sdl, usb::Usage usage) {
  return static_cast<int>(sdl) == static_cast<int>(usage);
}
static_assert(SameKey(SDL_SCANCODE_A, usb::A) && SameKey(SDL_SCANCODE_RETURN, usb::RETURN) &&
              SameKey(SDL_SCANCODE_KP_0, usb::KP_0) && SameKey(SDL_SCANCODE_RGUI, usb::RGUI) &&
              SameKey(SDL_SCANCODE_MODE, usb::MODE));

// Each KMOD mask covers the left and right key, so both sides give one bit; lock and GUI states
// are dropped.
inline uint8_t ModsOf(uint16_t sdl_mod) {
  return static_cast<uint8_t>(((sdl_mod & KMOD_SHIFT) ? kModShift : 0) |
                              ((sdl_mod & KMOD_CTRL) ? kModCtrl : 0) |
                              ((sdl_mod & KMOD_ALT) ? kModAlt : 0));
}

inline void KeyDown(KeyTranslator& keys, const SDL_Keysym& sym, bool repeat,
                    std::vector<KeyOutput>& out) {
  keys.KeyDown(static_cast<uint16_t>(sym.scancode), ModsOf(sym.mod), repeat, out);
}

}  // namespace platform::sdl
