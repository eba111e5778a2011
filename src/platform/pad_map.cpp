// The gamepad's buttons to keystrokes, and the left stick to one cursor key per new direction.
#include "platform/pad_map.h"

#include <cstdlib>

namespace platform {
namespace {

constexpr Keystroke kUp{0x48, 0}, kDown{0x50, 0}, kLeft{0x4B, 0}, kRight{0x4D, 0};

struct ButtonKey {
  PadButton button;
  Keystroke key;
};
constexpr ButtonKey kButtons[] = {
    {PadButton::kUp, kUp},
    {PadButton::kDown, kDown},
    {PadButton::kLeft, kLeft},
    {PadButton::kRight, kRight},
    {PadButton::kA, {0x1C, 0x0D}},     // Enter
    {PadButton::kB, {0x01, 0x1B}},     // Esc
    {PadButton::kX, {0x39, 0x20}},     // Space: a bomb
    {PadButton::kStart, {0x19, 'p'}},  // P: pause
    {PadButton::kBack, {0x3B, 0}},     // F1: help
};

// Where the stick points: the axis pushed furthest, once past the dead zone. While it points one
// way it keeps that way until let go below kReleased, or until the other axis leads clearly, so
// that a stick held near a diagonal does not flip between two keys.
uint8_t Way(int x, int y, uint8_t was) {
  const int ax = std::abs(x), ay = std::abs(y);
  const bool was_x = was == kLeft.scan || was == kRight.scan;
  if (was != 0) {
    const int along = was_x ? ax : ay;
    const int across = was_x ? ay : ax;
    if (along >= PadTranslator::kReleased && across <= along + along / 4) {
      if (was_x) return x < 0 ? kLeft.scan : kRight.scan;
      return y < 0 ? kUp.scan : kDown.scan;
    }
  }
  if (ax < PadTranslator::kPushed && ay < PadTranslator::kPushed) return 0;
  if (ax >= ay) return x < 0 ? kLeft.scan : kRight.scan;
  return y < 0 ? kUp.scan : kDown.scan;
}

}  // namespace

void PadTranslator::Button(PadButton button, std::vector<KeyOutput>& out) const {
  for (const ButtonKey& b : kButtons) {
    if (b.button == button) out.push_back({KeyAction::kKey, b.key});
  }
}

void PadTranslator::Axis(int pad, PadAxis axis, int value, std::vector<KeyOutput>& out) {
  Stick& stick = sticks_[pad];
  (axis == PadAxis::kLeftX ? stick.x : stick.y) = value;
  const uint8_t way = Way(stick.x, stick.y, stick.way);
  if (way != 0 && way != stick.way) out.push_back({KeyAction::kKey, {way, 0}});
  stick.way = way;
}

}  // namespace platform
