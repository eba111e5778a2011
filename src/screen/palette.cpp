// The palette Table with its built-in default colours, the display palette and palette.dat.
#include "screen/palette.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/files.h"
#include "platform/platform.h"
#include "screen/spell_bytes.h"

namespace vorbalix {
namespace {

using PaletteBytes = std::array<uint8_t, platform::kPaletteBytes>;

struct Rgb {
  int r, g, b;
};

constexpr void SetEntry(PaletteBytes& p, int entry, Rgb c) {
  p[entry * 3 + 0] = static_cast<uint8_t>(c.r);
  p[entry * 3 + 1] = static_cast<uint8_t>(c.g);
  p[entry * 3 + 2] = static_cast<uint8_t>(c.b);
}

// Entries first..last step evenly from one colour to the other, both ends included.
constexpr void Ramp(PaletteBytes& p, int first, int last, Rgb from, Rgb to) {
  const int steps = last - first;
  for (int k = 0; k <= steps; ++k) {
    auto mix = [&](int a, int b) { return (a * (steps - k) + b * k + steps / 2) / steps; };
    SetEntry(p, first + k, {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)});
  }
}

// A hue on the colour circle (0-1535: red, yellow, green, cyan, blue, magenta, 256 steps between
// neighbours) at the brightness `level`.
constexpr Rgb Hue(int hue, int level) {
  const int part = hue / 256;
  const int up = (hue % 256) * level / 255;
  const int down = level - up;
  switch (part) {
    case 0:
      return {level, up, 0};
    case 1:
      return {down, level, 0};
    case 2:
      return {0, level, up};
    case 3:
      return {0, down, level};
    case 4:
      return {up, 0, level};
    default:
      return {level, 0, down};
  }
}

constexpr std::array<Rgb, 16> kTextColours = {{{0, 0, 0},
                                               {0, 0, 42},
                                               {0, 42, 0},
                                               {0, 42, 42},
                                               {42, 0, 0},
                                               {42, 0, 42},
                                               {42, 21, 0},
                                               {42, 42, 42},
                                               {21, 21, 21},
                                               {21, 21, 63},
                                               {21, 63, 21},
                                               {21, 63, 63},
                                               {63, 21, 21},
                                               {63, 21, 63},
                                               {63, 63, 21},
                                               {63, 63, 63}}};

// The walls' sky blues: entries 131, 133 and 135 belong to the wall colour sets.
constexpr std::array<Rgb, 8> kSkyBlues = {{{0, 51, 63},
                                           {0, 47, 63},
                                           {0, 43, 63},
                                           {0, 39, 63},
                                           {0, 35, 57},
                                           {0, 31, 51},
                                           {0, 27, 45},
                                           {0, 23, 39}}};

constexpr std::array<Rgb, 7> kGolds = {
    {{63, 52, 0}, {56, 44, 4}, {50, 36, 0}, {44, 30, 6}, {38, 24, 6}, {31, 18, 4}, {24, 13, 2}}};

consteval PaletteBytes BuildDefaultPalette() {
  PaletteBytes p{};
  for (int k = 0; k < 16; ++k) SetEntry(p, k, kTextColours[k]);
  Ramp(p, 16, 31, {59, 59, 59}, {8, 8, 8});
  Ramp(p, 32, 47, {63, 0, 0}, {16, 0, 0});
  Ramp(p, 48, 55, {63, 42, 42}, {63, 6, 6});
  Ramp(p, 56, 63, {63, 36, 0}, {30, 15, 2});
  // Yellows: pale to full within four entries, then golden down to dark, so that the hero
  // (66-74) and the yellow fruits shine.
  Ramp(p, 64, 67, {63, 63, 40}, {63, 63, 8});
  Ramp(p, 68, 79, {63, 58, 0}, {30, 24, 0});
  Ramp(p, 80, 87, {52, 63, 10}, {26, 40, 0});
  Ramp(p, 88, 95, {44, 63, 44}, {8, 54, 8});
  Ramp(p, 96, 111, {0, 63, 0}, {1, 16, 0});
  Ramp(p, 112, 127, {44, 63, 63}, {0, 20, 20});
  for (int k = 0; k < 8; ++k) SetEntry(p, 128 + k, kSkyBlues[k]);
  Ramp(p, 136, 143, {40, 48, 63}, {6, 14, 63});
  Ramp(p, 144, 159, {0, 0, 63}, {0, 0, 16});
  Ramp(p, 160, 175, {50, 36, 63}, {18, 0, 34});
  Ramp(p, 176, 191, {63, 36, 63}, {24, 0, 24});
  Ramp(p, 192, 223, {63, 52, 42}, {14, 7, 3});
  SetEntry(p, 224, {0, 0, 0});
  for (int k = 0; k < 7; ++k) SetEntry(p, 225 + k, kGolds[k]);
  for (int k = 0; k < 23; ++k) SetEntry(p, 232 + k, Hue(k * 1280 / 22, 48));
  SetEntry(p, 255, {63, 63, 63});
  return p;
}

constexpr PaletteBytes kDefault = BuildDefaultPalette();
static_assert(kDefault[131 * 3 + 1] == 39 && kDefault[133 * 3 + 2] == 51);
static_assert(kDefault[6 * 3 + 0] == 42 && kDefault[6 * 3 + 1] == 21);

}  // namespace

const uint8_t kDefaultPalette[platform::kPaletteBytes] = {VORBALIX_SPELL256(kDefault, 0),
                                                          VORBALIX_SPELL256(kDefault, 256),
                                                          VORBALIX_SPELL256(kDefault, 512)};

uint8_t Table[platform::kPaletteBytes] = {VORBALIX_SPELL256(kDefault, 0),
                                          VORBALIX_SPELL256(kDefault, 256),
                                          VORBALIX_SPELL256(kDefault, 512)};

void setallpalette() {
  platform::SetPalette(Table);
}

void setpalette(int16_t entry, uint8_t red, uint8_t green, uint8_t blue) {
  // The DAC takes the entry number's low byte.
  platform::SetPaletteEntry(static_cast<uint8_t>(entry), red, green, blue);
}

void ReadPalette() {
  std::FILE* file = platform::OpenFile("palette.dat", platform::FileAccess::kRead);
  if (file == nullptr) return;
  // A short file replaces only the start of Table; the palette is set all the same.
  std::fread(Table, 1, sizeof Table, file);
  setallpalette();
  std::fclose(file);
}

}  // namespace vorbalix
