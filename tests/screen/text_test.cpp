// Tests of Print (colour switching, newlines, opaque cells, clipping) and Window (frame, shadow).
#include "screen/text.h"

#include <gtest/gtest.h>

#include <string>

#include "headless_test.h"
#include "platform/cp866.h"
#include "screen/graph.h"
#include "screen_support.h"

namespace vorbalix {
namespace {

using testing::CellShows;
using testing::FillPattern;
using testing::Pattern;
using testing::Pixel;

class Text : public vorbalix::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    FillPattern();
  }
};

// A text and the colour each drawn character must show in, cell after cell on one line.
struct ColourCase {
  std::string text;     // CP866
  std::string shown;    // the characters drawn, in order
  std::string colours;  // '1' first colour, '2' second colour, per drawn character
};

TEST_F(Text, DollarSwitchesTheColours) {
  const ColourCase cases[] = {
      {"A$B$C", "ABC", "121"},
      {"A$$B", "AB", "11"},
      {"$$", "", ""},
      {"$", "", ""},
      {CP866("$С$чет").c_str(), CP866("Счет").c_str(), "2111"},
      {CP866("$П$о$з$д$р$а$в$л$я$ю!").c_str(), CP866("Поздравляю!").c_str(), "21212121211"},
      {CP866("$Enter$ Esc").c_str(), "Enter Esc", "222221111"},
  };
  for (const ColourCase& c : cases) {
    FillPattern();
    Print(16, 40, 11, 14, c.text.c_str());
    for (size_t k = 0; k < c.shown.size(); ++k) {
      const uint8_t colour = c.colours[k] == '1' ? 11 : 14;
      EXPECT_TRUE(CellShows(16 + 8 * int(k), 40, static_cast<uint8_t>(c.shown[k]), colour))
          << "text " << c.text << ", character " << k;
    }
    // Nothing beyond the drawn characters.
    EXPECT_EQ(Pixel(16 + 8 * int(c.shown.size()), 40), Pattern(16 + 8 * int(c.shown.size()), 40));
  }
}

TEST_F(Text, NewlineStartsTwelveRowsLowerAtTheStartInTheCurrentColour) {
  Print(40, 20, 11, 14, "AB$\nC$D\n\nE");
  EXPECT_TRUE(CellShows(40, 20, 'A', 11));
  EXPECT_TRUE(CellShows(48, 20, 'B', 11));
  EXPECT_TRUE(CellShows(40, 32, 'C', 14));
  EXPECT_TRUE(CellShows(48, 32, 'D', 11));
  EXPECT_TRUE(CellShows(40, 56, 'E', 11));
  // The rows between the lines keep the background.
  for (int y = 28; y < 32; ++y) EXPECT_EQ(Pixel(40, y), Pattern(40, y));
}

TEST_F(Text, CellsAreOpaqueAndControlCodesAreGlyphs) {
  Print(0, 0, 15, 15, "\x01 \x7F");
  EXPECT_TRUE(CellShows(0, 0, 0x01, 15));
  EXPECT_TRUE(CellShows(8, 0, ' ', 15));  // a blank cell of colour 0
  EXPECT_TRUE(CellShows(16, 0, 0x7F, 15));
  EXPECT_EQ(Pixel(24, 0), Pattern(24, 0));
  // Printing over a character replaces all 64 pixels.
  Print(0, 0, 9, 9, "W");
  EXPECT_TRUE(CellShows(0, 0, 'W', 9));
}

TEST_F(Text, EmptyTextAndZeroDrawNothing) {
  Print(100, 100, 15, 15, "");
  EXPECT_TRUE(testing::ScreenIsPattern());
  const char text[] = {'A', 0, 'B', 0};
  Print(100, 100, 15, 15, text);
  EXPECT_TRUE(CellShows(100, 100, 'A', 15));
  EXPECT_EQ(Pixel(108, 100), Pattern(108, 100));
}

