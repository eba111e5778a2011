// The PC keyboard under SDL: scan codes, BIOS keystroke pairs, and the window's key commands.
#include "platform/sdl/sdl_keys.h"

#include <array>
#include <cstring>

#include "screen/cp866.h"

namespace platform::sdl {
namespace {

// Turns SDL key presses and text into PC keystrokes (a scan code and a character) and window
// commands, appended to the caller's list. KeyDown settles at once what follows from the key and
// its modifiers; for a character key it keeps the scan code and leaves the character to Text, so
// the layout decides the letter. A keypad digit key stays pending until Text makes it a digit or
// Flush makes it a cursor key. Events must therefore come in arrival order, with a Flush once the
// waiting ones are drained, as SdlBackend::Pump does.
struct ScanPair {
  SDL_Scancode sdl;
  uint8_t pc;
};

// Physical keys of a PC/AT keyboard and their set-1 scan codes (the grey keys share the codes of
// the keypad keys, as the BIOS reports them).
constexpr ScanPair kScanPairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x1C},
    {SDL_SCANCODE_RCTRL, 0x1D},
    {SDL_SCANCODE_KP_DIVIDE, 0x35},
    {SDL_SCANCODE_RALT, 0x38},
    {SDL_SCANCODE_HOME, 0x47},
    {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49},
    {SDL_SCANCODE_LEFT, 0x4B},
    {SDL_SCANCODE_RIGHT, 0x4D},
    {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_DOWN, 0x50},
    {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53},
};

constexpr int kScanTableSize = 256;
// Built at compile time and indexed by SDL scancode. Keys not listed above stay 0, which callers
// read as no PC scan code.
constexpr auto kScanTable = [] {
  std::array<uint8_t, kScanTableSize> table{};
  for (const ScanPair& p : kScanPairs) table[p.sdl] = p.pc;
  return table;
}();

// Keys that never carry a character; their pair does not depend on the layout.
struct FixedKey {
  SDL_Scancode sdl;
  Keystroke key;
};
constexpr FixedKey kFixedKeys[] = {
    {SDL_SCANCODE_RETURN, {0x1C, 0x0D}}, {SDL_SCANCODE_KP_ENTER, {0x1C, 0x0D}},
    {SDL_SCANCODE_ESCAPE, {0x01, 0x1B}}, {SDL_SCANCODE_BACKSPACE, {0x0E, 0x08}},
    {SDL_SCANCODE_TAB, {0x0F, 0x09}},    {SDL_SCANCODE_SPACE, {0x39, 0x20}},
    {SDL_SCANCODE_UP, {0x48, 0}},        {SDL_SCANCODE_DOWN, {0x50, 0}},
    {SDL_SCANCODE_LEFT, {0x4B, 0}},      {SDL_SCANCODE_RIGHT, {0x4D, 0}},
    {SDL_SCANCODE_HOME, {0x47, 0}},      {SDL_SCANCODE_END, {0x4F, 0}},
    {SDL_SCANCODE_PAGEUP, {0x49, 0}},    {SDL_SCANCODE_PAGEDOWN, {0x51, 0}},
    {SDL_SCANCODE_INSERT, {0x52, 0}},    {SDL_SCANCODE_DELETE, {0x53, 0}},
};

// The keypad's digit keys with Num Lock off: cursor keys (keypad 5 gives nothing).
struct KeypadKey {
  SDL_Scancode sdl;
  // 0 means no cursor action: Flush then emits nothing for the key.
  uint8_t cursor_scan;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},      {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x00},      {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},      {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
};

// F1-F10 plain, with Shift, Ctrl, Alt; F11 likewise. F12 is the screenshot key.
constexpr uint8_t kF1Base[4] = {0x3B, 0x54, 0x5E, 0x68};
// Whole codes, not bases to add to. Both arrays are indexed by ModifierColumn, so their order must
// match its return values.
constexpr uint8_t kF11[4] = {0x85, 0x87, 0x89, 0x8B};

// With several modifiers held, Alt wins over Ctrl and Ctrl over Shift: Ctrl+Shift+F1 takes column
// 2 and gives 0x5E.
int ModifierColumn(uint16_t mod) {
  if (mod & KMOD_ALT) return 3;
  if (mod & KMOD_CTRL) return 2;
  if (mod & KMOD_SHIFT) return 1;
  return 0;
}

