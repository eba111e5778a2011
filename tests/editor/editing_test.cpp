// The editor's changes to a maze: wall pieces from the neighbours, fixed places, mirror painting,
// tunnel mouths and their pairs, filling, and the blank frame.
#include "editor/editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/problems.h"
#include "platform/cp866.h"

namespace vorbalix::editor {
namespace {

using mazesrc::Maze;

uint8_t At(const Maze& m, int row, int col) {
  return m.cells[row * kCols + col];
}

TEST(Editing, BlankFrameIsPlayable) {
  const Maze blank = BlankMaze();
  EXPECT_TRUE(mazesrc::CheckMaze(blank).empty());
  EXPECT_EQ(At(blank, 0, 0), CELL_WALL_DOWN_RIGHT);
  EXPECT_EQ(At(blank, 6, 11), CELL_BLOCK);
  EXPECT_EQ(At(blank, 5, 11), CELL_DOT);
}

TEST(Editing, WallPiecesFollowTheNeighboursAsYouDraw) {
  Maze m = BlankMaze();
  for (int col = 3; col <= 5; ++col) EXPECT_TRUE(Paint(&m, Tool::kWall, 3, col, false));
  EXPECT_EQ(At(m, 3, 3), CELL_WALL_STUB_RIGHT);
  EXPECT_EQ(At(m, 3, 4), CELL_WALL_HORIZ);
  EXPECT_EQ(At(m, 3, 5), CELL_WALL_STUB_LEFT);
  EXPECT_TRUE(Paint(&m, Tool::kWall, 4, 4, false));
  EXPECT_EQ(At(m, 3, 4), CELL_WALL_TEE_DOWN);
  EXPECT_EQ(At(m, 4, 4), CELL_WALL_STUB_UP);
  EXPECT_FALSE(Paint(&m, Tool::kWall, 4, 4, false));  // a wall already
  EXPECT_TRUE(mazesrc::CheckMaze(m).empty());
  // Taken away again, the pieces beside it lose their join.
  EXPECT_TRUE(Paint(&m, Tool::kDot, 4, 4, false));
  EXPECT_EQ(At(m, 3, 4), CELL_WALL_HORIZ);
  EXPECT_TRUE(mazesrc::CheckMaze(m).empty());
  // A wall through the outer ring joins it.
  EXPECT_TRUE(Paint(&m, Tool::kWall, 1, 8, false));
  EXPECT_EQ(At(m, 0, 8), CELL_WALL_TEE_DOWN);
  EXPECT_EQ(At(m, 1, 8), CELL_WALL_STUB_UP);
}

TEST(Editing, FixedPlacesAreNeverPaintedOver) {
  for (const Tool tool : {Tool::kWall, Tool::kDot, Tool::kEmpty, Tool::kFill}) {
    Maze m = BlankMaze();
    const Maze before = m;
    for (const auto& [row, col] : {std::pair{7, 10}, {7, 11}, {7, 12}, {6, 11}, {9, 11}}) {
      EXPECT_TRUE(IsFixed(row, col));
      EXPECT_FALSE(Paint(&m, tool, row, col, true)) << row << "," << col;
    }
    EXPECT_EQ(m, before);
  }
  EXPECT_FALSE(IsFixed(5, 11));
  EXPECT_FALSE(IsFixed(8, 11));
}

TEST(Editing, MirrorPaintsBothHalves) {
  Maze m = BlankMaze();
  EXPECT_TRUE(Paint(&m, Tool::kWall, 3, 3, true));
  EXPECT_TRUE(Paint(&m, Tool::kWall, 3, 4, true));
  EXPECT_EQ(At(m, 3, 3), CELL_WALL_STUB_RIGHT);
  EXPECT_EQ(At(m, 3, 19), CELL_WALL_STUB_LEFT);
  EXPECT_EQ(At(m, 3, 18), CELL_WALL_STUB_RIGHT);
  EXPECT_TRUE(Paint(&m, Tool::kPill, 12, 11, true));  // the middle column is its own mirror
  EXPECT_EQ(At(m, 12, 11), CELL_PILL);
  EXPECT_TRUE(Paint(&m, Tool::kTunnel, 7, 0, true));
  EXPECT_EQ(At(m, 7, 0), CELL_TUNNEL);
  EXPECT_EQ(At(m, 7, 22), CELL_TUNNEL);
  EXPECT_EQ(m.ports[0], 77);
  EXPECT_EQ(m.ports[1], 77);
  EXPECT_TRUE(mazesrc::CheckMaze(m).empty());
}

TEST(Editing, TunnelMouthsLieInTheBorderColumnsAndPairTopToBottom) {
  Maze m = BlankMaze();
  const Maze before = m;
  for (const auto& [row, col] : {std::pair{5, 3}, {0, 0}, {16, 22}, {5, 21}}) {
    EXPECT_FALSE(Paint(&m, Tool::kTunnel, row, col, false)) << row << "," << col;
  }
  EXPECT_EQ(m, before);
  EXPECT_TRUE(Paint(&m, Tool::kTunnel, 3, 0, false));
  EXPECT_EQ(m.ports, (std::array<int16_t, 6>{}));  // no right mouth yet
  EXPECT_TRUE(Paint(&m, Tool::kTunnel, 8, 22, false));
  EXPECT_EQ(m.ports, (std::array<int16_t, 6>{33, 88, 0, 0, 0, 0}));
  EXPECT_TRUE(Paint(&m, Tool::kTunnel, 8, 0, false));
  EXPECT_TRUE(Paint(&m, Tool::kTunnel, 3, 22, false));
  EXPECT_EQ(m.ports, (std::array<int16_t, 6>{33, 88, 88, 33, 0, 0}));
  EXPECT_TRUE(mazesrc::CheckMaze(m).empty());
  // The crossing pair stays when the other one loses a mouth.
  EXPECT_TRUE(Paint(&m, Tool::kWall, 3, 0, false));
  EXPECT_EQ(m.ports, (std::array<int16_t, 6>{88, 33, 0, 0, 0, 0}));
  EXPECT_EQ(At(m, 3, 0), CELL_WALL_VERT);
  ASSERT_EQ(mazesrc::CheckMaze(m).size(), 1u);
  EXPECT_EQ(mazesrc::CheckMaze(m)[0].rule, mazesrc::Rule::kTunnel);  // (8, 22) has no pair
}

TEST(Editing, FillClosesAnAreaAndOpensItAgain) {
  Maze m = BlankMaze();
  // A pocket of four cells in the top left corner.
  for (const auto& [row, col] : {std::pair{1, 3}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}) {
    Paint(&m, Tool::kWall, row, col, false);
  }
  EXPECT_TRUE(Paint(&m, Tool::kFill, 1, 1, false));
  for (const auto& [row, col] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 2}}) {
    EXPECT_EQ(At(m, row, col), CELL_BLOCK);
  }
  EXPECT_EQ(At(m, 1, 4), CELL_DOT);
  EXPECT_TRUE(mazesrc::CheckMaze(m).empty());
  EXPECT_TRUE(Paint(&m, Tool::kFill, 2, 2, false));
  EXPECT_EQ(At(m, 1, 1), CELL_DOT);
  EXPECT_EQ(At(m, 6, 11), CELL_BLOCK);                // the door is not part of any area
  EXPECT_FALSE(Paint(&m, Tool::kFill, 0, 5, false));  // walls are not filled
}

