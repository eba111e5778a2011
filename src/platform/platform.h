// The machine's services as the game sees them: display, palette, keyboard, clock, speaker, date.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;
constexpr int kPaletteBytes = 768;

constexpr uint8_t kModeText = 0x03;
constexpr uint8_t kModeGraphics = 0x13;

// Display. The frame buffer is one static array of 64,000 palette indices: its address never
// changes, and a byte written there is on screen (the backend presents it when the game waits).
void SetMode(uint8_t mode);
uint8_t GetMode();
uint8_t* FrameBuffer();

// Palette: 256 entries of 6-bit red, green, blue (0-63), applied to everything on screen at once.
void SetPalette(const uint8_t* rgb768);
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Keyboard: a BIOS-like buffer of 15 keystrokes.
struct Keystroke {
  uint8_t scan;  // PC scan code
  uint8_t chr;   // character code (code page 866), 0 for keys without a character
};
Keystroke ReadKey();  // blocks until a keystroke is there, then removes and returns it
bool KeyWaiting();    // non-consuming test
void DiscardKeys();   // empties the buffer
bool ScrollLock();    // the Scroll Lock state kept by the platform

// Pointer: the mouse over the picture in screen pixels (x 0-319, y 0-199) and its buttons. Each
// move, press and release is one event in a queue of its own beside the keyboard buffer. The
// game never reads it; the editor does.
constexpr uint8_t kPointerLeft = 1;
constexpr uint8_t kPointerRight = 2;
struct PointerEvent {
  int16_t x;
  int16_t y;
  uint8_t buttons;  // the buttons held after this event
};
bool PointerWaiting();       // non-consuming test
PointerEvent ReadPointer();  // removes and returns the oldest event; call only when one waits
// Blocks until a keystroke or a pointer event is waiting.
void WaitForInput();

// Clock: the low 16 bits of the count of timer ticks, kTimerHz / kTickDivisor (about 18.2) a
// second as on the PC's timer.
constexpr uint64_t kTimerHz = 1193182;
constexpr uint64_t kTickDivisor = 65536;
uint16_t Ticks();
// Blocking wait in milliseconds of virtual time.
void Delay(uint32_t ms);

// The waits of the game's polling loops, called once each time round the loop. (A loop that
// polls without them still waits: the machine turns a run of polls with no wait between them
// into the same waits.)
void WaitForKey();        // blocks until a keystroke is waiting; pointer events do not end it
void WaitForKeyOrTick();  // blocks until a keystroke is waiting or the clock has moved one tick

// Speaker: a square wave at a pitch until stopped. A pitch of 18 Hz or less starts nothing and
// leaves the speaker as it was.
void ToneOn(uint32_t hz);
void ToneOff();

// Date the game sees, within the DOS calendar's years.
constexpr uint16_t kFirstYear = 1980;
constexpr uint16_t kLastYear = 2107;
struct Date {
  uint8_t day;    // 1-31
  uint8_t month;  // 1-12
  uint16_t year;  // full year

  bool operator==(const Date&) const = default;
};
Date Today();

// The seed for the game's random generator: the calendar time in seconds, or the run's --seed.
uint32_t RandomSeed();

// What the player is told outside the 320x200 picture (the window's title, the page's status
// line), never on the screen itself: the game is paused, or a name is being typed, shown as the
// keyboard layout that Scroll Lock selects ("РУС" or "LAT"), which follows each toggle.
enum class Status : uint8_t {
  kNone,
  kPaused,
  kTypingName,
};
void ShowStatus(Status status);

// Thrown by the platform (and by the game's own exit) to end the run through the normal exit
// path: the program's top level catches it, closes the game's files and exits with `status`.
struct RunEnded {
  int status = 0;
};

}  // namespace platform
