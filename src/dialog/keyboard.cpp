// Key reading: the program's own key queue ahead of the keyboard buffer, and the Russian layout.
#include "dialog/keyboard.h"

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace vorbalix {

// Latin keys give the Cyrillic letters of the Russian typewriter layout on the same keys.
const uint8_t CHAR_TABL[128] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x9D, 0x2F, 0xFD, 0x3A, 0x2E, 0xED, 0x3F, 0x25, 0x3B, 0x2B, 0xA1, 0x2D, 0xEE, 0xF0,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x86, 0xA6, 0x81, 0x3D, 0x9E, 0xF1,
    0x22, 0x94, 0x88, 0x91, 0x82, 0x93, 0x80, 0x8F, 0x90, 0x98, 0x8E, 0x8B, 0x84, 0x9C, 0x92, 0x99,
    0x87, 0x89, 0x8A, 0x9B, 0x85, 0x83, 0x8C, 0x96, 0x97, 0x8D, 0x9F, 0xE5, 0x5C, 0xEA, 0x2C, 0x5F,
    0x29, 0xE4, 0xA8, 0xE1, 0xA2, 0xE3, 0xA0, 0xAF, 0xE0, 0xE8, 0xAE, 0xAB, 0xA4, 0xEC, 0xE2, 0xE9,
    0xA7, 0xA9, 0xAA, 0xEB, 0xA5, 0xA3, 0xAC, 0xE6, 0xE7, 0xAD, 0xEF, 0x95, 0x7C, 0x9A, 0x28, 0x7F,
};

namespace {

// Nine slots, so that eight codes can wait: the queue is empty when Start equals End.
constexpr uint16_t kQueueSlots = 9;
std::array<uint16_t, kQueueSlots> KeyQueue{};
uint16_t Start = 0;  // the slot the next Set_Key writes
uint16_t End = 0;    // the slot the next Get_Key reads

uint16_t NextSlot(uint16_t slot) {
  return static_cast<uint16_t>((slot + 1) % kQueueSlots);
}

}  // namespace

uint16_t Get_Key() {
  // Queued codes come first, even while keystrokes wait in the keyboard buffer.
  if (Start != End) {
    const uint16_t code = KeyQueue[End];
    End = NextSlot(End);
    return code;
  }
  const platform::Keystroke key = platform::ReadKey();
  if (key.chr == 0) return static_cast<uint16_t>(key.scan << 8);
  // Characters from a resident Cyrillic driver are taken as they come.
  if (key.chr >= 0x80) return key.chr;
  return platform::ScrollLock() ? CHAR_TABL[key.chr] : key.chr;
}

void Set_Key(uint16_t count, std::initializer_list<uint16_t> codes) {
  uint16_t left = count;
  for (const uint16_t code : codes) {
    if (left-- == 0) break;
    // A ninth unread code would make the ring look empty and lose all eight: it is dropped.
    if (NextSlot(Start) == End) break;
    KeyQueue[Start] = code;
    Start = NextSlot(Start);
  }
}

void Clear_Buf() {
  End = Start;
  platform::DiscardKeys();
}

uint16_t Hit_Key() {
  if (Start != End) return 1;
  return platform::KeyWaiting() ? 1 : 0;
}

void ResetKeyQueue() {
  KeyQueue.fill(0);
  Start = 0;
  End = 0;
}

}  // namespace vorbalix
