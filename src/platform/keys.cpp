// The PC keyboard under a window: scan codes, BIOS keystroke pairs, and the window's key commands.
#include "platform/keys.h"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/cp866.h"
#include "platform/machine.h"
#include "platform/usb_keys.h"

namespace platform {
namespace {

struct ScanPair {
  uint16_t usage;
  uint8_t pc;
};

// Physical keys of a PC/AT keyboard and their set-1 scan codes (the grey keys share the codes of
// the keypad keys, as the BIOS reports them).
constexpr ScanPair kScanPairs[] = {
    {usb::ESCAPE, 0x01},
    {usb::DIGIT_1, 0x02},
    {usb::DIGIT_2, 0x03},
    {usb::DIGIT_3, 0x04},
    {usb::DIGIT_4, 0x05},
    {usb::DIGIT_5, 0x06},
    {usb::DIGIT_6, 0x07},
    {usb::DIGIT_7, 0x08},
    {usb::DIGIT_8, 0x09},
    {usb::DIGIT_9, 0x0A},
    {usb::DIGIT_0, 0x0B},
    {usb::MINUS, 0x0C},
    {usb::EQUALS, 0x0D},
    {usb::BACKSPACE, 0x0E},
    {usb::TAB, 0x0F},
    {usb::Q, 0x10},
    {usb::W, 0x11},
    {usb::E, 0x12},
    {usb::R, 0x13},
    {usb::T, 0x14},
    {usb::Y, 0x15},
    {usb::U, 0x16},
    {usb::I, 0x17},
    {usb::O, 0x18},
    {usb::P, 0x19},
    {usb::LEFTBRACKET, 0x1A},
    {usb::RIGHTBRACKET, 0x1B},
    {usb::RETURN, 0x1C},
    {usb::LCTRL, 0x1D},
    {usb::A, 0x1E},
    {usb::S, 0x1F},
    {usb::D, 0x20},
    {usb::F, 0x21},
    {usb::G, 0x22},
    {usb::H, 0x23},
    {usb::J, 0x24},
    {usb::K, 0x25},
    {usb::L, 0x26},
    {usb::SEMICOLON, 0x27},
    {usb::APOSTROPHE, 0x28},
    {usb::GRAVE, 0x29},
    {usb::LSHIFT, 0x2A},
    {usb::BACKSLASH, 0x2B},
    {usb::NONUSHASH, 0x2B},
    {usb::Z, 0x2C},
    {usb::X, 0x2D},
    {usb::C, 0x2E},
    {usb::V, 0x2F},
    {usb::B, 0x30},
    {usb::N, 0x31},
    {usb::M, 0x32},
    {usb::COMMA, 0x33},
    {usb::PERIOD, 0x34},
    {usb::SLASH, 0x35},
    {usb::RSHIFT, 0x36},
    {usb::KP_MULTIPLY, 0x37},
    {usb::LALT, 0x38},
    {usb::SPACE, 0x39},
    {usb::CAPSLOCK, 0x3A},
    {usb::F1, 0x3B},
    {usb::F2, 0x3C},
    {usb::F3, 0x3D},
    {usb::F4, 0x3E},
    {usb::F5, 0x3F},
    {usb::F6, 0x40},
    {usb::F7, 0x41},
    {usb::F8, 0x42},
    {usb::F9, 0x43},
    {usb::F10, 0x44},
    {usb::NUMLOCKCLEAR, 0x45},
    {usb::SCROLLLOCK, 0x46},
    {usb::KP_7, 0x47},
    {usb::KP_8, 0x48},
    {usb::KP_9, 0x49},
    {usb::KP_MINUS, 0x4A},
    {usb::KP_4, 0x4B},
    {usb::KP_5, 0x4C},
    {usb::KP_6, 0x4D},
    {usb::KP_PLUS, 0x4E},
    {usb::KP_1, 0x4F},
    {usb::KP_2, 0x50},
    {usb::KP_3, 0x51},
    {usb::KP_0, 0x52},
    {usb::KP_PERIOD, 0x53},
    {usb::NONUSBACKSLASH, 0x56},
    {usb::F11, 0x57},
    {usb::F12, 0x58},
    {usb::KP_ENTER, 0x1C},
    {usb::RCTRL, 0x1D},
    {usb::KP_DIVIDE, 0x35},
    {usb::RALT, 0x38},
    {usb::HOME, 0x47},
    {usb::UP, 0x48},
    {usb::PAGEUP, 0x49},
    {usb::LEFT, 0x4B},
    {usb::RIGHT, 0x4D},
    {usb::END, 0x4F},
    {usb::DOWN, 0x50},
    {usb::PAGEDOWN, 0x51},
    {usb::INSERT, 0x52},
    {usb::DELETE, 0x53},
};

constexpr int kScanTableSize = 256;
constexpr auto kScanTable = [] {
  std::array<uint8_t, kScanTableSize> table{};
  for (const ScanPair& p : kScanPairs) table[p.usage] = p.pc;
  return table;
}();

// Keys that never carry a character; their pair does not depend on the layout.
struct FixedKey {
  uint16_t usage;
  Keystroke key;
};
constexpr FixedKey kFixedKeys[] = {
    {usb::RETURN, {0x1C, 0x0D}},    {usb::KP_ENTER, {0x1C, 0x0D}}, {usb::ESCAPE, {0x01, 0x1B}},
    {usb::BACKSPACE, {0x0E, 0x08}}, {usb::TAB, {0x0F, 0x09}},      {usb::SPACE, {0x39, 0x20}},
    {usb::UP, {0x48, 0}},           {usb::DOWN, {0x50, 0}},        {usb::LEFT, {0x4B, 0}},
    {usb::RIGHT, {0x4D, 0}},        {usb::HOME, {0x47, 0}},        {usb::END, {0x4F, 0}},
    {usb::PAGEUP, {0x49, 0}},       {usb::PAGEDOWN, {0x51, 0}},    {usb::INSERT, {0x52, 0}},
    {usb::DELETE, {0x53, 0}},
};

// Ctrl with Home, End, Page Up or Page Down has codes of its own on a PC keyboard.
struct CtrlPageKey {
  uint8_t scan;
  uint8_t ctrl_scan;
};
constexpr CtrlPageKey kCtrlPageKeys[] = {{0x47, 0x77}, {0x4F, 0x75}, {0x49, 0x84}, {0x51, 0x76}};

// The keypad's digit keys with Num Lock off: cursor keys (keypad 5 gives nothing).
struct KeypadKey {
  uint16_t usage;
  uint8_t cursor_scan;
};
constexpr KeypadKey kKeypadKeys[] = {
    {usb::KP_1, 0x4F}, {usb::KP_2, 0x50}, {usb::KP_3, 0x51},      {usb::KP_4, 0x4B},
    {usb::KP_5, 0x00}, {usb::KP_6, 0x4D}, {usb::KP_7, 0x47},      {usb::KP_8, 0x48},
    {usb::KP_9, 0x49}, {usb::KP_0, 0x52}, {usb::KP_PERIOD, 0x53},
};

// F1-F10 plain, with Shift, Ctrl, Alt; F11 likewise. F12 is the screenshot key.
constexpr uint8_t kF1Base[4] = {0x3B, 0x54, 0x5E, 0x68};
constexpr uint8_t kF11[4] = {0x85, 0x87, 0x89, 0x8B};

int ModifierColumn(uint8_t mod) {
  if (mod & kModAlt) return 3;
  if (mod & kModCtrl) return 2;
  if (mod & kModShift) return 1;
  return 0;
}

bool IsShift(uint16_t c) {
  return c == usb::LSHIFT || c == usb::RSHIFT;
}
bool IsAlt(uint16_t c) {
  return c == usb::LALT || c == usb::RALT;
}
bool IsModifier(uint16_t c) {
  return (c >= usb::LCTRL && c <= usb::RGUI) || c == usb::CAPSLOCK || c == usb::NUMLOCKCLEAR ||
         c == usb::MODE;
}

const Keystroke* FindFixed(uint16_t c) {
  for (const FixedKey& f : kFixedKeys)
    if (f.usage == c) return &f.key;
  return nullptr;
}

// The four cursor keys steer: the hero keeps his way by himself, so a held key is one keystroke
// (as on a gamepad) and the system's auto-repeat would only fill the turn queue.
bool IsCursorScan(uint8_t scan) {
  return scan == 0x48 || scan == 0x50 || scan == 0x4B || scan == 0x4D;
}

const KeypadKey* FindKeypad(uint16_t c) {
  for (const KeypadKey& k : kKeypadKeys)
    if (k.usage == c) return &k;
  return nullptr;
}

// Alt with a character key: the scan code alone; the digit row has codes of its own.
Keystroke AltKey(uint16_t c) {
  if (c >= usb::DIGIT_1 && c <= usb::DIGIT_0)
    return {static_cast<uint8_t>(0x78 + (c - usb::DIGIT_1)), 0};
  if (c == usb::MINUS) return {0x82, 0};
  if (c == usb::EQUALS) return {0x83, 0};
  return {PcScanCode(c), 0};
}

void Emit(std::vector<KeyOutput>& out, KeyAction action, Keystroke key = {}) {
  out.push_back({action, key});
}

}  // namespace

uint8_t PcScanCode(uint16_t code) {
  return code < kScanTableSize ? kScanTable[code] : 0;
}

void KeyTranslator::KeyDown(uint16_t c, uint8_t mod, bool repeat, std::vector<KeyOutput>& out) {
  Flush(out);
  text_scan_ = 0;
  suppress_text_ = true;
  if (IsModifier(c)) {
    // Alt+Shift switches the layout, as on a laptop without a Scroll Lock key.
    if (!repeat && ((IsShift(c) && (mod & kModAlt)) || (IsAlt(c) && (mod & kModShift))))
      Emit(out, KeyAction::kScrollLock);
    return;
  }
  if (c == usb::SCROLLLOCK) {
    if (!repeat) Emit(out, KeyAction::kScrollLock);
    return;
  }
  if (c == usb::F12) {
    if (!repeat) Emit(out, KeyAction::kScreenshot);
    return;
  }
  const int column = ModifierColumn(mod);
  if (c >= usb::F1 && c <= usb::F10) {
    Emit(out, KeyAction::kKey, {static_cast<uint8_t>(kF1Base[column] + (c - usb::F1)), 0});
    return;
  }
  if (c == usb::F11) {
    Emit(out, KeyAction::kKey, {kF11[column], 0});
    return;
  }
  const bool alt = mod & kModAlt;
  if (alt && (c == usb::RETURN || c == usb::KP_ENTER)) {
    if (!repeat) Emit(out, KeyAction::kFullscreen);
    return;
  }
  if (const Keystroke* fixed = FindFixed(c)) {
    Keystroke key = *fixed;
    if (repeat && !repeat_cursor_keys && key.chr == 0 && IsCursorScan(key.scan)) return;
    if (c == usb::TAB && (mod & kModShift)) key.chr = 0;
    for (const CtrlPageKey& page : kCtrlPageKeys) {
      if ((mod & kModCtrl) && !alt && key.scan == page.scan) key.scan = page.ctrl_scan;
    }
    Emit(out, KeyAction::kKey, key);
    return;
  }
  if (const KeypadKey* pad = FindKeypad(c)) {
    // With Num Lock on the keypad types a digit (its text event follows); without, it moves.
    keypad_pending_ = true;
    keypad_ = {PcScanCode(c), 0};
    // A held keypad key still types its digit again; as a cursor key it moves once.
    keypad_cursor_ =
        repeat && !repeat_cursor_keys && IsCursorScan(pad->cursor_scan) ? 0 : pad->cursor_scan;
    suppress_text_ = false;
    return;
  }
  const uint8_t scan = PcScanCode(c);
  if (alt) {
    if (scan != 0) Emit(out, KeyAction::kKey, AltKey(c));
    return;
  }
  if (mod & kModCtrl) {
    if (c >= usb::A && c <= usb::Z)
      Emit(out, KeyAction::kKey, {scan, static_cast<uint8_t>(1 + (c - usb::A))});
    return;
  }
  text_scan_ = scan;
  suppress_text_ = false;
}

void KeyTranslator::Text(const char* utf8, std::vector<KeyOutput>& out) {
  if (suppress_text_) return;
  const bool from_keypad = keypad_pending_;
  keypad_pending_ = false;
  const uint8_t scan = from_keypad ? keypad_.scan : text_scan_;
  const std::string_view text(utf8);
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t chr = cp866::FromCodePoint(cp866::DecodeUtf8(text, i));
    if (chr < 0x20 || chr == 0x7F) continue;  // no character in the code page
    // Cyrillic letters come with scan code 0, as a script types them.
    Emit(out, KeyAction::kKey, {chr < 0x80 ? scan : uint8_t{0}, chr});
  }
  text_scan_ = 0;
  suppress_text_ = true;
}

void KeyTranslator::Flush(std::vector<KeyOutput>& out) {
  if (!keypad_pending_) return;
  keypad_pending_ = false;
  if (keypad_cursor_ != 0) Emit(out, KeyAction::kKey, {keypad_cursor_, 0});
}

int DeliverKeys(const std::vector<KeyOutput>& keys, uint64_t at_us, Machine& machine,
                const std::function<void(KeyAction)>& command) {
  int pushed = 0;
  for (const KeyOutput& out : keys) {
    switch (out.action) {
      case KeyAction::kKey:
        pushed += machine.PushKey(out.key, at_us) ? 1 : 0;
        break;
      case KeyAction::kScrollLock:
        machine.ToggleScrollLock(at_us);
        break;
      case KeyAction::kScreenshot:
      case KeyAction::kFullscreen:
        if (command) command(out.action);
        break;
    }
  }
  return pushed;
}

}  // namespace platform
