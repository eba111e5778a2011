// The checker's problems in the editor's words, told apart by the rule and the cell they name.
#include "editor/problems.h"

#include <algorithm>
#include <array>

#include "platform/cp866.h"

namespace vorbalix::editor {
namespace {

using mazesrc::Fault;

// Adds a test of wall shapes to the maze checker's findings and gives each problem a short Russian
// text. CheckForEditor gathers the problems of a maze, and RussianProblem then names one of them
// by looking its fault up in kFaultTexts. The two share no changing state, so they can be called
// in any order.
constexpr auto kUnknownCode = CP866("неизвестный код клетки");
constexpr auto kRingHole = CP866("дыра во внешней стене");
constexpr auto kTunnelInside = CP866("туннель не у края");
constexpr auto kTunnelCorner = CP866("туннель в крайнем ряду");
constexpr auto kDen = CP866("логово испорчено");
constexpr auto kDoor = CP866("дверь логова испорчена");
constexpr auto kDenExit = CP866("выход из логова закрыт");
constexpr auto kStart = CP866("старт героя не проход");
constexpr auto kWallJoinText = CP866("стена не стыкуется");
constexpr auto kBadPair = CP866("неверная пара туннеля");
constexpr auto kPairNoMouth = CP866("пара ведет не в туннель");
constexpr auto kNoPassage = CP866("у туннеля нет прохода");
constexpr auto kNoPair = CP866("туннель без пары");
constexpr auto kUnreachable = CP866("герою сюда не дойти");
constexpr auto kNoDots = CP866("нет ни одной точки");
constexpr auto kOtherText = CP866("нарушено правило");
constexpr auto kLoneWall = CP866("стена сама по себе");
constexpr auto kWallBlock = CP866("сплошной блок стен");
// The longest of these texts, at exactly the 24 characters the header allows: 5 + 6 + 11 letters
// and two spaces.
constexpr auto kBobCell = CP866("стена логова перевернута");

// The editor's words for each rule a problem breaks.
struct FaultText {
  Fault fault;
  const char* text;
};
// The rows hold bare pointers into the constants above, which must therefore keep static storage.
// Rows are matched by equality, so their order carries no priority.
const FaultText kFaultTexts[] = {
    {Fault::kUnknownCode, kUnknownCode.c_str()},
    {Fault::kTunnelInside, kTunnelInside.c_str()},
    {Fault::kRingHole, kRingHole.c_str()},
    {Fault::kTunnelCorner, kTunnelCorner.c_str()},
    {Fault::kDen, kDen.c_str()},
    {Fault::kDoor, kDoor.c_str()},
    {Fault::kDenExit, kDenExit.c_str()},
    {Fault::kStart, kStart.c_str()},
    {Fault::kWallJoin, kWallJoinText.c_str()},
    {Fault::kBobCell, kBobCell.c_str()},
    {Fault::kLoneWall, kLoneWall.c_str()},
    {Fault::kWallBlock, kWallBlock.c_str()},
    {Fault::kBadPair, kBadPair.c_str()},
    {Fault::kPairNoMouth, kPairNoMouth.c_str()},
    {Fault::kNoPair, kNoPair.c_str()},
    {Fault::kNoPassage, kNoPassage.c_str()},
    {Fault::kUnreachable, kUnreachable.c_str()},
    {Fault::kNoDots, kNoDots.c_str()},
};

}  // namespace

std::string RussianProblem(const mazesrc::Maze& /*maze*/, const mazesrc::Problem& problem) {
  for (const FaultText& f : kFaultTexts) {
    if (f.fault == problem.fault) return f.text;
  }
  // Reached by a fault that has no row in the table, so a new rule still gets a text.
  return kOtherText.c_str();
}

std::vector<mazesrc::Problem> CheckForEditor(const mazesrc::Maze& maze) {
  std::vector<mazesrc::Problem> problems = mazesrc::CheckMaze(maze);
  std::array<bool, kCells> walls{};
  // Only wall or no wall is kept for each cell; which piece stands there is dropped, so the shapes
  // are judged from the layout alone.
  for (int i = 0; i < kCells; ++i) walls[i] = mazesrc::IsWallPiece(maze.cells[i]);
  // ChooseWallPieces gets a maze it can write to, so it works on a copy. The copy is then
  // discarded, as only the problems in shapes are wanted.
  mazesrc::Maze chosen = maze;
  std::vector<mazesrc::Problem> shapes;
  mazesrc::ChooseWallPieces(walls, &chosen, &shapes);
  for (const mazesrc::Problem& shape : shapes) {
    // Compares the cell and not the fault: a checker problem at row 3, column 4 keeps out a shape
    // problem there, even of another kind. As problems grows in this loop, a second shape on one
    // cell is dropped too.
    const bool named = std::any_of(
        problems.begin(), problems.end(),
        [&](const mazesrc::Problem& p) { return p.row == shape.row && p.col == shape.col; });
    if (!named) problems.push_back(shape);
  }
  return problems;
}

}  // namespace vorbalix::editor
