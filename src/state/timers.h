// Game timers on the 16-bit tick clock, their freezing around stops of play, and the pause.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vorbalix {

// The frame's steps test their timers several times a frame: the clock and the count inline.
inline uint16_t Clock() {  // the low 16 bits of the tick count
  return platform::Ticks();
}
inline int16_t CountDelay(int16_t deadline) {  // clock - deadline, signed 16-bit
  return static_cast<int16_t>(static_cast<uint16_t>(Clock() - static_cast<uint16_t>(deadline)));
}
uint16_t InitDelay(int16_t seconds);  // clock + seconds x Tempo + seconds / 10
void FixTime();                       // remaining ticks of the five timers into SaveTime
void FreeTime();                      // deadlines again from SaveTime

// Ticks per game second: Tempo, or 1 when a damaged record holds a Tempo that is not positive,
// so no count-down divides by zero.
int16_t TicksPerSecond();

// The pause command of the frame loop: timers frozen until a key waits (the key is not read).
void PauseGame();

}  // namespace vorbalix
