// Tests of the drawing primitives: fills, lines, logical operations, image blocks, clipping and
// the display mode.
#include "screen/graph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "headless_test.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "screen/palette.h"
#include "screen_support.h"

namespace vorbalix {
namespace {

using testing::FillPattern;
using testing::Pattern;
using testing::Pixel;

// Draws through each primitive and then compares the screen, pixel by pixel in most tests, with a
// result computed independently here. The fixture paints a known background, so a pixel that
// should be untouched must still equal Pattern(x, y), which exposes stray or wrapped writes as
// well as missing ones. Inside gives the expected area of filled rectangles, while Covered and
// ExpectOnly do the same for lines and outlines. Tests that draw several shapes repaint the
// background between them. The last tests turn to the display mode, which lives in the machine and
// in what savemode remembers.
class Graph : public vorbalix::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    FillPattern();
  }
};

struct Rect {
  int x1, y1, x2, y2;
};

// Both corners are inclusive, so {0, 0, 0, 0} is one pixel. An unordered rectangle such as {100,
// 50, 99, 60} contains no x at all, which makes "draws nothing" the expected result without a
// special case.
bool Inside(const Rect& r, int x, int y) {
  return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

// Rectangles across every edge, beyond every edge, around the whole screen, and unordered.
const Rect kClipCases[] = {
    {-5, 10, 4, 20},      {315, 10, 330, 20},
    {10, -7, 20, 3},      {10, 195, 20, 260},
    {-40, -40, 400, 300}, {320, 0, 400, 10},
    {-20, 0, -1, 10},     {0, 200, 10, 210},
    {0, -30, 10, -1},     {-32768, -32768, 32767, 32767},
    {100, 50, 99, 60},    {100, 50, 120, 49},
    {319, 199, 319, 199}, {0, 0, 0, 0},
};

TEST_F(Graph, BarFillsTheClippedRectangleOnly) {
  for (const Rect& r : kClipCases) {
    // Without a repaint, 0xEE left by the previous rectangle would be taken for a stray write.
    FillPattern();
    bar(r.x1, r.y1, r.x2, r.y2, 0xEE);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const uint8_t want = Inside(r, x, y) ? 0xEE : Pattern(x, y);
        ASSERT_EQ(Pixel(x, y), want) << "bar(" << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2
                                     << ") at " << x << "," << y;
      }
    }
  }
}

TEST_F(Graph, BarOverTheWholeScreen) {
  bar(0, 0, 319, 199, 0);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(VideoBase[i], 0) << i;
}

TEST_F(Graph, ChandCombinesByModeAndClips) {
  struct Case {
    uint8_t mode;
    uint8_t (*op)(uint8_t old, uint8_t colour);
  };
  // Modes 0 to 3 replace, AND, XOR and OR; 4 and 255 stand for modes outside that range, which
  // must leave the screen as it was. For an old value of 0x0F and colour 0x5A the results are
  // 0x5A, 0x0A, 0x55 and 0x5F.
  const Case cases[] = {
      {0, [](uint8_t, uint8_t c) { return c; }},
      {1, [](uint8_t o, uint8_t c) { return static_cast<uint8_t>(o & c); }},
      {2, [](uint8_t o, uint8_t c) { return static_cast<uint8_t>(o ^ c); }},
      {3, [](uint8_t o, uint8_t c) { return static_cast<uint8_t>(o | c); }},
      {4, [](uint8_t o, uint8_t) { return o; }},
      {255, [](uint8_t o, uint8_t) { return o; }},
  };
  for (const Case& c : cases) {
    for (const Rect& r : kClipCases) {
      FillPattern();
      chand(r.x1, r.y1, r.x2, r.y2, 0x5A, c.mode);
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          const uint8_t want = Inside(r, x, y) ? c.op(Pattern(x, y), 0x5A) : Pattern(x, y);
          ASSERT_EQ(Pixel(x, y), want) << "mode " << int(c.mode) << " at " << x << "," << y;
        }
      }
    }
  }
}

// (o ^ 255) ^ 255 is o again. This alone would also pass if chand drew nothing; the mode test
// above rules that out.
TEST_F(Graph, ChandXorTwiceRestores) {
  chand(10, 20, 200, 120, 255, 2);
  chand(10, 20, 200, 120, 255, 2);
  EXPECT_TRUE(testing::ScreenIsPattern());
}

