// vorbalix-spritesheet: a contact sheet of the 67 built-in sprites as a PNG picture.
//
//   vorbalix-spritesheet OUT.png [SCALE]
//
// Each sprite is drawn SCALE times enlarged (default 4, 1 to 16) through the default palette,
// with the built-in wall colours in entries 131, 133 and 135, on a grey grid; its number stands
// above it.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "platform/colors.h"
#include "platform/parse_int.h"
#include "platform/platform.h"
#include "screen/palette.h"

namespace {

constexpr int kColumns = 10;
constexpr int kMargin = 6;
constexpr int kDigitScale = 2;
// Five font rows at two pixels each take 10 pixels, and the other 4 leave space around the number.
constexpr int kLabelHeight = 5 * kDigitScale + 4;

// Digits 0-9 in a 3x5 font, one string of 15 characters per digit.
constexpr const char* kDigits[10] = {
    "####.##.##.####", ".#.##..#..#.###", "##...#.#.#..###", "###..#.##..####", "#.##.####..#..#",
    "####..###..####", "####..####.####", "###..#..#..#..#", "####.#####.####", "####.####..####"};

// Pixels are packed row by row, three bytes each with no padding, so pixel (i, j) starts at (j *
// width + i) * 3. The creator must size rgb to width * height * 3 before calling Fill, which
// writes by index and does not grow it.
struct Image {
  int width, height;
  std::vector<uint8_t> rgb;
  // Clips at the right and bottom edges only, so x and y must not be negative. color points to
  // three bytes in the order they are stored.
  void Fill(int x, int y, int w, int h, const uint8_t* color) {
    for (int j = y; j < y + h && j < height; ++j) {
      for (int i = x; i < x + w && i < width; ++i) {
        for (int k = 0; k < 3; ++k) rgb[(j * width + i) * 3 + k] = color[k];
      }
    }
  }
};

// Draws the decimal digits from left to right with (x, y) as the top left corner. value must not
// be negative, because a minus sign has no entry in kDigits.
void DrawNumber(Image& image, int x, int y, int value, const uint8_t* color) {
  const std::string text = std::to_string(value);
  for (std::size_t n = 0; n < text.size(); ++n) {
    const char* glyph = kDigits[text[n] - '0'];
    for (int p = 0; p < 15; ++p) {
      if (glyph[p] != '#') continue;
      // Each digit advances four font columns, three for the glyph and one as a gap. At scale 2
      // the second digit starts 8 pixels to the right; p = 7 is column 1, row 2 of the glyph.
      image.Fill(x + (static_cast<int>(n) * 4 + p % 3) * kDigitScale, y + (p / 3) * kDigitScale,
                 kDigitScale, kDigitScale, color);
    }
  }
}

bool WritePng(const char* path, const Image& image) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so a failure in any later png call ends
  // in this cleanup branch. The null tests come first because png_jmpbuf needs a valid png.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(&image.rgb[y * image.width * 3]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at fclose, so its result decides whether the write
  // succeeded.
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "usage: %s OUT.png [SCALE]\n  the 67 sprites, SCALE (1-16, default 4) times enlarged\n",
        argv[0]);
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUT.png [SCALE]\n", argv[0]);
    return 2;
  }
  const platform::ParsedInt<int> given = argc == 3
                                             ? platform::ParseInt(std::string_view(argv[2]), 1, 16)
                                             : platform::ParsedInt<int>{4};
  const int scale = given.value;
  if (!given) {
    std::fprintf(stderr, "SCALE must be 1 to 16\n");
    return 2;
  }
  uint8_t palette[platform::kPaletteBytes];
  for (int i = 0; i < platform::kPaletteBytes; ++i) palette[i] = vorbalix::kDefaultPalette[i];
  // Overwrites three entries in the local copy: k = 1 gives entry 133, which is bytes 399 to 401.
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c)
      palette[(131 + 2 * k) * 3 + c] = vorbalix::kBuiltInColors[k * 3 + c];
  }

  const int tile_w = vorbalix::kSpriteWidth * scale + 2 * kMargin;
  const int tile_h = vorbalix::kSpriteHeight * scale + 2 * kMargin + kLabelHeight;
  // Rounds up so that a partly filled last row still gets space: 67 sprites in 10 columns give 7
  // rows.
  const int rows = (vorbalix::kSpriteCount + kColumns - 1) / kColumns;
  // The extra pixel in each direction holds the closing grid line at the right and bottom.
  Image image{kColumns * tile_w + 1, rows * tile_h + 1, {}};
  image.rgb.assign(image.width * image.height * 3, 0);
  constexpr uint8_t kGrid[3] = {150, 150, 150}, kBack[3] = {96, 96, 96}, kInk[3] = {255, 255, 255};
  image.Fill(0, 0, image.width, image.height, kGrid);

  for (int s = 0; s < vorbalix::kSpriteCount; ++s) {
    const int x0 = (s % kColumns) * tile_w;
    const int y0 = (s / kColumns) * tile_h;
    // Leaves the tile's first column and row in the grey painted before the loop; these form the
    // grid lines.
    image.Fill(x0 + 1, y0 + 1, tile_w - 1, tile_h - 1, kBack);
    DrawNumber(image, x0 + kMargin, y0 + 3, s, kInk);
    const int px = x0 + kMargin;
    const int py = y0 + kLabelHeight + kMargin;
    for (int p = 0; p < vorbalix::kSpriteBytes; ++p) {
      uint8_t rgb[3];
      for (int c = 0; c < 3; ++c) {
        // A sprite byte is a palette index, and each colour component goes through EightBit before
        // it is stored as PNG data.
        rgb[c] = platform::EightBit(palette[vorbalix::kBuiltSprites[s][p] * 3 + c]);
      }
      image.Fill(px + (p % vorbalix::kSpriteWidth) * scale,
                 py + (p / vorbalix::kSpriteWidth) * scale, scale, scale, rgb);
    }
  }
  if (!WritePng(argv[1], image)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
