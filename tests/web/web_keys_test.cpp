// The browser's names of the physical keys, as the page hands them to the key translator.
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/usb_keys.h"

namespace {

using platform::PcScanCode;
using platform::web::UsageOfCode;
namespace usb = platform::usb;

TEST(WebKeys, NamesGiveTheirKeys) {
  const struct {
    std::string_view code;
    uint16_t usage;
  } cases[] = {
      {"KeyA", usb::A},
      {"KeyZ", usb::Z},
      {"Digit1", usb::DIGIT_1},
      {"Digit0", usb::DIGIT_0},
      {"Enter", usb::RETURN},
      {"NumpadEnter", usb::KP_ENTER},
      {"ArrowUp", usb::UP},
      {"ArrowLeft", usb::LEFT},
      {"Numpad1", usb::KP_1},
      {"Numpad0", usb::KP_0},
      {"F1", usb::F1},
      {"F12", usb::F12},
      {"ScrollLock", usb::SCROLLLOCK},
      {"Quote", usb::APOSTROPHE},
      {"Backquote", usb::GRAVE},
      {"IntlBackslash", usb::NONUSBACKSLASH},
      {"ShiftLeft", usb::LSHIFT},
      {"AltRight", usb::RALT},
  };
  for (const auto& c : cases) EXPECT_EQ(UsageOfCode(c.code), c.usage) << c.code;
}

TEST(WebKeys, NamesOfNoPcKeyAndNearMissesGiveNothing) {
  for (std::string_view code : {"", "Key", "KeyAA", "Keya", "Digit", "Digit10", "Digita", "key",
                                "F13", "Fn", "AudioVolumeUp", "Unidentified", "enter"})
    EXPECT_EQ(UsageOfCode(code), 0) << code;
}

// Every key of a 105-key PC keyboard, by the name the browser gives it, reaches a key of its
// own with a PC scan code: a name missing or misspelt in the table would give 0.
TEST(WebKeys, EveryKeyOfAPcKeyboardHasItsOwnUsage) {
  std::vector<std::string> names = {
      "Escape",       "Minus",         "Equal",         "Backspace",      "Tab",
      "BracketLeft",  "BracketRight",  "Enter",         "ControlLeft",    "Semicolon",
      "Quote",        "Backquote",     "ShiftLeft",     "Backslash",      "Comma",
      "Period",       "Slash",         "ShiftRight",    "NumpadMultiply", "AltLeft",
      "Space",        "CapsLock",      "NumLock",       "ScrollLock",     "NumpadSubtract",
      "NumpadAdd",    "NumpadDecimal", "IntlBackslash", "NumpadEnter",    "ControlRight",
      "NumpadDivide", "AltRight",      "Home",          "ArrowUp",        "PageUp",
      "ArrowLeft",    "ArrowRight",    "End",           "ArrowDown",      "PageDown",
      "Insert",       "Delete"};
  const auto add = [&names](const char* prefix, const std::string& tail) {
    std::string name = prefix;
    name += tail;
    names.push_back(name);
  };
  for (char c = 'A'; c <= 'Z'; ++c) add("Key", std::string(1, c));
  for (char c = '0'; c <= '9'; ++c) add("Digit", std::string(1, c));
  for (char c = '0'; c <= '9'; ++c) add("Numpad", std::string(1, c));
  for (int f = 1; f <= 12; ++f) add("F", std::to_string(f));
  std::set<uint16_t> seen;
  for (const std::string& name : names) {
    const uint16_t usage = UsageOfCode(name);
    EXPECT_NE(PcScanCode(usage), 0) << name;
    EXPECT_TRUE(seen.insert(usage).second) << name << " names a key named before";
  }
}

// What the page sends for a key on a Russian layout: the physical key and its character.
TEST(WebKeys, ARussianLetterArrivesInCp866) {
  platform::KeyTranslator keys;
  std::vector<platform::KeyOutput> out;
  keys.KeyDown(UsageOfCode("KeyB"), 0, false, out);
  keys.Text("и", out);
  keys.Flush(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key.chr, 0xA8);  // и in CP866
  EXPECT_EQ(out[0].key.scan, 0);
}

// The standard mapping's buttons type what the window's SDL buttons type (tests/sdl/sdl_pad_test):
// the D-pad, A Enter, B Esc, X Space, Start P, Back F1, and nothing for Y, the shoulders, the
// sticks' presses or the guide button.
TEST(WebKeys, StandardPadButtonsTypeTheWindowsKeys) {
  const struct {
    int index;
    uint8_t scan, chr;
  } cases[] = {
      {12, 0x48, 0},   {13, 0x50, 0},   {14, 0x4B, 0},  {15, 0x4D, 0}, {0, 0x1C, 0x0D},
      {1, 0x01, 0x1B}, {2, 0x39, 0x20}, {9, 0x19, 'p'}, {8, 0x3B, 0},
  };
  const platform::PadTranslator pads;
  for (const auto& c : cases) {
    const auto button = platform::web::PadButtonOfStandard(c.index);
    ASSERT_TRUE(button.has_value()) << c.index;
    std::vector<platform::KeyOutput> out;
    pads.Button(*button, out);
    ASSERT_EQ(out.size(), 1u) << c.index;
    EXPECT_EQ(out[0].key.scan, c.scan) << c.index;
    EXPECT_EQ(out[0].key.chr, c.chr) << c.index;
  }
  for (const int unused : {3, 4, 5, 6, 7, 10, 11, 16, -1, 99})
    EXPECT_FALSE(platform::web::PadButtonOfStandard(unused).has_value()) << unused;
}

}  // namespace