TEST_F(Graph, PixelsOffTheScreenAreNotWritten) {
  // Offsets that wrap would land on the neighbouring row.
  putpixel(320, 0, 1);
  // With offsets of y * 320 + x, (-1, 1) would become 319, the end of row 0, and (0, 200) would
  // become 64000, one past the last pixel.
  putpixel(-1, 1, 1);
  putpixel(0, 200, 1);
  putpixel(5, 255, 1);
  putpixel(-32768, 0, 1);
  EXPECT_TRUE(testing::ScreenIsPattern());
  EXPECT_EQ(getpixel(320, 0), 0);
  EXPECT_EQ(getpixel(-1, 1), 0);
  EXPECT_EQ(getpixel(0, 200), 0);
  putpixel(319, 199, 77);
  EXPECT_EQ(getpixel(319, 199), 77);
  EXPECT_EQ(VideoBase[63999], 77);
}

// The pixels a horizontal or vertical line from (x1, y1) to (x2, y2) covers.
std::vector<std::pair<int, int>> Covered(int x1, int y1, int x2, int y2) {
  std::vector<std::pair<int, int>> out;
  // The ends may come in either order and both are included. For a slanted pair this would yield
  // the whole bounding rectangle, so it serves straight lines only.
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) out.emplace_back(x, y);
  }
  return out;
}

// The pairs must lie on the screen, since they index the mask unchecked. Duplicates do no harm, so
// outlines may list their corners twice. A failed ASSERT leaves this helper only; the calling test
// carries on.
void ExpectOnly(const std::vector<std::pair<int, int>>& set, uint8_t colour) {
  std::vector<bool> in(64000, false);
  for (const auto& [x, y] : set) in[y * 320 + x] = true;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(Pixel(x, y), in[y * 320 + x] ? colour : Pattern(x, y)) << x << "," << y;
    }
  }
}

TEST_F(Graph, StraightLinesInEitherDirection) {
  line(30, 40, 10, 40, 9);
  ExpectOnly(Covered(10, 40, 30, 40), 9);
  // The reversed line covers the same pixels, so without a repaint the next check would pass even
  // if nothing were drawn.
  FillPattern();
  line(10, 40, 30, 40, 9);
  ExpectOnly(Covered(10, 40, 30, 40), 9);
  FillPattern();
  line(50, 120, 50, 100, 9);
  ExpectOnly(Covered(50, 100, 50, 120), 9);
}

TEST_F(Graph, SlantedLineJoinsItsEndsWithOnePixelPerStep) {
  line(10, 10, 40, 20, 9);
  int count = 0;
  for (int y = 0; y < 200; ++y) {
    // Background pixels that already have colour 9 are left out of the count, so the total is
    // right only while none of them lies under the line.
    for (int x = 0; x < 320; ++x) count += Pixel(x, y) == 9 && Pattern(x, y) != 9;
  }
  EXPECT_EQ(Pixel(10, 10), 9);
  EXPECT_EQ(Pixel(40, 20), 9);
  // x is the longer axis: 40 - 10 + 1 = 31 columns against 11 rows, hence one pixel per column.
  EXPECT_EQ(count, 31);
  for (int x = 10; x <= 40; ++x) {
    int in_column = 0;
    for (int y = 10; y <= 20; ++y) in_column += Pixel(x, y) == 9;
    EXPECT_EQ(in_column, 1) << x;
  }
}

TEST_F(Graph, LinesClipAtTheEdges) {
  // Rows 200-255 and columns beyond the screen take no pixel and wrap nowhere.
  line(-10, 100, 330, 100, 9);
  line(160, 150, 160, 255, 9);
  std::vector<std::pair<int, int>> want = Covered(0, 100, 319, 100);
  for (const auto& p : Covered(160, 150, 160, 199)) want.push_back(p);
  ExpectOnly(want, 9);
}

TEST_F(Graph, RectangleDrawsTheOutline) {
  rectangle(20, 30, 60, 50, 4);
  std::vector<std::pair<int, int>> want;
  for (const auto& p : Covered(20, 30, 60, 30)) want.push_back(p);
  for (const auto& p : Covered(20, 50, 60, 50)) want.push_back(p);
  for (const auto& p : Covered(20, 30, 20, 50)) want.push_back(p);
  for (const auto& p : Covered(60, 30, 60, 50)) want.push_back(p);
  ExpectOnly(want, 4);
  FillPattern();
  // With equal x the two vertical sides coincide, and the outline shrinks to a single line.
  rectangle(70, 30, 70, 50, 4);
  ExpectOnly(Covered(70, 30, 70, 50), 4);
  FillPattern();
  rectangle(70, 30, 90, 30, 4);
  ExpectOnly(Covered(70, 30, 90, 30), 4);
}

