// The maze screen: the status line layout, the wall colours, the extra life and decimal numbers.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "draw/sound.h"
#include "draw_fixture.h"
#include "platform/cp866.h"
#include "screen/text.h"

namespace vorbalix::testing {
namespace {

using MazeDraw = DrawTest;

// Screen width in pixels, so pixel (x, y) lies at VideoBase[y * kW + x] throughout this file.
constexpr int kW = platform::kScreenWidth;

// True when the 8x8 cell at (x, y) shows the glyph of `code` in `color` on colour 0.
::testing::AssertionResult ShowsGlyph(int x, int y, uint8_t code, uint8_t color) {
  // Compares all 64 pixels of the cell and stops at the first mismatch. Background pixels are
  // compared as well as set ones, so remains of an earlier text make the check fail.
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      // A glyph is eight bytes, one per row, with the leftmost pixel in the top bit. For code 48,
      // row 2 is byte 386, and k = 0 tests its bit 0x80.
      const bool set = Font8x8[code * 8 + r] & (0x80 >> k);
      const uint8_t got = VideoBase[(y + r) * kW + x + k];
      if (got != (set ? color : 0)) {
        return ::testing::AssertionFailure()
               << "glyph " << int{code} << " at (" << x << ", " << y << "): pixel (" << x + k
               << ", " << y + r << ") is " << int{got};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// One run of text at y 2. Character i starts at x + 8 * i, so "12345" at x 50 takes x 50 to 89.
struct Field {
  int x;
  std::string text;  // CP866
  uint8_t first;     // colour of the first character
  uint8_t rest;      // colour of the others
};

// Checks each expected field and marks its pixels in `covered`; every pixel left unmarked must
// then be black. A field that is moved, too long or unexpected therefore fails somewhere.
TEST_F(MazeDraw, StatusLineLayout) {
  Party.Score = 12345;
  Party.LevelNo = 7;
  Party.Lives = 3;
  Party.Bombs = 12;
  // Must be at least the score. The fixture leaves the threshold at 0, and a score of 12345 above
  // it would earn a life and spoil the expected "03".
  BonusScore = 20000;
  DrawLevel();
  const Field fields[] = {
      {14, std::string(CP866("Счет").c_str()), 14, 11},
      {50, "12345", 11, 11},
      {135, std::string(CP866("Уровень").c_str()), 14, 11},
      {195, "7", 14, 14},
      {252, "03", 11, 11},
      {290, "12", 14, 14},
  };
  // One flag per pixel of the lines y 0 to 11, row by row, with the same indexing as the screen.
  std::vector<bool> covered(kW * 12, false);
  for (const Field& f : fields) {
    // CP866 has one byte per character, so the string length is also the number of glyphs.
    for (std::size_t i = 0; i < f.text.size(); ++i) {
      const int x = f.x + static_cast<int>(i) * 8;
      EXPECT_TRUE(ShowsGlyph(x, 2, static_cast<uint8_t>(f.text[i]), i == 0 ? f.first : f.rest))
          << "field at x " << f.x;
      for (int y = 2; y < 10; ++y) {
        for (int k = 0; k < 8; ++k) covered[y * kW + x + k] = true;
      }
    }
  }
  // The hero and bomb pictures in front of the two counters. The unary plus turns SPR_BOMB into an
  // int, so that both pairs have one type, which the braced list needs.
  for (const auto& [x, sprite] : {std::pair{235, SPR_HERO_RIGHT + 1}, std::pair{273, +SPR_BOMB}}) {
    EXPECT_TRUE(ShowsSprite(x, 0, sprite));
    for (int y = 0; y < kSpriteHeight; ++y) {
      for (int k = 0; k < kSpriteWidth; ++k) covered[y * kW + x + k] = true;
    }
  }
  // Nothing else on the status line; the maze begins at y 12.
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (!covered[y * kW + x]) {
        ASSERT_EQ(Pixel(x, y), 0) << "(" << x << ", " << y << ")";
      }
    }
  }
  // Spot checks of the first cells: cell (0, 0) starts at (10, 12), the pill's cell (1, 1) at (23,
  // 23), and the dot's cell (1, 2) at (36, 23).
  EXPECT_TRUE(ShowsSprite(10, 12, SPR_WALL_CORNER));
  EXPECT_TRUE(ShowsSprite(GetColCoord(1), GetRowCoord(1), SPR_PILL));
  EXPECT_TRUE(ShowsSprite(GetColCoord(2), GetRowCoord(1), SPR_DOT));
}

TEST_F(MazeDraw, AnEmptyMazeIsABlackField) {
  // A colour other than black, so that a pixel DrawLevel fails to paint is noticed.
  FillScreen(77);
  std::memset(Level, CELL_EMPTY, kCells);
  DrawLevel();
  for (int i = 11 * kW; i < platform::kScreenBytes; ++i) ASSERT_EQ(VideoBase[i], 0) << i;
}

// What each cell code shows, from the cell table: sprite and mirror mode (1 upside down,
// 2 left to right, 3 both).
struct CellPicture {
  // Bit 0 of `mirror` turns the rows over and bit 1 the columns, so 3 does both.
  uint8_t code, sprite, mirror;
};
// One sprite can serve several codes: sprite 3 stands for codes 1, 4, 5 and 8 in modes 0, 1, 2 and
// 3. A new code used in a tested grid needs an entry here, or ExpectedMaze reports it.
constexpr CellPicture kCellPictures[] = {
    {0, 1, 0},   {1, 3, 0},   {3, 0, 0},   {4, 3, 1},   {5, 3, 2},   {6, 7, 0},
    {7, 8, 0},   {8, 3, 3},   {9, 5, 0},   {10, 5, 2},  {11, 4, 0},  {12, 4, 1},
    {13, 6, 0},  {14, 9, 2},  {15, 9, 0},  {16, 10, 1}, {17, 10, 0}, {22, 22, 0},
    {51, 51, 0}, {54, 54, 0}, {59, 59, 0}, {252, 0, 0}, {254, 2, 0}, {255, 0, 0},
};

// The screen below the status line as the grid should show it, built pixel by pixel from the
// sprite store: every cell at (column * 13 + 10, row * 11 + 12), black around the maze.
std::vector<uint8_t> ExpectedMaze() {
  // Built without GetIndex or DrawSprite, so a mistake in either shows up as a difference. Pixels
  // that no cell covers stay 0.
  std::vector<uint8_t> screen(platform::kScreenBytes, 0);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const uint8_t code = Level[row * kCols + col];
      const CellPicture* picture = nullptr;
      for (const CellPicture& p : kCellPictures) {
        // The search runs on after a match, which does no harm because each code is listed once.
        if (p.code == code) picture = &p;
      }
      // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns
      // a value. The cell is then skipped and stays black.
      EXPECT_NE(picture, nullptr) << "no picture for code " << int{code};
      if (picture == nullptr) continue;
      for (int r = 0; r < kSpriteHeight; ++r) {
        for (int c = 0; c < kSpriteWidth; ++c) {
          // Picks the source pixel for box position (r, c): upside down, r = 0 reads row 10; left
          // to right, c = 0 reads column 12.
          const int sr = picture->mirror & 1 ? kSpriteHeight - 1 - r : r;
          const int sc = picture->mirror & 2 ? kSpriteWidth - 1 - c : c;
          screen[(row * 11 + 12 + r) * kW + col * 13 + 10 + c] =
              DrawTest::SpritePixel(picture->sprite, sr, sc);
        }
      }
    }
  }
  return screen;
}