TEST_F(Text, CellsAcrossTheEdgesAreClipped) {
  struct Edge {
    int x, y;
  };
  const Edge edges[] = {{316, 50},  {-4, 50},  {100, 196}, {100, -5}, {-6, -6},
                        {317, 197}, {400, 50}, {100, 250}, {-100, 50}};
  const uint8_t glyph = 0xDB;  // full block: every pixel of the cell set
  for (const Edge& e : edges) {
    FillPattern();
    const char text[] = {static_cast<char>(glyph), 0};
    Print(static_cast<int16_t>(e.x), static_cast<int16_t>(e.y), 5, 5, text);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool in = x >= e.x && x < e.x + 8 && y >= e.y && y < e.y + 8;
        ASSERT_EQ(Pixel(x, y), in ? 5 : Pattern(x, y))
            << e.x << "," << e.y << ": " << x << "," << y;
      }
    }
  }
}

TEST_F(Text, LongLineRunsOffTheRightEdgeWithoutWrapping) {
  Print(300, 10, 5, 5, "\xDB\xDB\xDB\xDB\xDB\xDB");
  for (int x = 300; x < 320; ++x) EXPECT_EQ(Pixel(x, 10), 5);
  for (int x = 0; x < 320; ++x) EXPECT_EQ(Pixel(x, 18), Pattern(x, 18)) << x;
  EXPECT_EQ(Pixel(0, 11), Pattern(0, 11));
}

// What Window(x1, y1, x2, y2, frame, fill) leaves at (x, y) over the background.
uint8_t WindowPixel(int x1, int y1, int x2, int y2, uint8_t frame, uint8_t fill, int x, int y) {
  auto on_outline = [&](int a1, int b1, int a2, int b2) {
    return ((x == a1 || x == a2) && y >= b1 && y <= b2) ||
           ((y == b1 || y == b2) && x >= a1 && x <= a2);
  };
  if (x >= x1 && x <= x2 && y >= y1 && y <= y2) {
    if (on_outline(x1, y1, x2, y2) || on_outline(x1 + 2, y1 + 2, x2 - 2, y2 - 2)) return frame;
    return fill;
  }
  const bool below = y > y2 && y <= y2 + 6 && x >= x1 + 6 && x <= x2 + 6;
  const bool right = x > x2 && x <= x2 + 6 && y >= y1 + 6 && y <= y2;
  return (below || right) ? 0 : Pattern(x, y);
}

TEST_F(Text, WindowFrameFillAndShadow) {
  Window(10, 10, 100, 50, 14, 3);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(Pixel(x, y), WindowPixel(10, 10, 100, 50, 14, 3, x, y)) << x << "," << y;
    }
  }
  // The two corners the shadow leaves out, and the shadow itself.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(Pixel(101 + k, 10 + k), Pattern(101 + k, 10 + k));
    EXPECT_EQ(Pixel(10 + k, 51 + k), Pattern(10 + k, 51 + k));
    EXPECT_EQ(Pixel(101 + k, 16 + k), 0);
    EXPECT_EQ(Pixel(16 + k, 51 + k), 0);
  }
}

TEST_F(Text, WindowsAtAndBeyondTheEdgesAreClipped) {
  struct Box {
    int x1, y1, x2, y2;
  };
  const Box boxes[] = {{0, 0, 313, 193},
                       {-50, -50, 100, 80},
                       {200, 150, 400, 300},
                       {10, 180, 60, 290},
                       {-32768, -32768, 32767, 32767}};
  for (const Box& b : boxes) {
    FillPattern();
    Window(static_cast<int16_t>(b.x1), static_cast<int16_t>(b.y1), static_cast<int16_t>(b.x2),
           static_cast<int16_t>(b.y2), 255, 0);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(Pixel(x, y), WindowPixel(b.x1, b.y1, b.x2, b.y2, 255, 0, x, y))
            << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2 << ": " << x << "," << y;
      }
    }
  }
  // The completion screen's window: its shadow reaches the bottom-right corner.
  FillPattern();
  Window(0, 0, 313, 193, 255, 0);
  EXPECT_EQ(Pixel(319, 199), 0);
  EXPECT_EQ(Pixel(319, 0), Pattern(319, 0));
}

}  // namespace
}  // namespace vorbalix
