// Tests of the 8x8 font: which codes are blank, letters that can be told apart, box-drawing
// characters that join their neighbours; and a sheet of all glyphs as a PNG for the eye.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "screen/graph.h"
#include "screen/text.h"

namespace vorbalix {
namespace {

std::array<uint8_t, 8> Glyph(int code) {
  std::array<uint8_t, 8> g{};
  std::memcpy(g.data(), Font8x8 + code * 8, 8);
  return g;
}

bool PixelSet(int code, int x, int y) {
  return Font8x8[code * 8 + y] & (0x80 >> x);
}

TEST(Font, OnlyTheBlankCodesAreBlank) {
  for (int code = 0; code < 256; ++code) {
    const auto g = Glyph(code);
    const bool blank = g == std::array<uint8_t, 8>{};
    const bool want_blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(blank, want_blank) << "code " << code;
  }
}

TEST(Font, LettersAndDigitsCanBeToldApart) {
  const auto latin = CP866("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
  const auto cyrillic =
      CP866("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя0123456789");
  for (const char* alphabet : {latin.c_str(), cyrillic.c_str()}) {
    std::set<std::array<uint8_t, 8>> seen;
    for (const char* p = alphabet; *p != 0; ++p) {
      EXPECT_TRUE(seen.insert(Glyph(static_cast<uint8_t>(*p))).second)
          << "glyph " << int(static_cast<uint8_t>(*p)) << " looks like another letter";
    }
  }
}

// "P или З" on the help page must not read "P или 3": the capital Ze is a wide letter, set in
// columns the digits never use, and differs from the digit in many pixels.
TEST(Font, CapitalZeIsNoDigitThree) {
  const auto ze = static_cast<uint8_t>(CP866("З").c_str()[0]);
  int differing = 0, outside_digit_columns = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      differing += PixelSet(ze, x, y) != PixelSet('3', x, y);
      outside_digit_columns += PixelSet(ze, x, y) && (x < 1 || x > 5);
      for (int digit = '0'; digit <= '9'; ++digit) {
        EXPECT_FALSE(PixelSet(digit, x, y) && (x < 1 || x > 5)) << char(digit);
      }
    }
  }
  EXPECT_GE(differing, 12);
  EXPECT_GT(outside_digit_columns, 0);
}

// "бомба" on the help page must not read "6омба": the small be's flag runs to the right at the
// top, where the digit six curls to the left.
TEST(Font, SmallBeIsNoDigitSix) {
  const auto be = static_cast<uint8_t>(CP866("б").c_str()[0]);
  int differing = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) differing += PixelSet(be, x, y) != PixelSet('6', x, y);
  }
  EXPECT_GE(differing, 6);
}

TEST(Font, CyrillicLettersShareTheShapesOfTheirLatinTwins) {
  const auto cyrillic = CP866("АВЕКМНОРСТХаеорсух");
  const std::string latin = "ABEKMHOPCTXaeopcyx";
  for (size_t k = 0; k < latin.size(); ++k) {
    EXPECT_EQ(Glyph(static_cast<uint8_t>(cyrillic.c_str()[k])), Glyph(latin[k])) << latin[k];
  }
}

// The lines that reach each edge of a box-drawing cell: up, down, left, right; '0' none, '1' a
// single line in the middle, '2' a double line at 2 and 4.
constexpr const char* kJoins[40] = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",
    "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",
    "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",
    "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",
};

std::set<int> Expected(char join) {
  if (join == '1') return {3};
  if (join == '2') return {2, 4};
  return {};
}

TEST(Font, BoxDrawingLinesMeetTheirNeighboursAtTheCellEdges) {
  for (int k = 0; k < 40; ++k) {
    const int code = 0xB3 + k;
    std::set<int> top, bottom, left, right;
    for (int i = 0; i < 8; ++i) {
      if (PixelSet(code, i, 0)) top.insert(i);
      if (PixelSet(code, i, 7)) bottom.insert(i);
      if (PixelSet(code, 0, i)) left.insert(i);
      if (PixelSet(code, 7, i)) right.insert(i);
    }
    EXPECT_EQ(top, Expected(kJoins[k][0])) << std::hex << code;
    EXPECT_EQ(bottom, Expected(kJoins[k][1])) << std::hex << code;
    EXPECT_EQ(left, Expected(kJoins[k][2])) << std::hex << code;
    EXPECT_EQ(right, Expected(kJoins[k][3])) << std::hex << code;
  }
}

