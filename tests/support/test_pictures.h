// Test support: 320x200 256-colour PCX pictures made in memory, for the screens that show them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorbalix::testing {

// The 64,000 pixels (row by row) as a PCX file: version 5, runs of up to 63 within a row,
// BytesPerLine 320; then the 0x0C marker and `palette` (768 bytes of 8-bit components), or no
// palette at all when it is empty.
inline std::vector<uint8_t> PcxOf(const std::vector<uint8_t>& pixels,
                                  const std::vector<uint8_t>& palette = {}) {
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  out[8] = 319 & 0xFF;
  out[9] = 319 >> 8;
  out[10] = 199;
  out[65] = 1;
  out[66] = 320 & 0xFF;
  out[67] = 320 >> 8;
  for (size_t row = 0; row < 200; ++row) {
    const uint8_t* line = pixels.data() + row * 320;
    for (size_t x = 0; x < 320;) {
      size_t run = 1;
      while (run < 63 && x + run < 320 && line[x + run] == line[x]) ++run;
      out.push_back(static_cast<uint8_t>(0xC0 | run));
      out.push_back(line[x]);
      x += run;
    }
  }
  if (!palette.empty()) {
    out.push_back(0x0C);
    out.insert(out.end(), palette.begin(), palette.end());
  }
  return out;
}

// A picture of one colour.
inline std::vector<uint8_t> SolidPcxOf(uint8_t color, const std::vector<uint8_t>& palette = {}) {
  return PcxOf(std::vector<uint8_t>(64000, color), palette);
}

}  // namespace vorbalix::testing
