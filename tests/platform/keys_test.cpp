// The key translator's handling of held keys, fed with USB HID usages as every window backend is.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/usb_keys.h"

namespace platform {
namespace {

struct Press {
  uint16_t usage;
  bool repeat = false;
  const char* text = nullptr;  // the text event that follows the key-down, if any
  uint8_t mod = 0;
};

// Each press is one batch of events, as the system delivers auto-repeats apart in time.
std::string Keystrokes(const std::vector<Press>& presses, bool repeat_cursor_keys = false) {
  KeyTranslator translator;
  translator.repeat_cursor_keys = repeat_cursor_keys;
  std::string keys;
  for (const Press& p : presses) {
    std::vector<KeyOutput> out;
    translator.KeyDown(p.usage, p.mod, p.repeat, out);
    if (p.text != nullptr) translator.Text(p.text, out);
    translator.Flush(out);
    for (const KeyOutput& o : out) {
      char item[16];
      std::snprintf(item, sizeof item, "[%02X%02X]", o.key.scan, o.key.chr);
      keys += item;
    }
  }
  return keys;
}

TEST(KeyTranslator, HeldCursorKeyIsOneKeystroke) {
  struct Case {
    const char* what;
    std::vector<Press> presses;
    const char* expected;
  };
  const Case cases[] = {
      {"held Down",
       {{usb::DOWN}, {usb::DOWN, true}, {usb::DOWN, true}, {usb::DOWN, true}},
       "[5000]"},
      {"held Up", {{usb::UP}, {usb::UP, true}}, "[4800]"},
      {"held Left", {{usb::LEFT}, {usb::LEFT, true}}, "[4B00]"},
      {"held Right", {{usb::RIGHT}, {usb::RIGHT, true}}, "[4D00]"},
      {"pressed again after a release",
       {{usb::DOWN}, {usb::DOWN, true}, {usb::DOWN}},
       "[5000][5000]"},
      {"held keypad 2 with Num Lock off", {{usb::KP_2}, {usb::KP_2, true}}, "[5000]"},
      {"held keypad 2 with Num Lock on types again",
       {{usb::KP_2, false, "2"}, {usb::KP_2, true, "2"}},
       "[5032][5032]"},
      {"held keypad 9 (Page Up) repeats", {{usb::KP_9}, {usb::KP_9, true}}, "[4900][4900]"},
      {"held Backspace repeats", {{usb::BACKSPACE}, {usb::BACKSPACE, true}}, "[0E08][0E08]"},
      {"held letter repeats", {{usb::A, false, "a"}, {usb::A, true, "a"}}, "[1E61][1E61]"},
      {"held F1 repeats", {{usb::F1}, {usb::F1, true}}, "[3B00][3B00]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Keystrokes(c.presses), c.expected) << c.what;
}

TEST(KeyTranslator, CursorKeysRepeatForAProgramThatMovesACursor) {
  EXPECT_EQ(Keystrokes({{usb::RIGHT}, {usb::RIGHT, true}, {usb::RIGHT, true}}, true),
            "[4D00][4D00][4D00]");
  EXPECT_EQ(Keystrokes({{usb::KP_2}, {usb::KP_2, true}}, true), "[5000][5000]");
}

// The editor moves a maze with them; the game takes none of them.
TEST(KeyTranslator, CtrlWithThePageKeysGivesTheirOwnCodes) {
  EXPECT_EQ(Keystrokes({{usb::HOME}, {usb::END}, {usb::PAGEUP}, {usb::PAGEDOWN}}),
            "[4700][4F00][4900][5100]");
  EXPECT_EQ(Keystrokes({{usb::HOME, false, nullptr, kModCtrl},
                        {usb::END, false, nullptr, kModCtrl},
                        {usb::PAGEUP, false, nullptr, kModCtrl},
                        {usb::PAGEDOWN, false, nullptr, kModCtrl}}),
            "[7700][7500][8400][7600]");
}

}  // namespace
}  // namespace platform
