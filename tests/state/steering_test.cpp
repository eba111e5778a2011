// Tests of steering: Detect at walls, turns and alignment; the monsters' choice of way.
#include "state/steering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <set>

#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"

namespace vorbalix {
namespace {

// Sets the grid from text rows: '#' wall, '.' dot, ' ' empty, 'o' pill, 'T' tunnel, 'B' block.
// Rows and columns not given are walls.
void SetMaze(std::initializer_list<const char*> rows) {
  std::fill(Level, Level + kCells, CELL_WALL_HORIZ);
  int row = 0;
  for (const char* text : rows) {
    for (int col = 0; col < kCols && text[col] != '\0'; ++col) {
      uint8_t code = CELL_WALL_HORIZ;
      switch (text[col]) {
        case '.':
          code = CELL_DOT;
          break;
        case ' ':
          code = CELL_EMPTY;
          break;
        case 'o':
          code = CELL_PILL;
          break;
        case 'T':
          code = CELL_TUNNEL;
          break;
        case 'B':
          code = CELL_BLOCK;
          break;
        default:
          break;
      }
      Level[row * kCols + col] = code;
    }
    ++row;
  }
}

class SteeringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(level_, Level, sizeof level_);
    man_ = Man;
    party_ = Party;
  }
  void TearDown() override {
    std::memcpy(Level, level_, sizeof level_);
    Man = man_;
    Party = party_;
  }
  static void PutHero(int row, int col, uint8_t dir) {
    Man.Y = GetRowCoord(static_cast<uint8_t>(row));
    Man.X = GetColCoord(static_cast<uint8_t>(col));
    Man.Dir = dir;
  }
  // Every answer of SelectDir over many seeds of the random source.
  static std::set<uint8_t> Choices(int16_t row, int16_t col, uint8_t dir) {
    std::set<uint8_t> seen;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      SeedRandom(seed);
      seen.insert(SelectDir(row, col, dir));
    }
    return seen;
  }

 private:
  uint8_t level_[kCells] = {};
  Object man_{};
  PartyRecord party_{};
};

TEST(Steering, RastCountsRowAndColumnSteps) {
  EXPECT_EQ(Rast(3, 4, 3, 4), 0);
  EXPECT_EQ(Rast(0, 0, 2, -3), 5);
  EXPECT_EQ(Rast(2, -3, 0, 0), 5);
  EXPECT_EQ(Rast(-1, 23, 16, 0), 40);
}

TEST(Steering, FourGenDirDrawsGiveEachDirectionOnce) {
  std::set<std::array<uint8_t, 4>> orders;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SeedRandom(seed);
    InitDir();
    std::array<uint8_t, 4> order{};
    for (uint8_t& d : order) d = GenDir();
    orders.insert(order);
    std::array<uint8_t, 4> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::array<uint8_t, 4>{1, 2, 3, 4})) << "seed " << seed;
    for (uint8_t tried : DirTried) EXPECT_EQ(tried, 1);
    const uint8_t fifth = GenDir();  // outside the contract, but it must not hang
    EXPECT_TRUE(fifth >= DIR_UP && fifth <= DIR_DOWN);
  }
  EXPECT_GT(orders.size(), 8u) << "the order is random";
}

TEST(Steering, GenDirStartsAtRandom100Modulo4AndProbesForward) {
  // The start of each draw is random(100) mod 4, not random(4): the two differ for most values
  // of the generator, so 200 seeds of four draws each tell them apart.
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SeedRandom(seed);
    std::array<int16_t, 4> values{};
    for (int16_t& v : values) v = RandomValue();
    SeedRandom(seed);
    InitDir();
    bool tried[4] = {};
    for (int k = 0; k < 4; ++k) {
      int i = static_cast<int>(int32_t{100} * values[k] / 32768) % 4;
      while (tried[i]) i = (i + 1) % 4;
      tried[i] = true;
      ASSERT_EQ(GenDir(), i + 1) << "seed " << seed << ", draw " << k;
    }
  }
}

struct DetectCase {
  int16_t x;
  int16_t y;
  uint8_t cur;
  uint8_t want;
  uint8_t expected;
  const char* what;
};

TEST_F(SteeringTest, DetectAtWallsTurnsAndTunnels) {
  SetMaze({
      "#######################",
      "#......################",  // row 1: column 0 is a wall
      "########.##############",  // row 2: column 8 open below a wall in row 1
      "#T.......##############",  // row 3: a tunnel mouth in column 1
  });
  constexpr std::array<DetectCase, 16> kCases = {{
      {23, 23, DIR_LEFT, DIR_LEFT, 0, "aligned in column 1, wall in column 0"},
      {24, 23, DIR_LEFT, DIR_LEFT, 1, "a pixel short of alignment"},
      {36, 23, DIR_LEFT, DIR_LEFT, 1, "column 1 ahead is open"},
      {88, 23, DIR_RIGHT, DIR_RIGHT, 0, "aligned in column 6, wall in column 7"},
      {89, 23, DIR_RIGHT, DIR_RIGHT, 1, "between columns 6 and 7: finishing the step"},
      {114, 34, DIR_DOWN, DIR_DOWN, 1, "row 3 below is open"},
      {114, 45, DIR_RIGHT, DIR_UP, 1, "aligned with column 8, row 2 open above"},
      {115, 45, DIR_RIGHT, DIR_UP, 0, "a turn needs alignment with the column"},
      {126, 45, DIR_RIGHT, DIR_UP, 0, "still not aligned"},
      {101, 45, DIR_RIGHT, DIR_UP, 0, "aligned, but a wall above"},
      {114, 45, DIR_UP, DIR_LEFT, 1, "aligned with row 3, column 7 open"},
      {114, 46, DIR_UP, DIR_LEFT, 0, "not aligned with the row"},
      {36, 45, DIR_LEFT, DIR_LEFT, 1, "the hero may enter a tunnel cell"},
      {36, 45, DIR_RIGHT, DIR_NONE, 0, "stopping is not a move"},
      {36, 45, DIR_NONE, DIR_NONE, 1, "standing on an open cell"},
      {36, 45, DIR_NONE, DIR_UP, 0, "a wall above"},
  }};
  for (const DetectCase& c : kCases) {
    EXPECT_EQ(Detect(c.x, c.y, c.cur, c.want), c.expected)
        << c.what << " x=" << c.x << " y=" << c.y;
  }
}

