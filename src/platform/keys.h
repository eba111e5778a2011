// Physical key presses and typed text turned into PC BIOS keystrokes and the window's own key
// commands; the same for every window backend, fed with USB HID usages (platform/usb_keys.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/platform.h"

namespace platform {

enum class KeyAction : uint8_t {
  kKey,         // `key` enters the keyboard buffer
  kScrollLock,  // the Scroll Lock state toggles
  kScreenshot,  // the screen is written as a PNG file
  kFullscreen,  // the window enters or leaves fullscreen
};

struct KeyOutput {
  KeyAction action = KeyAction::kKey;
  Keystroke key{};
  friend bool operator==(const KeyOutput& a, const KeyOutput& b) {
    return a.action == b.action && a.key.scan == b.key.scan && a.key.chr == b.key.chr;
  }
};

// The modifier keys held with a key press, as a bit set.
constexpr uint8_t kModShift = 1;
constexpr uint8_t kModCtrl = 2;
constexpr uint8_t kModAlt = 4;

// The PC (set 1) scan code of a physical key, 0 for keys a PC keyboard reports no code for.
uint8_t PcScanCode(uint16_t usage);

// Feed it every key-down and text event in arrival order, then Flush at the end of each batch of
// events. A key with a character waits for its text event (which carries the character of the
// player's layout); a key without one is delivered at once, and the text event that X11 sends for
// some of them (Alt+letter) is dropped. The system's auto-repeat of the four cursor keys (and of
// the keypad's with Num Lock off) is dropped too: a held cursor key is one keystroke.
class KeyTranslator {
 public:
  void KeyDown(uint16_t usage, uint8_t mods, bool repeat, std::vector<KeyOutput>& out);
  void Text(const char* utf8, std::vector<KeyOutput>& out);
  void Flush(std::vector<KeyOutput>& out);

  // A program that moves a cursor cell by cell (the editor) keeps the cursor keys' auto-repeat.
  bool repeat_cursor_keys = false;

 private:
  uint8_t text_scan_ = 0;  // scan code for the characters of the next text event
  bool suppress_text_ = false;
  // A keypad key waiting for its text event: with one it typed a digit, else it is a cursor key.
  bool keypad_pending_ = false;
  Keystroke keypad_{};
  uint8_t keypad_cursor_ = 0;
};

class Machine;

// Hands one batch of translated keys to the machine at virtual time `at_us`, in order: keystrokes
// enter its buffer (a full buffer drops them, as a PC's does), Scroll Lock toggles its state. The
// window's own commands (screenshot, fullscreen) go to `command`; a backend without them passes
// nothing. Returns how many keystrokes entered the buffer.
int DeliverKeys(const std::vector<KeyOutput>& keys, uint64_t at_us, Machine& machine,
                const std::function<void(KeyAction)>& command = {});

}  // namespace platform
