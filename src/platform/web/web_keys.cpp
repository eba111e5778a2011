// The browser's physical key names and the USB HID usages they stand for.
#include "platform/web/web_keys.h"

#include "platform/usb_keys.h"

namespace platform::web {
namespace {

// Turns the browser's key names into USB HID usages and its standard gamepad button numbers into
// the game's pad buttons. Letter and digit keys are worked out from the last character of their
// names; the other keys and the pad buttons are looked up in constant tables. The lookups keep no
// state, and input without a match yields 0 or an empty optional, which the backend skips.
struct Named {
  std::string_view code;
  uint16_t usage;
};

// The names of the UI Events "code" values for the keys of a PC keyboard. Letters and digits
// follow from their names below.
constexpr Named kNamed[] = {
    {"Enter", usb::RETURN},
    {"Escape", usb::ESCAPE},
    {"Backspace", usb::BACKSPACE},
    {"Tab", usb::TAB},
    {"Space", usb::SPACE},
    {"Minus", usb::MINUS},
    {"Equal", usb::EQUALS},
    {"BracketLeft", usb::LEFTBRACKET},
    {"BracketRight", usb::RIGHTBRACKET},
    {"Backslash", usb::BACKSLASH},
    {"Semicolon", usb::SEMICOLON},
    {"Quote", usb::APOSTROPHE},
    {"Backquote", usb::GRAVE},
    {"Comma", usb::COMMA},
    {"Period", usb::PERIOD},
    {"Slash", usb::SLASH},
    {"CapsLock", usb::CAPSLOCK},
    {"F1", usb::F1},
    {"F2", usb::F2},
    {"F3", usb::F3},
    {"F4", usb::F4},
    {"F5", usb::F5},
    {"F6", usb::F6},
    {"F7", usb::F7},
    {"F8", usb::F8},
    {"F9", usb::F9},
    {"F10", usb::F10},
    {"F11", usb::F11},
    {"F12", usb::F12},
    {"ScrollLock", usb::SCROLLLOCK},
    {"Insert", usb::INSERT},
    {"Home", usb::HOME},
    {"PageUp", usb::PAGEUP},
    {"Delete", usb::DELETE},
    {"End", usb::END},
    {"PageDown", usb::PAGEDOWN},
    {"ArrowRight", usb::RIGHT},
    {"ArrowLeft", usb::LEFT},
    {"ArrowDown", usb::DOWN},
    {"ArrowUp", usb::UP},
    {"NumLock", usb::NUMLOCKCLEAR},
    {"NumpadDivide", usb::KP_DIVIDE},
    {"NumpadMultiply", usb::KP_MULTIPLY},
    {"NumpadSubtract", usb::KP_MINUS},
    {"NumpadAdd", usb::KP_PLUS},
    {"NumpadEnter", usb::KP_ENTER},
    {"Numpad1", usb::KP_1},
    {"Numpad2", usb::KP_2},
    {"Numpad3", usb::KP_3},
    {"Numpad4", usb::KP_4},
    {"Numpad5", usb::KP_5},
    {"Numpad6", usb::KP_6},
    {"Numpad7", usb::KP_7},
    {"Numpad8", usb::KP_8},
    {"Numpad9", usb::KP_9},
    {"Numpad0", usb::KP_0},
    {"NumpadDecimal", usb::KP_PERIOD},
    {"IntlBackslash", usb::NONUSBACKSLASH},
    {"ControlLeft", usb::LCTRL},
    {"ShiftLeft", usb::LSHIFT},
    {"AltLeft", usb::LALT},
    {"MetaLeft", usb::LGUI},
    {"ControlRight", usb::RCTRL},
    {"ShiftRight", usb::RSHIFT},
    {"AltRight", usb::RALT},
    {"MetaRight", usb::RGUI},
};

// The buttons of the standard mapping that the game uses.
struct StandardButton {
  // Also the bit tested in the backend's 32-bit mask of held buttons, so it must stay below 32:
  // button 9 is mask value 512.
  int index;
  PadButton button;
};
constexpr StandardButton kStandardButtons[] = {
    {12, PadButton::kUp},    {13, PadButton::kDown}, {14, PadButton::kLeft},
    {15, PadButton::kRight}, {0, PadButton::kA},     {1, PadButton::kB},
    {2, PadButton::kX},      {9, PadButton::kStart}, {8, PadButton::kBack},
};

}  // namespace

// The match is exact and case-sensitive. An empty name falls through to 0.
uint16_t UsageOfCode(std::string_view code) {
  // The length test comes first so that code[3] exists. "KeyC" gives usb::A + 2, which relies on
  // consecutive letter usages.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<uint16_t>(usb::A + (code[3] - 'A'));
  // HID puts 0 after 9, so it can't be counted from '0': "Digit7" is usb::DIGIT_1 + 6, while
  // "Digit0" needs its own case.
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code[5] == '0' ? uint16_t{usb::DIGIT_0}
                          : static_cast<uint16_t>(usb::DIGIT_1 + (code[5] - '1'));
  for (const Named& n : kNamed)
    if (n.code == code) return n.usage;
  // HID reserves usage 0 for no key, so it can't be mistaken for a real one.
  return 0;
}

// An unlisted button yields nullopt: it gives no keystroke, though the backend still records it as
// held.
std::optional<PadButton> PadButtonOfStandard(int index) {
  for (const StandardButton& b : kStandardButtons)
    if (b.index == index) return b.button;
  return std::nullopt;
}

}  // namespace platform::web