TEST_F(SteeringTest, DetectLetsAnActorFinishItsStepUpIntoACellBelowAWall) {
  SetMaze({
      "#######################",
      "#######################",
      "########.##############",
      "########.##############",
  });
  // Moving up from row 3 into row 2 (y 34 to 44) at column 8 (x 114), a wall in row 1.
  for (int16_t y = 56; y >= 35; --y) EXPECT_EQ(Detect(114, y, DIR_UP, DIR_UP), 1) << "y=" << y;
  EXPECT_EQ(Detect(114, 34, DIR_UP, DIR_UP), 0) << "the top of row 2";
}

TEST_F(SteeringTest, DetectAllowsTurningBackAtAnyPixel) {
  SetMaze({});
  for (int16_t x = 0; x < 320; ++x) {
    EXPECT_EQ(Detect(x, 23, DIR_RIGHT, DIR_LEFT), 1) << x;
    EXPECT_EQ(Detect(x, 100, DIR_UP, DIR_DOWN), 1) << x;
  }
}

// A crossing at (5, 10): open cells above, left, right and below it.
void SetCrossing() {
  SetMaze({
      "",
      "",
      "",
      "",
      "##########.",
      "#########...",
      "##########.",
  });
}

TEST_F(SteeringTest, HuntingMonsterTakesTheOneWayNearerTheTarget) {
  SetCrossing();
  Party.Hunting = 1;
  PutHero(1, 1, DIR_NONE);  // up is nearer; right and down lead away; left is the way back
  EXPECT_EQ(Choices(5, 10, DIR_RIGHT), std::set<uint8_t>{DIR_UP});
}

TEST_F(SteeringTest, FrightenedMonsterTakesAWayThatLeadsAway) {
  SetCrossing();
  Party.Hunting = 0;
  PutHero(1, 1, DIR_NONE);
  EXPECT_EQ(Choices(5, 10, DIR_RIGHT), (std::set<uint8_t>{DIR_RIGHT, DIR_DOWN}));
}

TEST_F(SteeringTest, WhenEveryWayLeadsAwayAHuntingMonsterPicksOneButNeverTurnsBack) {
  SetCrossing();
  Level[4 * kCols + 10] = CELL_WALL_HORIZ;
  Party.Hunting = 1;
  PutHero(1, 1, DIR_NONE);
  EXPECT_EQ(Choices(5, 10, DIR_RIGHT), (std::set<uint8_t>{DIR_RIGHT, DIR_DOWN}));
}

TEST_F(SteeringTest, TargetIsTheCellInFrontOfTheHero) {
  SetCrossing();
  Party.Hunting = 1;
  // Hero at (5, 14) facing up: the target is (4, 14), and only up brings the monster nearer.
  PutHero(5, 14, DIR_UP);
  EXPECT_EQ(Choices(5, 10, DIR_LEFT), std::set<uint8_t>{DIR_UP});
  // Measured from the hero's own cell, up, left and down would all lead away.
  PutHero(5, 14, DIR_NONE);
  EXPECT_EQ(Choices(5, 10, DIR_LEFT), (std::set<uint8_t>{DIR_UP, DIR_LEFT, DIR_DOWN}));
}

TEST_F(SteeringTest, DeadEndTurnsTheMonsterBack) {
  SetCrossing();
  for (uint8_t hunting : {0, 1}) {
    Party.Hunting = hunting;
    PutHero(1, 1, DIR_NONE);
    EXPECT_EQ(Choices(5, 9, DIR_LEFT), std::set<uint8_t>{DIR_RIGHT});
  }
}

TEST_F(SteeringTest, MonsterLeavingTheDenDoorKeepsGoingUp) {
  std::copy(kBuiltInMaze.begin(), kBuiltInMaze.end(), Level);
  for (uint8_t hunting : {0, 1}) {
    Party.Hunting = hunting;
    constexpr std::array<std::pair<int, int>, 4> kHeroCells = {
        {{9, 11}, {1, 1}, {15, 21}, {5, 11}}};
    for (const auto& [row, col] : kHeroCells) {
      PutHero(row, col, DIR_RIGHT);
      EXPECT_EQ(Choices(kDenDoorRow, 11, DIR_UP), std::set<uint8_t>{DIR_UP});
    }
  }
}

TEST_F(SteeringTest, MonstersNeverChooseATunnel) {
  SetMaze({
      "",
      "",
      "",
      "",
      "",
      "T..",
  });
  Party.Hunting = 1;
  PutHero(5, 0, DIR_NONE);  // the tunnel mouth is nearest, and the only way on
  EXPECT_EQ(Choices(5, 1, DIR_LEFT), std::set<uint8_t>{DIR_RIGHT});
}

}  // namespace
}  // namespace vorbalix
