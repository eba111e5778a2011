// The wall clock of the window backend: its monotonic time, and sleeping to an absolute deadline.
#pragma once

#include <time.h>

#include <cerrno>
#include <cstdint>

namespace platform::sdl {

// Nanoseconds of CLOCK_MONOTONIC.
inline int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Sleeps until the monotonic clock reads `deadline_ns` (returns at once if it has passed).
inline void SleepUntilNs(int64_t deadline_ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(deadline_ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(deadline_ns % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace platform::sdl
