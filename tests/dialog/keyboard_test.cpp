// Tests of key reading: the key queue ahead of the keyboard buffer, key codes, the Scroll Lock
// layout, Hit_Key and Clear_Buf.
#include "dialog/keyboard.h"

#include <gtest/gtest.h>

#include "headless_test.h"
#include "platform/machine.h"

namespace vorbalix {
namespace {

class Keyboard : public vorbalix::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ResetKeyQueue();
  }
  static void Press(uint8_t scan, uint8_t chr) { ASSERT_TRUE(machine().PushKey({scan, chr})); }
};

TEST_F(Keyboard, QueuedCodesComeBeforeTheKeyboardBuffer) {
  Press(0x1E, 'a');
  Set_Key(1, KEY_ENTER);
  EXPECT_EQ(Get_Key(), KEY_ENTER);
  EXPECT_EQ(Get_Key(), 'a');
}

TEST_F(Keyboard, EightQueuedCodesComeBackInOrderAndANinthIsDropped) {
  for (uint16_t k = 1; k <= 9; ++k) Set_Key(1, static_cast<uint16_t>(0x100 * k));
  for (uint16_t k = 1; k <= 8; ++k) EXPECT_EQ(Get_Key(), 0x100 * k);
  EXPECT_EQ(Hit_Key(), 0);
  // The ring goes round: its indices keep working after wrapping.
  for (int round = 0; round < 20; ++round) {
    Set_Key(2, {static_cast<uint16_t>(round), static_cast<uint16_t>(round + 100)});
    EXPECT_EQ(Get_Key(), round);
    EXPECT_EQ(Get_Key(), round + 100);
  }
  Set_Key(0, {KEY_ESC});
  Set_Key(1, {KEY_F1, KEY_F2});
  EXPECT_EQ(Get_Key(), KEY_F1);
  EXPECT_EQ(Hit_Key(), 0);
}

TEST_F(Keyboard, HitKeySeesWithoutTakingAndClearBufEmptiesBoth) {
  EXPECT_EQ(Hit_Key(), 0);
  Set_Key(1, KEY_ENTER);
  EXPECT_EQ(Hit_Key(), 1);
  EXPECT_EQ(Hit_Key(), 1);
  Clear_Buf();
  EXPECT_EQ(Hit_Key(), 0);
  Press(0x1E, 'a');
  EXPECT_EQ(Hit_Key(), 1);
  EXPECT_EQ(machine().key_count(), 1u);
  Set_Key(1, KEY_ESC);
  Clear_Buf();
  EXPECT_EQ(Hit_Key(), 0);
  EXPECT_EQ(machine().key_count(), 0u);
}

struct KeyCase {
  uint8_t scan, chr;
  uint16_t plain;        // Scroll Lock off
  uint16_t with_scroll;  // Scroll Lock on
};

TEST_F(Keyboard, KeyCodesInBothLayouts) {
  const KeyCase cases[] = {
      {0x10, 'q', 'q', 0xA9},  // й
      {0x10, 'Q', 'Q', 0x89},  // Й
      {0x19, 'P', 'P', 0x87},  // З: the pause key in both layouts
      {0x19, 'p', 'p', 0xA7},  // з
      {0x1A, '[', '[', 0xE5},  // х
      {0x35, '/', '/', 0xF0},  // Ё
      {0x35, '?', '?', 0xF1},  // ё
      {0x1F, 's', 's', 0xEB},  // ы: the sound key
      {0x02, '1', '1', '1'},   // digits stay
      {0x39, ' ', ' ', ' '},
      {0x1C, 0x0D, KEY_ENTER, KEY_ENTER},
      {0x01, 0x1B, KEY_ESC, KEY_ESC},
      {0x0E, 0x08, KEY_BACKSPACE, KEY_BACKSPACE},
      {0x48, 0x00, KEY_UP, KEY_UP},
      {0x50, 0x00, KEY_DOWN, KEY_DOWN},
      {0x4B, 0x00, KEY_LEFT, KEY_LEFT},
      {0x4D, 0x00, KEY_RIGHT, KEY_RIGHT},
      {0x3B, 0x00, KEY_F1, KEY_F1},
      {0x3C, 0x00, KEY_F2, KEY_F2},
      {0x3D, 0x00, KEY_F3, KEY_F3},
      {0x48, '8', '8', '8'},     // keypad 8 with Num Lock on
      {0x00, 0x80, 0x80, 0x80},  // Cyrillic from a keyboard driver
      {0x00, 0xEF, 0xEF, 0xEF},
      {0x00, 0xFF, 0xFF, 0xFF},
  };
  for (const bool scroll : {false, true}) {
    if (scroll) machine().ToggleScrollLock();
    for (const KeyCase& c : cases) {
      Press(c.scan, c.chr);
      EXPECT_EQ(Get_Key(), scroll ? c.with_scroll : c.plain)
          << "scan " << int(c.scan) << " char " << int(c.chr) << " scroll " << scroll;
    }
  }
}

TEST_F(Keyboard, LayoutTableMapsEveryLetterKeyToCyrillic) {
  for (int c = 'a'; c <= 'z'; ++c) {
    EXPECT_GE(CHAR_TABL[c], 0x80) << char(c);
    EXPECT_GE(CHAR_TABL[c - 'a' + 'A'], 0x80) << char(c - 'a' + 'A');
  }
  for (int c = 0; c < 0x20; ++c) EXPECT_EQ(CHAR_TABL[c], c);
  for (int c = '0'; c <= '9'; ++c) EXPECT_EQ(CHAR_TABL[c], c);
}

TEST_F(Keyboard, GetKeyWaitsForTheScriptsKeys) {
  StartWithScript("@500 Up\n+100 x");
  ResetKeyQueue();
  EXPECT_EQ(Get_Key(), KEY_UP);
  EXPECT_EQ(Get_Key(), 'x');
  EXPECT_TRUE(RunToEnd([] { Get_Key(); }));
}

}  // namespace
}  // namespace vorbalix