TEST_F(Graph, ImageBlockRestoresItsRectangle) {
  // 64000 does not fit a signed 16-bit integer, so this also guards the range of the result.
  EXPECT_EQ(imagesize(0, 0, 319, 199), 64000);
  EXPECT_EQ(imagesize(10, 10, 19, 14), 50);
  EXPECT_EQ(imagesize(10, 10, 9, 14), 0);
  std::vector<uint8_t> block(imagesize(33, 44, 133, 144));
  getimage(33, 44, 133, 144, block.data());
  EXPECT_EQ(block[0], Pattern(33, 44));
  // The block is 101 pixels wide and holds bare pixels row by row with no header, so index 101
  // starts its second row.
  EXPECT_EQ(block[101], Pattern(33, 45));
  bar(0, 0, 319, 199, 3);
  putimage(33, 44, 133, 144, block.data());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(Pixel(x, y), Inside({33, 44, 133, 144}, x, y) ? Pattern(x, y) : 3) << x << y;
    }
  }
}

TEST_F(Graph, ImageBlockAcrossTheEdgesKeepsItsLayout) {
  // Rectangle (-3, 197)-(2, 202): 6 x 6 bytes, of which columns 0-2 of rows 197-199 are on screen.
  std::vector<uint8_t> block(36, 0xAA);
  getimage(-3, 197, 2, 202, block.data());
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 6; ++col) {
      const int x = col - 3, y = row + 197;
      // Cells off the screen must be stored as 0; the 0xAA filling shows whether they were written
      // at all.
      const uint8_t want = (x >= 0 && y < 200) ? Pattern(x, y) : 0;
      EXPECT_EQ(block[row * 6 + col], want) << col << "," << row;
    }
  }
  // The values 200 to 235 are distinct, so a shifted row or column shows up. Pixel (0, 197) is
  // column 3 of row 0 and must get 203; (2, 199) must get 200 + 12 + 5 = 217.
  for (size_t k = 0; k < block.size(); ++k) block[k] = static_cast<uint8_t>(200 + k);
  putimage(-3, 197, 2, 202, block.data());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool in = x <= 2 && y >= 197;
      const uint8_t want = in ? static_cast<uint8_t>(200 + (y - 197) * 6 + x + 3) : Pattern(x, y);
      ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(Graph, InitgraphSetsTheModeAndTheDefaultColours) {
  // Table is declared outside the fixture, so it is set to the defaults here before initgraph
  // runs.
  std::memcpy(Table, kDefaultPalette, sizeof Table);
  ASSERT_EQ(initgraph(), 1);
  EXPECT_EQ(platform::GetMode(), platform::kModeGraphics);
  EXPECT_EQ(std::memcmp(machine().display_palette(), kDefaultPalette, 768), 0);
}

// A backend that refuses graphics mode. Waits return their deadline at once, and waiting for input
// ends the run by throwing, so nothing can block.
class NoDisplay final : public platform::Backend {
 public:
  uint64_t Wait(platform::Machine&, uint64_t until_us, bool) override { return until_us; }
  uint64_t WaitForInput(platform::Machine&) override { throw platform::RunEnded{0}; }
  bool CanSetGraphicsMode() override { return false; }
};

TEST_F(Graph, InitgraphFailsWithoutTheGraphicsMode) {
  // This replaces the machine from the fixture and must precede initgraph, which would otherwise
  // meet a backend without the refusal.
  platform::InstallMachine(std::make_unique<platform::Machine>(
      std::make_unique<NoDisplay>(), platform::MachineOptions{}, platform::Script{}));
  EXPECT_EQ(initgraph(), 0);
  EXPECT_EQ(platform::GetMode(), platform::kModeText);
}

TEST_F(Graph, SavemodeRestoresTheRememberedMode) {
  // Nothing remembered yet: back to text mode.
  platform::SetMode(platform::kModeGraphics);
  savemode(0);
  EXPECT_EQ(platform::GetMode(), platform::kModeText);
  // An argument of 1 remembers the current mode and 0 returns to it, so this call has to come
  // before initgraph changes the mode.
  savemode(1);
  ASSERT_EQ(initgraph(), 1);
  savemode(0);
  EXPECT_EQ(platform::GetMode(), platform::kModeText);
  platform::SetMode(platform::kModeGraphics);
  // Remembering graphics mode and restoring it from text mode shows that savemode(0) does not
  // simply select text.
  savemode(1);
  platform::SetMode(platform::kModeText);
  savemode(0);
  EXPECT_EQ(platform::GetMode(), platform::kModeGraphics);
  // Leave text mode remembered, as at program start.
  platform::SetMode(platform::kModeText);
  savemode(1);
}

}  // namespace
}  // namespace vorbalix
