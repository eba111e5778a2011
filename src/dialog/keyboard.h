// Key reading: the program's own key queue ahead of the keyboard buffer, and the Russian layout.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace vorbalix {

constexpr uint16_t KEY_BACKSPACE = 8;
constexpr uint16_t KEY_ENTER = 13;
constexpr uint16_t KEY_ESC = 27;
constexpr uint16_t KEY_SPACE = 32;
constexpr uint16_t KEY_F1 = 0x3B00;
constexpr uint16_t KEY_F2 = 0x3C00;
constexpr uint16_t KEY_F3 = 0x3D00;
constexpr uint16_t KEY_UP = 0x4800;
constexpr uint16_t KEY_DOWN = 0x5000;
constexpr uint16_t KEY_LEFT = 0x4B00;
constexpr uint16_t KEY_RIGHT = 0x4D00;

// The layout used while Scroll Lock is on: entry c is delivered for the typed character c.
extern const uint8_t CHAR_TABL[128];

uint16_t Get_Key();  // the oldest queued code, else waits for a keystroke
void Set_Key(uint16_t count, std::initializer_list<uint16_t> codes);  // appends `count` codes
inline void Set_Key(uint16_t count, uint16_t code) {
  Set_Key(count, {code});
}
void Clear_Buf();    // empties the queue and the keyboard buffer
uint16_t Hit_Key();  // 1 when a code or a keystroke waits; never waits, removes nothing

void ResetKeyQueue();  // the queue as at program start (tests)

}  // namespace vorbalix
