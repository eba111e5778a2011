// SDL key and text events into BIOS keystroke pairs and the window's key commands.
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::sdl {
namespace {

// Runs scripted key presses through a KeyTranslator and compares what comes out with a table of
// expected results. Translate turns the Press entries of a row into SDL keysyms, passes each to
// KeyDown and its text, if any, to Text, and ends the row with one Flush. Describe then renders
// both the actual and the expected list as a string, so one comparison covers action, key bytes,
// order and count.
struct Press {
  SDL_Scancode scancode;
  // The full modifier state at this press. Nothing is carried over from earlier presses of the
  // row, so "Alt, then Shift" has to name both modifiers on its second press.
  uint16_t mod = KMOD_NONE;
  const char* text = nullptr;  // the text event X11 sends after the key-down, if any
  bool repeat = false;
};

// An expected keystroke. A chr of 0 stands for a key without a character, as in 4B00 for cursor
// left; a scan of 0 for a character without a key, as in 00A0 for a Cyrillic letter.
KeyOutput Key(uint8_t scan, uint8_t chr) {
  return {KeyAction::kKey, {scan, chr}};
}
// Describe prints the key of a command too, so a command matches only if it comes with an empty
// keystroke.
const KeyOutput kScroll{KeyAction::kScrollLock, {}};
const KeyOutput kShot{KeyAction::kScreenshot, {}};
const KeyOutput kFull{KeyAction::kFullscreen, {}};

// Feeds the presses as one batch of events, as the backend does.
std::vector<KeyOutput> Translate(const std::vector<Press>& presses) {
  // One translator lives for the whole row, so presses can affect later ones, but no state leaks
  // into the next row.
  KeyTranslator translator;
  std::vector<KeyOutput> out;
  for (const Press& p : presses) {
    // The keycode field stays zero, so the expected results can rest only on scancode, modifiers,
    // text and repeat.
    SDL_Keysym sym{};
    sym.scancode = p.scancode;
    sym.mod = p.mod;
    KeyDown(translator, sym, p.repeat, out);
    if (p.text != nullptr) translator.Text(p.text, out);
  }
  // The output is read only after this call, so whatever the translator adds at the end of a batch
  // counts in the row.
  translator.Flush(out);
  return out;
}

// Two Backspaces give "[n 0E08][n 0E08]", n being the action's number. An empty list gives an
// empty string, which is how a row demands that nothing comes out.
std::string Describe(const std::vector<KeyOutput>& outs) {
  std::string text;
  for (const KeyOutput& o : outs) {
    char item[32];
    std::snprintf(item, sizeof item, "[%d %02X%02X]", static_cast<int>(o.action), o.key.scan,
                  o.key.chr);
    text += item;
  }
  return text;
}

struct Case {
  const char* what;
  std::vector<Press> presses;
  std::vector<KeyOutput> expected;
};

// Modified function keys have their own code ranges: F1 is 3B, but Shift+F1 is 54, and Ctrl+F10 is
// 67, nine above Ctrl+F1 at 5E. Text arrives as UTF-8 and leaves as one CP866 byte, so "Ж" becomes
// 86. The repeat rows differ on purpose: a held Backspace comes through again, a held cursor key
// does not.
TEST(SdlKeys, BiosPairs) {
  const Case cases[] = {
      {"cursor left", {{SDL_SCANCODE_LEFT}}, {Key(0x4B, 0)}},
      {"cursor up", {{SDL_SCANCODE_UP}}, {Key(0x48, 0)}},
      {"cursor down", {{SDL_SCANCODE_DOWN}}, {Key(0x50, 0)}},
      {"F1", {{SDL_SCANCODE_F1}}, {Key(0x3B, 0)}},
      {"F10", {{SDL_SCANCODE_F10}}, {Key(0x44, 0)}},
      {"F11", {{SDL_SCANCODE_F11}}, {Key(0x85, 0)}},
      {"Shift+F1", {{SDL_SCANCODE_F1, KMOD_LSHIFT}}, {Key(0x54, 0)}},
      {"Ctrl+F10", {{SDL_SCANCODE_F10, KMOD_LCTRL}}, {Key(0x67, 0)}},
      {"Alt+F3", {{SDL_SCANCODE_F3, KMOD_LALT}}, {Key(0x6A, 0)}},
      {"Enter", {{SDL_SCANCODE_RETURN}}, {Key(0x1C, 0x0D)}},
      {"keypad Enter", {{SDL_SCANCODE_KP_ENTER}}, {Key(0x1C, 0x0D)}},
      {"Esc", {{SDL_SCANCODE_ESCAPE}}, {Key(0x01, 0x1B)}},
      {"Backspace", {{SDL_SCANCODE_BACKSPACE}}, {Key(0x0E, 0x08)}},
      {"Tab", {{SDL_SCANCODE_TAB}}, {Key(0x0F, 0x09)}},
      {"Shift+Tab", {{SDL_SCANCODE_TAB, KMOD_LSHIFT}}, {Key(0x0F, 0)}},
      {"Space and its text arrive once", {{SDL_SCANCODE_SPACE, KMOD_NONE, " "}}, {Key(0x39, 0x20)}},
      {"letter", {{SDL_SCANCODE_P, KMOD_NONE, "p"}}, {Key(0x19, 'p')}},
      {"capital letter", {{SDL_SCANCODE_P, KMOD_LSHIFT, "P"}}, {Key(0x19, 'P')}},
      {"Shift+1", {{SDL_SCANCODE_1, KMOD_LSHIFT, "!"}}, {Key(0x02, '!')}},
      {"Ctrl+C gives the control code", {{SDL_SCANCODE_C, KMOD_LCTRL}}, {Key(0x2E, 0x03)}},
      {"Alt+X once, its X11 text dropped", {{SDL_SCANCODE_X, KMOD_LALT, "x"}}, {Key(0x2D, 0)}},
      {"Alt+1", {{SDL_SCANCODE_1, KMOD_RALT, "1"}}, {Key(0x78, 0)}},
      {"Cyrillic on a Russian layout",
       {{SDL_SCANCODE_F, KMOD_NONE, "а"}, {SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT, "Ж"}},
       {Key(0, 0xA0), Key(0, 0x86)}},
      {"Ё and ё",
       {{SDL_SCANCODE_GRAVE, KMOD_LSHIFT, "Ё"}, {SDL_SCANCODE_GRAVE, 0, "ё"}},
       {Key(0, 0xF0), Key(0, 0xF1)}},
      {"a character without a CP866 code is dropped", {{SDL_SCANCODE_UNKNOWN, 0, "€"}}, {}},
      {"text with no key-down (an input method)",
       {{SDL_SCANCODE_LSHIFT}, {SDL_SCANCODE_UNKNOWN, 0, "Й"}},
       {Key(0, 0x89)}},
      {"keypad 4 with Num Lock on types 4", {{SDL_SCANCODE_KP_4, KMOD_NUM, "4"}}, {Key(0x4B, '4')}},
      {"keypad 4 with Num Lock off is cursor left", {{SDL_SCANCODE_KP_4}}, {Key(0x4B, 0)}},
      {"keypad 8, then cursor left",
       {{SDL_SCANCODE_KP_8}, {SDL_SCANCODE_LEFT}},
       {Key(0x48, 0), Key(0x4B, 0)}},
      {"keypad 5 with Num Lock off gives nothing", {{SDL_SCANCODE_KP_5}}, {}},
      {"keypad point with Num Lock off is Delete", {{SDL_SCANCODE_KP_PERIOD}}, {Key(0x53, 0)}},
      {"keypad minus", {{SDL_SCANCODE_KP_MINUS, KMOD_NONE, "-"}}, {Key(0x4A, '-')}},
      {"a held Backspace repeats",
       {{SDL_SCANCODE_BACKSPACE}, {SDL_SCANCODE_BACKSPACE, 0, nullptr, true}},
       {Key(0x0E, 0x08), Key(0x0E, 0x08)}},
      {"a held cursor key is one keystroke",
       {{SDL_SCANCODE_LEFT}, {SDL_SCANCODE_LEFT, 0, nullptr, true}},
       {Key(0x4B, 0)}},
      {"modifiers alone give nothing",
       {{SDL_SCANCODE_LCTRL, KMOD_LCTRL},
        {SDL_SCANCODE_LALT, KMOD_LALT},
        {SDL_SCANCODE_CAPSLOCK},
        {SDL_SCANCODE_NUMLOCKCLEAR}},
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Translate(c.presses)), Describe(c.expected)) << c.what;
  }
}

// The whole output is compared, so Alt+Enter fails if 1C0D comes out beside the fullscreen
// command. Alt and Shift together toggle Scroll Lock on whichever is pressed second, when the
// modifier state holds both, and a repeat of that press must not toggle it back.
TEST(SdlKeys, WindowCommandsNeverReachTheGame) {
  const Case cases[] = {
      {"F12 writes a screenshot", {{SDL_SCANCODE_F12}}, {kShot}},
      {"Shift+F12 too", {{SDL_SCANCODE_F12, KMOD_LSHIFT}}, {kShot}},
      {"a held F12 writes one",
       {{SDL_SCANCODE_F12}, {SDL_SCANCODE_F12, 0, nullptr, true}},
       {kShot}},
      {"Scroll Lock", {{SDL_SCANCODE_SCROLLLOCK}}, {kScroll}},
      {"Alt, then Shift",
       {{SDL_SCANCODE_LALT, KMOD_LALT}, {SDL_SCANCODE_LSHIFT, KMOD_LALT | KMOD_LSHIFT}},
       {kScroll}},
      {"Shift, then Alt",
       {{SDL_SCANCODE_RSHIFT, KMOD_RSHIFT}, {SDL_SCANCODE_LALT, KMOD_LALT | KMOD_RSHIFT}},
       {kScroll}},
      {"a held Shift under Alt toggles once",
       {{SDL_SCANCODE_LSHIFT, KMOD_LALT | KMOD_LSHIFT},
        {SDL_SCANCODE_LSHIFT, KMOD_LALT | KMOD_LSHIFT, nullptr, true}},
       {kScroll}},
      {"Shift alone", {{SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}}, {}},
      {"Alt+Enter", {{SDL_SCANCODE_RETURN, KMOD_LALT}}, {kFull}},
      {"Alt+keypad Enter", {{SDL_SCANCODE_KP_ENTER, KMOD_RALT}}, {kFull}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Translate(c.presses)), Describe(c.expected)) << c.what;
  }
}

// Codes follow the key's place on the PC keyboard: the digit row runs from 02 for 1 to 0B for 0.
// Keypad 7 and Home share 47, so the code alone cannot tell them apart. Zero means that the key
// has no code.
TEST(SdlKeys, PcScanCodes) {
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_A), 0x1E);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_Z), 0x2C);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_0), 0x0B);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_KP_7), 0x47);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_HOME), 0x47);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(PcScanCode(SDL_SCANCODE_AUDIOPLAY), 0);
  // The highest index below SDL's scancode count must also give 0, which checks the upper end of
  // the range.
  EXPECT_EQ(PcScanCode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES - 1)), 0);
}

}  // namespace
}  // namespace platform::sdl