// The first pixel below the status line (from y 11 down) where the screen differs from `want`.
::testing::AssertionResult MazeShows(const std::vector<uint8_t>& want) {
  // Starts at y 11, the blank line between the status sprites and the maze, so that line is
  // compared too.
  for (int i = 11 * kW; i < platform::kScreenBytes; ++i) {
    if (VideoBase[i] != want[i]) {
      const int row = (i / kW - 12) / 11, col = (i % kW - 10) / 13;
      return ::testing::AssertionFailure()
             << "pixel (" << i % kW << ", " << i / kW << ") in cell (" << row << ", " << col
             << ") code " << int{Level[row * kCols + col]} << " is " << int{VideoBase[i]}
             << ", expected " << int{want[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(MazeDraw, EveryCellIsDrawnWithItsSpriteAndMirror) {
  // The built-in maze, then a grid that puts every kind of cell, each mirror mode among them, in
  // every part of the maze down to the bottom row.
  FillScreen(77);
  DrawLevel();
  EXPECT_TRUE(MazeShows(ExpectedMaze())) << "built-in maze";
  for (int i = 0; i < kCells; ++i) {
    Level[i] = kCellPictures[(i + i / kCols) % std::size(kCellPictures)].code;
  }
  // Wipes the first drawing, so that nothing left over from it can match the second grid.
  FillScreen(77);
  DrawLevel();
  EXPECT_TRUE(MazeShows(ExpectedMaze())) << "every kind of cell";
}

TEST_F(MazeDraw, PrintToStatusPadsToTwoDigits) {
  // `pad` 1 puts a zero before a single digit; two digits or more stay as they are.
  struct Case {
    uint32_t value;
    uint8_t pad;
    const char* text;
  };
  const Case cases[] = {{7, 1, "07"}, {7, 0, "7"}, {0, 1, "00"}, {42, 1, "42"}};
  for (const Case& c : cases) {
    FillScreen(0);
    // The arguments after the value are x, colour and padding. The row is fixed: the text lands at
    // y 2.
    PrintToStatus(c.value, 100, 12, c.pad);
    const std::string text = c.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      EXPECT_TRUE(ShowsGlyph(100 + static_cast<int>(i) * 8, 2, text[i], 12)) << c.text;
    }
    // The cell after the last digit must be blank: for 7 without padding that is x 108, where a
    // second digit would stand.
    EXPECT_TRUE(ShowsGlyph(100 + static_cast<int>(text.size()) * 8, 2, ' ', 12)) << c.text;
    // The text is also left in NumBuffer, with its terminating zero.
    EXPECT_STREQ(NumBuffer, c.text);
  }
}

TEST_F(MazeDraw, WallColoursLiveInThreePaletteEntries) {
  // Three red, green and blue triples: the first goes to entry 131, the second to 133, the third
  // to 135.
  const uint8_t colors[9] = {1, 2, 3, 10, 20, 30, 61, 62, 63};
  std::memcpy(Colors, colors, sizeof Colors);
  DrawLevel();
  // Fetched once and read again after HideWalls and SetWalls, so the test relies on this pointer
  // showing the palette as it currently stands.
  const uint8_t* shown = machine().display_palette();
  for (int e = 0; e < 256; ++e) {
    // Maps an entry to its wall colour, or to -1 for entries that must still equal Table.
    const int k = (e == 131) ? 0 : (e == 133) ? 1 : (e == 135) ? 2 : -1;
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(shown[e * 3 + c], k < 0 ? Table[e * 3 + c] : colors[k * 3 + c]) << "entry " << e;
    }
  }
  std::vector<uint8_t> screen(VideoBase, VideoBase + platform::kScreenBytes);
  HideWalls();
  for (const int e : {131, 133, 135}) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(shown[e * 3 + c], 0) << "entry " << e;
  }
  // Hiding changes the displayed palette alone. Colors and the pixels stay as they were, which
  // lets SetWalls bring the walls back without drawing.
  EXPECT_EQ(0, std::memcmp(Colors, colors, sizeof Colors));
  EXPECT_EQ(0, std::memcmp(VideoBase, screen.data(), screen.size()));
  SetWalls();
  // Unrolls the nine bytes: c = 5 is component 2 of entry 133 and must be 30.
  for (int c = 0; c < 9; ++c) EXPECT_EQ(shown[(131 + 2 * (c / 3)) * 3 + c % 3], colors[c]);
}

TEST_F(MazeDraw, BuiltInWallColoursAreDarkViolets) {
  // Each triple has equal red and blue and no green, and the brightness rises from entry 131 to
  // entry 135.
  const uint8_t want[9] = {20, 0, 20, 27, 0, 27, 34, 0, 34};
  EXPECT_EQ(0, std::memcmp(kBuiltInColors, want, sizeof want));
}

TEST_F(MazeDraw, ExtraLifeWhenTheScoreHasPassedTheThreshold) {
  // `calls` is how often the score is shown. One showing compares once, grants at most one life
  // and moves the threshold on by 10000. From 25000 against 10000, the first call leaves 20000,
  // the second 30000, and the third grants nothing.
  struct Case {
    const char* name;
    uint32_t score, bonus;
    uint8_t lives;
    int calls;
    uint8_t lives_after;
    uint32_t bonus_after;
    int tunes;
  };
  const Case cases[] = {
      {"equal grants nothing", 10000, 10000, 3, 1, 3, 10000, 0},
      {"one point more grants one", 10001, 10000, 3, 1, 4, 20000, 1},
      {"two thresholds at once grant one", 25000, 10000, 3, 1, 4, 20000, 1},
      {"the next showing grants the second", 25000, 10000, 3, 2, 5, 30000, 2},
      {"and then no more", 25000, 10000, 3, 3, 5, 30000, 2},
      {"at 99 the threshold still moves", 10001, 10000, 99, 1, 99, 20000, 1},
      {"98 reaches 99", 10001, 10000, 98, 1, 99, 20000, 1},
  };
  for (const Case& c : cases) {
    // Gives every case an empty sound log, so the count below covers this case alone.
    platform::headless::Start();
    FillScreen(0);
    Party.Score = c.score;
    Party.Lives = c.lives;
    BonusScore = c.bonus;
    // Taken after the start, so the difference is the time spent in the DrawScore calls.
    const uint64_t start = machine().now_us();
    for (int k = 0; k < c.calls; ++k) DrawScore();
    EXPECT_EQ(Party.Lives, c.lives_after) << c.name;
    EXPECT_EQ(BonusScore, c.bonus_after) << c.name;
    // Each extra life plays the six notes of cue 2 (an on and an off each) in 600 ms.
    EXPECT_EQ(machine().sound_log().size(), 12u * c.tunes) << c.name;
    EXPECT_EQ(machine().now_us() - start, 600000u * c.tunes) << c.name;
    const std::string score = std::to_string(c.score);
    for (std::size_t i = 0; i < score.size(); ++i) {
      EXPECT_TRUE(ShowsGlyph(50 + static_cast<int>(i) * 8, 2, score[i], 11)) << c.name;
    }
    // The lives are printed only when their number changes. At 99 the tune plays and the threshold
    // moves, but the counter is not drawn.
    if (c.lives_after != c.lives) {
      const std::string lives = std::to_string(c.lives_after);
      // The units digit is the second character of the two-digit field, at x 260. Taking the last
      // character works for "4", shown as "04", as well as for "99".
      EXPECT_TRUE(ShowsGlyph(252 + 8, 2, lives.back(), 11)) << c.name;
    } else {
      EXPECT_EQ(Pixel(252 + 8 + 3, 5), 0) << c.name << ": the lives were not reprinted";
    }
  }
}

TEST_F(MazeDraw, UltoaWritesPlainDecimal) {
  struct Case {
    uint32_t value;
    uint8_t pad;
    const char* text;
  };
  // Only a pad of exactly 1 adds a zero: with pad 2 the 7 stays "7". The largest 32-bit value
  // checks all ten digits.
  const Case cases[] = {{0, 0, "0"},   {0, 1, "00"},        {7, 0, "7"},
                        {7, 1, "07"},  {7, 2, "7"},         {9, 1, "09"},
                        {10, 1, "10"}, {12345, 0, "12345"}, {4294967295u, 1, "4294967295"}};
  for (const Case& c : cases) {
    char buffer[13];
    // Filled with a non-zero character, so that the end of the string has to come from ultoa_
    // itself.
    std::memset(buffer, 'x', sizeof buffer);
    ultoa_(c.value, buffer, c.pad);
    EXPECT_STREQ(buffer, c.text) << c.value << " pad " << int{c.pad};
    EXPECT_EQ(strlen_(buffer), std::strlen(c.text));
  }
}

TEST_F(MazeDraw, StrrevReversesInPlace) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Covers the empty string, a single character, and even and odd lengths; in an odd one the
  // middle character stays in place.
  for (const Case& c : {Case{"", ""}, Case{"a", "a"}, Case{"ab", "ba"}, Case{"abc", "cba"},
                        Case{"0123456789", "9876543210"}}) {
    // A writable copy, since a string literal must not be changed. Sixteen bytes hold the longest
    // case, ten digits and the terminator.
    char buffer[16];
    std::strcpy(buffer, c.in);
    strrev_(buffer);
    EXPECT_STREQ(buffer, c.out);
  }
}

}  // namespace
}  // namespace vorbalix::testing
