// The key translator's handling of held keys, fed with USB HID usages as every window backend is.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/machine.h"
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

// Repeats of the four arrows, and of keypad 2 when no text comes with it, are dropped. A second
// press without the repeat flag counts again.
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

// With the flag set the repeats come through, for arrows and keypad alike.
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

namespace platform {
namespace {

// One batch from a backend: keystrokes and Scroll Lock reach the machine in order at the batch's
// time, the window's commands go to the backend, and a full buffer drops what does not fit.
TEST(DeliverKeys, KeysReachTheMachineAndCommandsTheBackend) {
  headless::Start();
  std::vector<KeyOutput> batch = {{KeyAction::kKey, {0x1E, 'a'}},
                                  {KeyAction::kScrollLock, {}},
                                  {KeyAction::kFullscreen, {}},
                                  {KeyAction::kKey, {0x30, 'b'}},
                                  {KeyAction::kScreenshot, {}}};
  for (int k = 0; k < 15; ++k) batch.push_back({KeyAction::kKey, {0x39, ' '}});
  std::vector<KeyAction> commands;
  Machine& machine = TheMachine();
  EXPECT_EQ(DeliverKeys(batch, 5'000, machine, [&](KeyAction c) { commands.push_back(c); }),
            Machine::kKeyBufferSize);
  EXPECT_EQ(machine.now_us(), 5'000u);
  EXPECT_TRUE(machine.ScrollLock());
  EXPECT_EQ(commands, (std::vector<KeyAction>{KeyAction::kFullscreen, KeyAction::kScreenshot}));
  EXPECT_EQ(machine.key_count(), size_t{Machine::kKeyBufferSize});
  EXPECT_EQ(machine.ReadKey().chr, 'a');
  EXPECT_EQ(machine.ReadKey().chr, 'b');
  EXPECT_EQ(machine.ReadKey().chr, ' ');

  // A backend without window commands passes none: the keys still arrive.
  machine.DiscardKeys();
  EXPECT_EQ(
      DeliverKeys({{KeyAction::kFullscreen, {}}, {KeyAction::kKey, {0x1E, 'a'}}}, 6'000, machine),
      1);
  EXPECT_EQ(machine.ReadKey().chr, 'a');
}

}  // namespace
}  // namespace platform