bool IsShift(SDL_Scancode c) {
  return c == SDL_SCANCODE_LSHIFT || c == SDL_SCANCODE_RSHIFT;
}
bool IsAlt(SDL_Scancode c) {
  return c == SDL_SCANCODE_LALT || c == SDL_SCANCODE_RALT;
}
// Relies on SDL numbering the modifiers from left Ctrl to right GUI in one run. Caps Lock and Num
// Lock belong here because they have scan codes too: without them, pressing one with Alt held
// would reach the Alt branch of KeyDown and emit a keystroke.
bool IsModifier(SDL_Scancode c) {
  return (c >= SDL_SCANCODE_LCTRL && c <= SDL_SCANCODE_RGUI) || c == SDL_SCANCODE_CAPSLOCK ||
         c == SDL_SCANCODE_NUMLOCKCLEAR || c == SDL_SCANCODE_MODE;
}

const Keystroke* FindFixed(SDL_Scancode c) {
  for (const FixedKey& f : kFixedKeys)
    if (f.sdl == c) return &f.key;
  return nullptr;
}

const KeypadKey* FindKeypad(SDL_Scancode c) {
  for (const KeypadKey& k : kKeypadKeys)
    if (k.sdl == c) return &k;
  return nullptr;
}

// Alt with a character key: the scan code alone; the digit row has codes of its own.
Keystroke AltKey(SDL_Scancode c) {
  // SDL numbers the digit row 1 to 9 and then 0, so Alt+1 gives 0x78 and Alt+0 gives 0x78 + 9 =
  // 0x81. Minus and equals continue the run.
  if (c >= SDL_SCANCODE_1 && c <= SDL_SCANCODE_0)
    return {static_cast<uint8_t>(0x78 + (c - SDL_SCANCODE_1)), 0};
  if (c == SDL_SCANCODE_MINUS) return {0x82, 0};
  if (c == SDL_SCANCODE_EQUALS) return {0x83, 0};
  return {PcScanCode(c), 0};
}

// Decodes one UTF-8 sequence at `s`, advancing it; malformed bytes give U+FFFD.
char32_t NextCodePoint(const char*& s) {
  // The caller must check for the terminating zero first, since this byte is consumed whatever it
  // is.
  const auto b = static_cast<uint8_t>(*s++);
  if (b < 0x80) return b;
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (extra == 0) return 0xFFFD;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // continuation bytes. For D0 96, 0xD0 gives 0x10, and the loop makes it (0x10 << 6) | 0x16 =
  // U+0416.
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const auto next = static_cast<uint8_t>(*s);
    // The offending byte is not consumed, so the next call starts on it. A string cut short stops
    // here as well, because its terminating zero is no continuation byte.
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (next & 0x3F);
    ++s;
  }
  return c;
}

void Emit(std::vector<KeyOutput>& out, KeyAction action, Keystroke key = {}) {
  out.push_back({action, key});
}

}  // namespace

// The range check matters because SDL has scancodes beyond the table, such as SDL_SCANCODE_MODE.
// Those give 0, like unlisted keys.
uint8_t PcScanCode(SDL_Scancode code) {
  return code >= 0 && code < kScanTableSize ? kScanTable[code] : 0;
}

