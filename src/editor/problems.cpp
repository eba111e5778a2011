// The checker's problems in the editor's words, told apart by the rule and the cell they name.
#include "editor/problems.h"

#include <algorithm>
#include <array>

#include "platform/cp866.h"

namespace vorbalix::editor {
namespace {

using mazesrc::Rule;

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

bool LoneWall(const mazesrc::Maze& maze, int row, int col) {
  constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& d : kSteps) {
    const int r = row + d[0], c = col + d[1];
    if (Inside(r, c) && mazesrc::IsWallPiece(maze.cells[Index(r, c)])) {
      return false;
    }
  }
  return true;
}

const char* CodeProblem(uint8_t code, int row, int col) {
  if (code == CELL_TUNNEL)
    return col != 0 && col != kCols - 1 ? kTunnelInside.c_str() : kTunnelCorner.c_str();
  if (IsPassage(code) || code == CELL_BLOCK || mazesrc::IsWallPiece(code)) return kRingHole.c_str();
  return row >= 0 ? kUnknownCode.c_str() : kOtherText.c_str();
}

const char* FixedProblem(int row, int col) {
  if (row == kDenRow) return kDen.c_str();
  if (row == kDenDoorRow && col == 11) return kDoor.c_str();
  if (row == kDenDoorRow - 1) return kDenExit.c_str();
  return kStart.c_str();
}

const char* TunnelProblem(const mazesrc::Maze& maze, int row, int col) {
  if (row < 0) return kBadPair.c_str();
  if (maze.cells[Index(row, col)] != CELL_TUNNEL) return kPairNoMouth.c_str();
  const int inner = col == 0 ? 1 : kCols - 2;
  return IsPassage(maze.cells[Index(row, inner)]) ? kNoPair.c_str() : kNoPassage.c_str();
}

}  // namespace

std::string RussianProblem(const mazesrc::Maze& maze, const mazesrc::Problem& problem) {
  const int row = problem.row, col = problem.col;
  const bool cell = Inside(row, col);
  switch (problem.rule) {
    case Rule::kCode:
      return cell ? CodeProblem(maze.cells[Index(row, col)], row, col) : kOtherText.c_str();
    case Rule::kFixedPlace:
      return cell ? FixedProblem(row, col) : kOtherText.c_str();
    case Rule::kWallJoin:
      return kWallJoinText.c_str();
    case Rule::kWallShape:
      return cell && LoneWall(maze, row, col) ? kLoneWall.c_str() : kWallBlock.c_str();
    case Rule::kTunnel:
      return cell || row < 0 ? TunnelProblem(maze, cell ? row : -1, col) : kOtherText.c_str();
    case Rule::kReach:
      return cell ? kUnreachable.c_str() : kNoDots.c_str();
    case Rule::kOther:
      break;
  }
  return kOtherText.c_str();
}

std::vector<mazesrc::Problem> CheckForEditor(const mazesrc::Maze& maze) {
  std::vector<mazesrc::Problem> problems = mazesrc::CheckMaze(maze);
  std::array<bool, kCells> walls{};
  for (int i = 0; i < kCells; ++i) walls[i] = mazesrc::IsWallPiece(maze.cells[i]);
  mazesrc::Maze chosen = maze;
  std::vector<mazesrc::Problem> shapes;
  mazesrc::ChooseWallPieces(walls, &chosen, &shapes);
  for (const mazesrc::Problem& shape : shapes) {
    const bool named = std::any_of(
        problems.begin(), problems.end(),
        [&](const mazesrc::Problem& p) { return p.row == shape.row && p.col == shape.col; });
    if (!named) problems.push_back(shape);
  }
  return problems;
}

}  // namespace vorbalix::editor
