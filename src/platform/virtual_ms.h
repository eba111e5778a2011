// Virtual time written as milliseconds, with a fraction (down to the microsecond) when not whole.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The latest virtual time a script or an option can name, about 31 years: the clock's 64-bit
// microseconds and the tick count derived from them hold it with room to spare.
inline constexpr uint64_t kLatestMs = 1'000'000'000'000ULL;

// 12000 µs as "12", 12500 µs as "12.5", 12345 µs as "12.345".
inline std::string FormatVirtualMs(uint64_t us) {
  std::string text = std::to_string(us / 1000);
  uint64_t fraction = us % 1000;
  if (fraction == 0) return text;
  int digits = 3;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  std::string tail = std::to_string(fraction);
  return text + "." + std::string(digits - tail.size(), '0') + tail;
}

}  // namespace platform