// Each broken rule of a blank maze is named by the rule the checker says it broke, never guessed
// again from the cells (a flipped piece beside the den was once named as the hero's start).
TEST(Problems, EachBrokenRuleHasItsOwnName) {
  struct Case {
    const char* what;
    std::function<void(Maze*)> breaks;
    std::string name;  // CP866
  };
  const auto set = [](int row, int col, uint8_t code) {
    return [=](Maze* m) { m->cells[Index(row, col)] = code; };
  };
  const Case cases[] = {
      {"an unknown code", set(3, 3, 200), CP866("неизвестный код клетки").c_str()},
      {"a tunnel inside", set(3, 3, CELL_TUNNEL), CP866("туннель не у края").c_str()},
      {"a hole in the ring", set(0, 5, CELL_EMPTY), CP866("дыра во внешней стене").c_str()},
      {"a den cell open", set(kDenRow, 11, CELL_EMPTY), CP866("логово испорчено").c_str()},
      {"the den door open", set(kDenDoorRow, 11, CELL_EMPTY),
       CP866("дверь логова испорчена").c_str()},
      {"the way out shut", set(kDenDoorRow - 1, 11, CELL_BLOCK),
       CP866("выход из логова закрыт").c_str()},
      {"the start a block", set(kStartRow, kStartCol, CELL_BLOCK),
       CP866("старт героя не проход").c_str()},
      {"a flipped piece by the den",
       [](Maze* m) {
         m->cells[Index(kDenRow + 1, 10)] = CELL_WALL_STUB_DOWN;
         m->cells[Index(kDenRow + 2, 10)] = CELL_WALL_STUB_UP;
       },
       CP866("стена логова перевернута").c_str()},
      {"a tunnel word of no row", [](Maze* m) { m->ports = {5, 0, 0, 0, 0, 0}; },
       CP866("неверная пара туннеля").c_str()},
  };
  for (const Case& c : cases) {
    Maze m = BlankMaze();
    c.breaks(&m);
    const std::vector<mazesrc::Problem> problems = mazesrc::CheckMaze(m);
    ASSERT_FALSE(problems.empty()) << c.what;
    const bool named = std::any_of(problems.begin(), problems.end(),
                                   [&](const auto& p) { return RussianProblem(m, p) == c.name; });
    EXPECT_TRUE(named) << c.what << ": " << RussianProblem(m, problems.front());
  }
}

}  // namespace
}  // namespace vorbalix::editor
