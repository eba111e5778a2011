// Our PCX encoder: 256-colour pictures (version 5, run-length encoded, 8-bit palette at the end).
#include "pictures/pcxwrite.h"

#include <cstdio>

#include "platform/colors.h"
#include "platform/little_endian.h"

namespace vorbalix::pictures {

namespace {

constexpr int kHeaderBytes = 128;
constexpr int kMaxRun = 63;
constexpr uint8_t kRunFlag = 0xC0;
constexpr uint8_t kPaletteMarker = 0x0C;

void Put16(std::vector<uint8_t>& out, size_t at, int value) {
  platform::PutLe16(&out[at], static_cast<uint16_t>(value));
}

std::vector<uint8_t> Header(int width, int height) {
  std::vector<uint8_t> h(kHeaderBytes, 0);
  h[0] = 0x0A;  // manufacturer: ZSoft
  h[1] = 5;     // version 5: 256 colours with a palette at the end
  h[2] = 1;     // run-length encoding
  h[3] = 8;     // bits per pixel
  Put16(h, 4, 0);
  Put16(h, 6, 0);
  Put16(h, 8, width - 1);
  Put16(h, 10, height - 1);
  Put16(h, 12, width);  // resolution: the screen's
  Put16(h, 14, height);
  h[65] = 1;            // one plane
  Put16(h, 66, width);  // bytes per line: even widths need no padding
  Put16(h, 68, 1);      // palette information: colour
  return h;
}

// One scan line: runs of up to 63 equal bytes; a single byte below 0xC0 stands for itself.
void EncodeLine(const uint8_t* line, int width, std::vector<uint8_t>& out) {
  for (int x = 0; x < width;) {
    int run = 1;
    while (x + run < width && run < kMaxRun && line[x + run] == line[x]) ++run;
    if (run > 1 || line[x] >= kRunFlag) out.push_back(static_cast<uint8_t>(kRunFlag | run));
    out.push_back(line[x]);
    x += run;
  }
}

}  // namespace

std::vector<uint8_t> EncodePCX(const uint8_t* pixels, int width, int height,
                               const uint8_t* palette6) {
  std::vector<uint8_t> out = Header(width, height);
  for (int y = 0; y < height; ++y) EncodeLine(pixels + y * width, width, out);
  out.push_back(kPaletteMarker);
  uint8_t rgb[platform::kPaletteBytes];
  platform::PaletteToRgb(palette6, rgb);
  out.insert(out.end(), rgb, rgb + platform::kPaletteBytes);
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace vorbalix::pictures
