// The game timers on the 16-bit tick clock, their freezing around stops of play, and the pause.
#include "state/timers.h"

#include "dialog/keyboard.h"
#include "platform/platform.h"
#include "state/party.h"

namespace vorbalix {

int16_t TicksPerSecond() {
  return static_cast<int16_t>(Party.Tempo > 0 ? Party.Tempo : 1);
}

uint16_t InitDelay(int16_t seconds) {
  // All sums wrap at 16 bits, like the clock itself.
  const int ticks = seconds * TicksPerSecond() + seconds / 10;
  return static_cast<uint16_t>(Clock() + ticks);
}

void FixTime() {
  for (int k = 0; k < kTimerCount; ++k) {
    const int16_t past = CountDelay(static_cast<int16_t>(TimerField(Party, k)));
    SaveTime[k] = static_cast<int16_t>(past < 0 ? -past : 0);
  }
}

void FreeTime() {
  const uint16_t now = Clock();
  for (int k = 0; k < kTimerCount; ++k) {
    if (SaveTime[k] != 0) {
      TimerField(Party, k) = static_cast<uint16_t>(now + static_cast<uint16_t>(SaveTime[k]));
    }
  }
}

void PauseGame() {
  FixTime();
  Clear_Buf();
  // The screen shows nothing of the pause; the window's title and the page's status line do.
  platform::ShowStatus(platform::Status::kPaused);
  // The key that ends the pause stays waiting: the frame loop handles it as a command.
  while (!Hit_Key()) platform::WaitForKey();
  platform::ShowStatus(platform::Status::kNone);
  FreeTime();
}

}  // namespace vorbalix
