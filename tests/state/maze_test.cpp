// Tests of the maze grid: the built-in maze, cell and pixel conversions, classes and sprites.
#include "state/maze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vorbalix {
namespace {

// Read during static initialisation, before any test can have changed the grid.
const std::array<uint8_t, kCells> kLevelAtStart = [] {
  // The copy is taken by a call in an initializer, so it holds the grid from before main and gives
  // GridStartsAsTheBuiltInMaze the same answer whatever order the tests run in.
  std::array<uint8_t, kCells> cells{};
  std::copy(Level, Level + kCells, cells.begin());
  return cells;
}();

// Level is one global grid shared by the tests, so a test that writes to it must use this fixture;
// plain TESTs here only read it. TearDown puts the saved cells back even after a failed check.
class MazeTest : public ::testing::Test {
 protected:
  void SetUp() override { std::copy(Level, Level + kCells, saved_.begin()); }
  void TearDown() override { std::copy(saved_.begin(), saved_.end(), Level); }

 private:
  std::array<uint8_t, kCells> saved_{};
};

TEST(Maze, GridStartsAsTheBuiltInMaze) {
  EXPECT_EQ(kLevelAtStart, kBuiltInMaze);
  // A port word of 0 is no mouth, as IsMouthPort refuses it, which agrees with the count of no
  // tunnel cells in the built-in maze.
  for (int16_t port : Ports) EXPECT_EQ(port, 0);
}

TEST(Maze, BuiltInMazeHasItsDotsPillsAndFixedPlaces) {
  EXPECT_EQ(std::count(kBuiltInMaze.begin(), kBuiltInMaze.end(), CELL_DOT), 182);
  EXPECT_EQ(std::count(kBuiltInMaze.begin(), kBuiltInMaze.end(), CELL_PILL), 4);
  EXPECT_EQ(std::count(kBuiltInMaze.begin(), kBuiltInMaze.end(), CELL_TUNNEL), 0);
  EXPECT_EQ(kBuiltInMaze[kStartCell], CELL_DOT);
  // The door and the den are CELL_BLOCK, which GetKnot classes as a wall.
  EXPECT_EQ(kBuiltInMaze[kDenDoorRow * kCols + 11], CELL_BLOCK);
  for (int col = 10; col <= 12; ++col) EXPECT_EQ(kBuiltInMaze[kDenRow * kCols + col], CELL_BLOCK);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      if (row == 0 || row == kRows - 1 || col == 0 || col == kCols - 1) {
        const uint8_t code = kBuiltInMaze[row * kCols + col];
        // CELL_EMPTY needs its own refusal: it is a walkable cell and would leave a gap in the
        // ring. int{code} makes the message show a number, as a uint8_t would print as a
        // character.
        EXPECT_TRUE(code >= CELL_WALL_DOWN_RIGHT && code <= CELL_WALL_STUB_UP && code != CELL_EMPTY)
            << "ring cell " << row << "," << col << " holds " << int{code};
      }
    }
  }
}

TEST(Maze, CellToPixel) {
  // A cell is 13 pixels wide and the grid starts at x 10, so column 22 gives 10 + 22 * 13 = 296.
  // Column 255 gives 3325, which shows that the product must not be cut to 8 bits.
  constexpr std::array<std::pair<uint8_t, int16_t>, 4> kColumnCases = {
      {{0, 10}, {1, 23}, {22, 296}, {255, 3325}}};
  for (const auto& [col, x] : kColumnCases) EXPECT_EQ(GetColCoord(col), x) << int{col};
  // Rows are 11 pixels high from y 12: row 16 gives 12 + 16 * 11 = 188.
  constexpr std::array<std::pair<uint8_t, int16_t>, 4> kRowCases = {
      {{0, 12}, {7, 89}, {16, 188}, {255, 2817}}};
  for (const auto& [row, y] : kRowCases) EXPECT_EQ(GetRowCoord(row), y) << int{row};
}

