// Every rule of the checker, broken in a maze the editor opens: the cell is framed in red and the
// editor line names the problem in Russian.
#include <gtest/gtest.h>

#include "editor/editing.h"
#include "editor/problems.h"
#include "editor_fixture.h"
#include "platform/cp866.h"

namespace vorbalix::testing {
namespace {

using editor::Paint;
using editor::Tool;
using mazesrc::Maze;

std::string Cp866(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = cp866::DecodeUtf8(utf8, i);
    out += static_cast<char>(c < 0x80 ? c : cp866::FromCodePoint(c));
  }
  return out;
}

void Set(Maze& m, int row, int col, uint8_t code) {
  m.cells[row * kCols + col] = code;
}

struct Breakage {
  const char* name;
  void (*damage)(Maze& m);
  std::vector<std::pair<int, int>> marked;  // cells framed in red
  const char* named;                        // the problem the editor line names, UTF-8
};

const Breakage kBreakages[] = {
    {"UnknownCode", [](Maze& m) { Set(m, 3, 5, 70); }, {{3, 5}}, "неизвестный код клетки"},
    {"HoleInTheRing",
     [](Maze& m) { Set(m, 16, 5, CELL_DOT); },
     {{16, 5}, {16, 4}, {16, 6}},
     "дыра во внешней стене"},
    {"OpenDen", [](Maze& m) { Set(m, 7, 10, CELL_EMPTY); }, {{7, 10}}, "логово испорчено"},
    {"OpenDoor", [](Maze& m) { Set(m, 6, 11, CELL_DOT); }, {{6, 11}}, "дверь логова испорчена"},
    {"DenExitClosed",
     [](Maze& m) { Set(m, 5, 11, CELL_BLOCK); },
     {{5, 11}},
     "выход из логова закрыт"},
    {"StartInABlock",
     [](Maze& m) { Set(m, 9, 11, CELL_BLOCK); },
     {{9, 11}},
     "старт героя не проход"},
    {"TunnelInside", [](Maze& m) { Set(m, 3, 5, CELL_TUNNEL); }, {{3, 5}}, "туннель не у края"},
    {"TunnelInACornerRow",
     [](Maze& m) { Set(m, 0, 0, CELL_TUNNEL); },
     {{0, 0}},
     "туннель в крайнем ряду"},
    {"WallNotJoinedBack",
     [](Maze& m) { Set(m, 0, 5, CELL_WALL_VERT); },
     {{0, 4}, {0, 5}},
     "стена не стыкуется"},
    {"MouthWithoutPair",
     [](Maze& m) { Paint(&m, Tool::kTunnel, 7, 0, false); },
     {{7, 0}},
     "туннель без пары"},
    {"MouthWithoutPassage",
     [](Maze& m) {
       Paint(&m, Tool::kTunnel, 7, 0, true);
       Set(m, 7, 1, CELL_BLOCK);
     },
     {{7, 0}},
     "у туннеля нет прохода"},
    {"PairLeadsIntoAWall",
     [](Maze& m) {
       Paint(&m, Tool::kTunnel, 7, 0, true);
       m.ports[0] = 8 * 11;
     },
     {{8, 0}, {7, 0}},
     "пара ведет не в туннель"},
    {"PairValueNotARow",
     [](Maze& m) {
       Paint(&m, Tool::kTunnel, 7, 0, true);
       m.ports[1] = 80;
     },
     {},
     "неверная пара туннеля"},
    {"DotOutOfReach",
     [](Maze& m) { Set(m, 1, 4, CELL_BLOCK), Set(m, 1, 6, CELL_BLOCK), Set(m, 2, 5, CELL_BLOCK); },
     {{1, 5}},
     "герою сюда не дойти"},
    {"SolidBlockOfWalls",
     [](Maze& m) {
       for (const auto& [row, col] : {std::pair{11, 3}, {11, 4}, {12, 3}, {12, 4}}) {
         Paint(&m, Tool::kWall, row, col, false);
       }
     },
     {{11, 3}},  // the block's top left cell
     "сплошной блок стен"},
    {"NoDots",
     [](Maze& m) {
       for (uint8_t& c : m.cells) {
         if (c == CELL_DOT) c = CELL_EMPTY;
       }
     },
     {},
     "нет ни одной точки"},
};

class Marks : public EditorTest, public ::testing::WithParamInterface<Breakage> {};

TEST_P(Marks, BrokenRuleIsMarkedAndNamed) {
  const Breakage& b = GetParam();
  Maze maze = editor::BlankMaze();
  b.damage(maze);
  const std::vector<mazesrc::Problem> problems = editor::CheckForEditor(maze);
  ASSERT_FALSE(problems.empty());
  WriteFile(dir_ / "levels.dat", Packed({maze}));
  RunEditorScript("@10 1\n");  // a key: the hint of F1 gives way
  for (const auto& [row, col] : b.marked) {
    EXPECT_TRUE(CellFramed(row, col, 12)) << "cell " << row << "," << col << " is not marked";
  }
  // A cell with no problem is not marked.
  EXPECT_FALSE(CellFramed(12, 3, 12));
  const std::string named = Cp866(b.named) + " (" + std::to_string(problems.size()) + ")";
  EXPECT_TRUE(ShowsText(88, 2, 12, named.c_str())) << b.named;
}

INSTANTIATE_TEST_SUITE_P(Editor, Marks, ::testing::ValuesIn(kBreakages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, AMazeWithoutProblemsIsReadyToPlay) {
  WriteFile(dir_ / "levels.dat", Packed({editor::BlankMaze()}));
  // At first the line says where the keys are told.
  RunEditorScript("");
  EXPECT_TRUE(ShowsText(88, 2, 14, CP866("F1 - справка по клавишам")));
  RunEditorScript("@10 1\n");  // a key: the hint of F1 gives way
  EXPECT_TRUE(ShowsText(320 - 8 * 13, 2, 10, CP866("готово к игре")));
  EXPECT_TRUE(CellFramed(1, 1, 15));  // the cursor
  EXPECT_FALSE(CellFramed(3, 3, 12));
}

// A real mouse moved fast reports points several cells apart: the stroke still paints every
// cell on the way, as one joined wall.
TEST_F(EditorTest, AFastStrokePaintsEveryCellOnTheWay) {
  WriteFile(dir_ / "levels.dat", Packed({editor::BlankMaze()}));
  // From (10, 2) to (10, 12) in one jump, then down to (14, 16) diagonally, then the save.
  RunEditorScript(
      "@100 pointer 42 127 1\n+10 pointer 172 127 1\n+10 pointer 224 171 1\n"
      "+10 pointer 224 171 0\n+100 F2\n");
  std::ifstream in(dir_ / "mazes" / "01-maze-1.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[1 + 10].substr(2, 12), std::string(12, '#'));
  // The diagonal is a staircase: each cell touches the one before by an edge.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(lines[1 + 10 + k][13 + k], '#') << k;
    EXPECT_EQ(lines[1 + 11 + k][13 + k], '#') << k;
  }
  Maze saved;
  std::vector<mazesrc::Problem> problems;
  std::ifstream again(dir_ / "mazes" / "01-maze-1.txt");
  ASSERT_TRUE(mazesrc::ParseSource({std::istreambuf_iterator<char>(again), {}}, &saved, &problems));
  EXPECT_TRUE(mazesrc::CheckMaze(saved).empty());
}

// Going to another maze shows its title even when the maze has problems to name.
TEST_F(EditorTest, AnotherMazeShowsItsTitle) {
  Maze broken = editor::BlankMaze();
  Set(broken, 5, 11, CELL_BLOCK);
  WriteFile(dir_ / "levels.dat", Packed({editor::BlankMaze(), broken}));
  RunEditorScript("@10 PgDn\n");
  EXPECT_TRUE(ShowsText(88, 2, 11, "Maze 2"));
  EXPECT_TRUE(ShowsText(2, 2, 14, "2"));
  RunEditorScript("@10 PgDn\n+10 1\n");
  EXPECT_TRUE(ShowsText(88, 2, 12, Cp866("выход из логова закрыт (1)").c_str()));
}

}  // namespace
}  // namespace vorbalix::testing
