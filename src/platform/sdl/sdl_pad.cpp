// Gamepads: SDL's buttons and axes named as the shared mapping names them.
#include "platform/sdl/sdl_pad.h"

namespace platform::sdl {
namespace {

// Ties an SDL button code to the shared mapping's name for it. Button events are looked up in a
// table of these pairs, stick events are matched by axis, and both then go to the pad mapping with
// the caller's output list.
struct SdlButton {
  uint8_t sdl;
  PadButton button;
};
// A button without a row here, such as Y or a shoulder button, gives no output. Keep each SDL code
// unique, since the lookup doesn't stop at the first match.
constexpr SdlButton kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::kUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::kDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::kLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::kRight},
    {SDL_CONTROLLER_BUTTON_A, PadButton::kA},
    {SDL_CONTROLLER_BUTTON_B, PadButton::kB},
    {SDL_CONTROLLER_BUTTON_X, PadButton::kX},
    {SDL_CONTROLLER_BUTTON_START, PadButton::kStart},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::kBack},
};

}  // namespace

// The pad's id is dropped because the mapping takes none for buttons, unlike for axes.
void GamepadTranslator::Button(SDL_JoystickID, uint8_t button, std::vector<KeyOutput>& out) const {
  for (const SdlButton& b : kButtons) {
    if (b.sdl == button) map_.Button(b.button, out);
  }
}

// The value is passed on unscaled, with no dead zone applied here.
void GamepadTranslator::Axis(SDL_JoystickID pad, uint8_t axis, int16_t value,
                             std::vector<KeyOutput>& out) {
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) map_.Axis(pad, PadAxis::kLeftX, value, out);
  if (axis == SDL_CONTROLLER_AXIS_LEFTY) map_.Axis(pad, PadAxis::kLeftY, value, out);
}

}  // namespace platform::sdl