TEST(Font, BoxCornersCrossingsAndBlocks) {
  struct Shape {
    int code;
    std::array<uint8_t, 8> rows;
  };
  const Shape shapes[] = {
      {0xC9, {0x00, 0x00, 0x3F, 0x20, 0x2F, 0x28, 0x28, 0x28}},  // double down and right
      {0xCE, {0x28, 0x28, 0xEF, 0x00, 0xEF, 0x28, 0x28, 0x28}},  // double crossing
      {0xC5, {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10}},  // single crossing
      {0xB6, {0x28, 0x28, 0x28, 0xE8, 0x28, 0x28, 0x28, 0x28}},  // single left onto double
      {0xD1, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x10, 0x10, 0x10}},  // single down from double
      {0xB8, {0x00, 0x00, 0xF0, 0x10, 0xF0, 0x10, 0x10, 0x10}},  // double left, single down
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0xDC, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
      {0xDE, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
      {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Shape& s : shapes) EXPECT_EQ(Glyph(s.code), s.rows) << std::hex << s.code;
}

TEST(Font, ShadesGrowDarker) {
  int counts[3] = {};
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) counts[k] += PixelSet(0xB0 + k, x, y);
    }
  }
  EXPECT_EQ(counts[0], 16);
  EXPECT_EQ(counts[1], 32);
  EXPECT_EQ(counts[2], 48);
}

// Writes all 256 glyphs, 16 to a row (code = row x 16 + column), each pixel 4 x 4, and below
// them some of the game's texts as Print draws them, each pixel 2 x 2, to font_sheet.png in the
// build directory.
TEST(Font, SheetForTheEye) {
  constexpr int kScale = 4, kGap = 4, kPitch = 8 * kScale + kGap, kGrid = 16 * kPitch + kGap;
  constexpr int kWidth = 640, kTextRows = 80, kHeight = kGrid + kTextRows * 2;
  std::vector<uint8_t> rgb(kWidth * kHeight * 3, 96);
  auto put = [&](int x, int y, bool set) {
    uint8_t* p = &rgb[(y * kWidth + x) * 3];
    p[0] = set ? 255 : 0;
    p[1] = set ? 255 : 0;
    p[2] = set ? 255 : 64;
  };
  for (int code = 0; code < 256; ++code) {
    const int ox = kGap + (code % 16) * kPitch, oy = kGap + (code / 16) * kPitch;
    for (int y = 0; y < 8 * kScale; ++y) {
      for (int x = 0; x < 8 * kScale; ++x)
        put(ox + x, oy + y, PixelSet(code, x / kScale, y / kScale));
    }
  }
  bar(0, 0, 319, 199, 0);
  Print(4, 4, 1, 2, CP866("Закончить игру?  Прервать игру?  Продолжить?"));
  Print(4, 16, 1, 2, CP866("Ошибка работы с памятью! Нет файла menu.dat"));
  Print(4, 28, 1, 2, CP866("СЪЕШЬ ЖЕ ЕЩЕ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК"));
  Print(4, 40, 1, 2, CP866("съешь же еще этих мягких французских булок, да выпей чаю"));
  Print(4, 52, 1, 2, "The quick brown fox jumps over the lazy dog. 0123456789");
  Print(4, 64, 1, 2,
        "\xC9\xCD\xCB\xCD\xBB \xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB \x01\x02\x03 Score: 12500");
  for (int y = 0; y < kTextRows * 2; ++y) {
    for (int x = 0; x < kWidth; ++x) put(x, kGrid + y, VideoBase[(y / 2) * 320 + x / 2] != 0);
  }
  const std::string path = std::string(VORBALIX_BINARY_DIR) + "/font_sheet.png";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    std::fclose(f);
    FAIL() << "libpng could not write " << path;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y) png_write_row(png, &rgb[y * kWidth * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  EXPECT_EQ(std::fclose(f), 0);
}

}  // namespace
}  // namespace vorbalix