void KeyTranslator::KeyDown(const SDL_Keysym& sym, bool repeat, std::vector<KeyOutput>& out) {
  // A keypad key still pending got no text, so its cursor keystroke must go out before anything
  // this key emits.
  Flush(out);
  const SDL_Scancode c = sym.scancode;
  const uint16_t mod = sym.mod;
  text_scan_ = 0;
  // Text is refused unless a branch below allows it. Space, for one, is emitted from the fixed
  // table, and its text event would otherwise type it a second time.
  suppress_text_ = true;
  if (IsModifier(c)) {
    // Alt+Shift switches the layout, as on a laptop without a Scroll Lock key.
    if (!repeat && ((IsShift(c) && (mod & KMOD_ALT)) || (IsAlt(c) && (mod & KMOD_SHIFT))))
      Emit(out, KeyAction::kScrollLock);
    return;
  }
  if (c == SDL_SCANCODE_SCROLLLOCK) {
    // Auto-repeat is ignored for the commands, or holding the key would keep toggling.
    if (!repeat) Emit(out, KeyAction::kScrollLock);
    return;
  }
  if (c == SDL_SCANCODE_F12) {
    if (!repeat) Emit(out, KeyAction::kScreenshot);
    return;
  }
  const int column = ModifierColumn(mod);
  if (c >= SDL_SCANCODE_F1 && c <= SDL_SCANCODE_F10) {
    // Shift+F3 gives 0x54 + 2 = 0x56. Repeats pass through here, as for ordinary keys.
    Emit(out, KeyAction::kKey, {static_cast<uint8_t>(kF1Base[column] + (c - SDL_SCANCODE_F1)), 0});
    return;
  }
  if (c == SDL_SCANCODE_F11) {
    Emit(out, KeyAction::kKey, {kF11[column], 0});
    return;
  }
  const bool alt = mod & KMOD_ALT;
  // Must come before the fixed table, which holds both Enter keys and would send a plain Enter.
  if (alt && (c == SDL_SCANCODE_RETURN || c == SDL_SCANCODE_KP_ENTER)) {
    if (!repeat) Emit(out, KeyAction::kFullscreen);
    return;
  }
  if (const Keystroke* fixed = FindFixed(c)) {
    Keystroke key = *fixed;
    // Shift+Tab keeps scan code 0x0F but carries no character, which tells it from Tab.
    if (c == SDL_SCANCODE_TAB && (mod & KMOD_SHIFT)) key.chr = 0;
    Emit(out, KeyAction::kKey, key);
    return;
  }
  if (const KeypadKey* pad = FindKeypad(c)) {
    // With Num Lock on the keypad types a digit (its text event follows); without, it moves.
    keypad_pending_ = true;
    // Both outcomes are stored: the digit's own scan code for Text, the cursor code for Flush.
    keypad_ = {PcScanCode(c), 0};
    keypad_cursor_ = pad->cursor_scan;
    suppress_text_ = false;
    return;
  }
  const uint8_t scan = PcScanCode(c);
  if (alt) {
    if (scan != 0) Emit(out, KeyAction::kKey, AltKey(c));
    return;
  }
  if (mod & KMOD_CTRL) {
    // Letters go by key position, not layout: Ctrl with the C key gives scan code 0x2E and
    // character 1 + 2 = 3. Ctrl with another key that gets this far emits nothing.
    if (c >= SDL_SCANCODE_A && c <= SDL_SCANCODE_Z)
      Emit(out, KeyAction::kKey, {scan, static_cast<uint8_t>(1 + (c - SDL_SCANCODE_A))});
    return;
  }
  // Nothing is emitted yet: the keystroke goes out when the text event arrives, with this scan
  // code.
  text_scan_ = scan;
  suppress_text_ = false;
}

void KeyTranslator::Text(const char* utf8, std::vector<KeyOutput>& out) {
  if (suppress_text_) return;
  const bool from_keypad = keypad_pending_;
  // Cleared before emitting, so that a later Flush does not add a cursor move to the digit.
  keypad_pending_ = false;
  const uint8_t scan = from_keypad ? keypad_.scan : text_scan_;
  const char* s = utf8;
  // One event may carry several characters; each becomes a keystroke of its own, and those below
  // 0x80 share the scan code.
  while (*s != 0) {
    const uint8_t chr = cp866::FromCodePoint(NextCodePoint(s));
    if (chr < 0x20 || chr == 0x7F) continue;  // no character in the code page
    // Cyrillic letters come with scan code 0, as a script types them.
    Emit(out, KeyAction::kKey, {chr < 0x80 ? scan : uint8_t{0}, chr});
  }
  // One key press allows one text event; further text is dropped until KeyDown allows it again.
  text_scan_ = 0;
  suppress_text_ = true;
}

// Reached with a key still pending when no text event followed it, which is how Num Lock off shows
// itself. Calling it again is harmless, as the pending mark is cleared first.
void KeyTranslator::Flush(std::vector<KeyOutput>& out) {
  if (!keypad_pending_) return;
  keypad_pending_ = false;
  if (keypad_cursor_ != 0) Emit(out, KeyAction::kKey, {keypad_cursor_, 0});
}

}  // namespace platform::sdl