TEST(Maze, PixelToCellTruncatesTowardZero) {
  // The column is (x - 10) / 13, so 22 gives 12 / 13 = 0 and 23 gives 1. For -32768 the
  // subtraction wraps to 32758, and 32758 / 13 is 2519.
  constexpr std::array<std::pair<int16_t, int16_t>, 9> kX = {{
      {0, 0},
      {9, 0},
      {22, 0},
      {23, 1},
      {35, 1},
      {307, 22},
      {-3, -1},
      {-2, 0},         // -12 / 13 truncates to 0
      {-32768, 2519},  // the offset is taken in 16 bits and wraps
  }};
  for (const auto& [x, col] : kX) EXPECT_EQ(GetCol(x), col) << x;
  // The row is (y - 12) / 11. Truncation makes y 2 to 22 all row 0, and y 1 is the first to give
  // -1.
  constexpr std::array<std::pair<int16_t, int16_t>, 8> kY = {{
      {2, 0},
      {12, 0},
      {22, 0},
      {23, 1},
      {1, -1},
      {188, 16},
      {198, 16},
      {-10, -2},
  }};
  for (const auto& [y, row] : kY) EXPECT_EQ(GetRow(y), row) << y;
}

TEST_F(MazeTest, GetObjectReadsTheGridAndBlocksOutsideIt) {
  Level[5 * kCols + 7] = 42;
  EXPECT_EQ(GetObject(5, 7), 42);
  // The two corners are read from the grid as the test found it, so they also depend on earlier
  // tests having restored it.
  EXPECT_EQ(GetObject(0, 0), CELL_WALL_DOWN_RIGHT);
  EXPECT_EQ(GetObject(16, 22), CELL_WALL_UP_LEFT);
  // Row and column must be checked separately. In the flat array (5, 23) would be index 138, the
  // valid cell (6, 0), and (5, -1) would be (4, 22).
  constexpr std::array<std::pair<int16_t, int16_t>, 6> kOutside = {
      {{-1, 5}, {17, 5}, {5, 23}, {5, -1}, {32767, 0}, {-32768, -32768}}};
  for (const auto& [row, col] : kOutside) {
    EXPECT_EQ(GetObject(row, col), CELL_BLOCK) << row << "," << col;
    EXPECT_EQ(GetKnot(row, col), KNOT_WALL) << row << "," << col;
  }
}

struct ClassCase {
  uint8_t code;
  uint8_t knot;
};

TEST_F(MazeTest, EveryCodeHasItsMovementClass) {
  constexpr std::array<ClassCase, 19> kCases = {{
      {CELL_DOT, KNOT_FREE},
      {CELL_EMPTY, KNOT_FREE},
      {CELL_WALL_DOWN_RIGHT, KNOT_WALL},
      {2, KNOT_WALL},
      {CELL_WALL_STUB_UP, KNOT_WALL},
      {18, KNOT_WALL},
      {21, KNOT_WALL},
      {CELL_FRUIT_FIRST, KNOT_ITEM},
      {CELL_FRUIT_LAST, KNOT_ITEM},
      {CELL_BOMB, KNOT_ITEM},
      {CELL_DEATH, KNOT_ITEM},
      {CELL_RELEASE, KNOT_ITEM},
      {60, KNOT_WALL},
      {100, KNOT_WALL},
      {251, KNOT_WALL},
      {CELL_TUNNEL, KNOT_TUNNEL},
      {253, KNOT_WALL},
      {CELL_PILL, KNOT_ITEM},
      {CELL_BLOCK, KNOT_WALL},
  }};
  for (const ClassCase& c : kCases) {
    Level[5 * kCols + 5] = c.code;
    EXPECT_EQ(GetKnot(5, 5), c.knot) << "code " << int{c.code};
    // Monsters may enter free and item cells but not tunnels, so TestKnot is narrower than "not a
    // wall".
    const uint8_t monster_may = c.knot == KNOT_FREE || c.knot == KNOT_ITEM;
    EXPECT_EQ(TestKnot(5, 5), monster_may) << "code " << int{c.code};
  }
}

TEST_F(MazeTest, TestKnotRefusesStepsOffTheGridIn8Bits) {
  // Opening these two ring cells lets the check of (0, 5) succeed, so the refusals next to them
  // come from the coordinates. In 8 bits 0 - 1 is 255, which is beyond the last row and column.
  Level[0 * kCols + 5] = CELL_DOT;
  Level[5 * kCols + 0] = CELL_DOT;
  EXPECT_EQ(TestKnot(0, 5), 1);
  EXPECT_EQ(TestKnot(255, 5), 0);  // a step up from row 0
  EXPECT_EQ(TestKnot(5, 255), 0);  // a step left from column 0
  EXPECT_EQ(TestKnot(17, 5), 0);
  EXPECT_EQ(TestKnot(5, 23), 0);
}

// In mirror, 1 flips up and down, 2 flips left and right, and 3 does both: the four corners share
// sprite 3 with mirrors 0 to 3.
struct IndexCase {
  uint8_t code;
  uint8_t sprite;
  uint8_t mirror;
};

TEST(Maze, GetIndexGivesTheSpriteAndMirrorOfEachCode) {
  constexpr std::array<IndexCase, 27> kCases = {{
      {CELL_DOT, 1, 0},
      {CELL_WALL_DOWN_RIGHT, 3, 0},
      {CELL_EMPTY, 0, 0},
      {CELL_WALL_UP_RIGHT, 3, 1},
      {CELL_WALL_DOWN_LEFT, 3, 2},
      {CELL_WALL_HORIZ, 7, 0},
      {CELL_WALL_VERT, 8, 0},
      {CELL_WALL_UP_LEFT, 3, 3},
      {CELL_WALL_TEE_RIGHT, 5, 0},
      {CELL_WALL_TEE_LEFT, 5, 2},
      {CELL_WALL_TEE_DOWN, 4, 0},
      {CELL_WALL_TEE_UP, 4, 1},
      {CELL_WALL_CROSS, 6, 0},
      {CELL_WALL_STUB_RIGHT, 9, 2},
      {CELL_WALL_STUB_LEFT, 9, 0},
      {CELL_WALL_STUB_DOWN, 10, 1},
      {CELL_WALL_STUB_UP, 10, 0},
      {CELL_TUNNEL, 0, 0},
      {CELL_PILL, 2, 0},
      {CELL_BLOCK, 0, 0},
      // Codes without an entry of their own: the sprite of the same number.
      {2, 2, 0},
      {18, 18, 0},
      {40, 40, 0},
      {CELL_BOMB, 52, 0},
      {CELL_RELEASE, 59, 0},
      {100, 100, 0},
      {253, 253, 0},
  }};
  for (const IndexCase& c : kCases) {
    // The filler 0xEE is no valid mirror, so the check fails if GetIndex leaves mirror unwritten
    // for codes whose answer is 0.
    uint8_t mirror = 0xEE;
    EXPECT_EQ(GetIndex(c.code, &mirror), c.sprite) << "code " << int{c.code};
    EXPECT_EQ(mirror, c.mirror) << "code " << int{c.code};
  }
}

// The pointer's cell is the cell whose pixels hold the point, and none outside the grid's pixels.
TEST(Maze, EveryPixelOfACellPointsAtThatCellAndNoneOutside) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const int x = GetColCoord(static_cast<uint8_t>(col)),
                y = GetRowCoord(static_cast<uint8_t>(row));
      // Three points stand for the cell: its first pixel, its last at (12, 10) and its middle.
      for (const auto& [dx, dy] : {std::pair{0, 0}, {12, 10}, {6, 5}}) {
        int r = -1, c = -1;
        ASSERT_TRUE(CellAtPixel(x + dx, y + dy, &r, &c));
        EXPECT_EQ(Index(r, c), Index(row, col));
      }
    }
  }
  // The grid covers x 10 to 308 and y 12 to 198, and the first four points lie one pixel beyond
  // each side. GetCol(9) would still give 0 by truncation, so CellAtPixel has to refuse such
  // points itself.
  for (const auto& [x, y] : {std::pair{9, 12}, {10, 11}, {309, 100}, {100, 199}, {-3, -3}}) {
    int r = 0, c = 0;
    EXPECT_FALSE(CellAtPixel(x, y, &r, &c)) << x << "," << y;
  }
}

// A tunnel word is a mouth's row x 11; only rows 1 to 15 can hold a mouth.
TEST(Maze, TunnelWordsAreRowsTimesElevenInsideTheRing) {
  for (int row = 0; row < kRows; ++row) {
    EXPECT_EQ(RowOfPort(PortOfRow(row)), row);
    // Rows 0 and 16 belong to the ring, so their words 0 and 176 are refused although both are
    // multiples of 11.
    EXPECT_EQ(IsMouthPort(PortOfRow(row)), row >= 1 && row <= kRows - 2) << row;
  }
  // 5 and 12 are not multiples of 11; -11, 176 and 187 are, but stand for rows -1, 16 and 17.
  for (const int16_t odd : {-11, 5, 12, 176, 187}) EXPECT_FALSE(IsMouthPort(odd)) << odd;
}

}  // namespace
}  // namespace vorbalix
