// The editor's changes to one maze: painting, wall pieces, tunnel pairs, mirror, fill, blank frame.
#include "editor/editing.h"

#include <algorithm>
#include <vector>

namespace vorbalix::editor {
namespace {

using mazesrc::Maze;

constexpr int kLastCol = kCols - 1;

// Chooses the pieces of the cell and its four neighbours again; walls further away keep theirs,
// so a maze made elsewhere changes only where it is painted.
void ChooseAround(Maze* maze, int row, int col) {
  // Taken from the maze as it now stands, so SetCell has to store the new code before it calls
  // this.
  std::array<bool, kCells> walls{};
  for (int i = 0; i < kCells; ++i) walls[i] = mazesrc::IsWallPiece(maze->cells[i]);
  // The choice is made on a copy, from which only the painted cell and its four direct neighbours
  // are taken back. Diagonal neighbours keep their pieces, and the problems reported are dropped.
  Maze chosen = *maze;
  std::vector<mazesrc::Problem> ignored;
  mazesrc::ChooseWallPieces(walls, &chosen, &ignored);
  constexpr int kAround[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& d : kAround) {
    const int r = row + d[0], c = col + d[1];
    if (Inside(r, c) && walls[Index(r, c)]) maze->cells[Index(r, c)] = chosen.cells[Index(r, c)];
  }
}

bool SetCell(Maze* maze, int row, int col, uint8_t code) {
  // A reference into the maze: both flags below must be read before the new code is stored through
  // it.
  uint8_t& cell = maze->cells[Index(row, col)];
  const bool was_wall = mazesrc::IsWallPiece(cell);
  const bool was_tunnel = cell == CELL_TUNNEL;
  // Any wall piece stands for "wall" here: painting wall on a wall changes nothing.
  if (cell == code || (was_wall && mazesrc::IsWallPiece(code))) return false;
  cell = code;
  // Swapping a dot for a pill skips this step, since neither the walls nor the tunnel mouths have
  // changed.
  if (was_wall || mazesrc::IsWallPiece(code) || code == CELL_TUNNEL || was_tunnel) {
    ChooseAround(maze, row, col);
  }
  // Runs after the cell is stored, because PairTunnels finds the mouths by reading the cells.
  if (was_tunnel || code == CELL_TUNNEL) PairTunnels(maze);
  return true;
}

// Passages turn into den blocks (closing an area the hero cannot reach), blocks into dots.
bool Fill(Maze* maze, int row, int col) {
  // Copied before the loop overwrites this cell; it decides the direction for the whole fill.
  const uint8_t start = maze->cells[Index(row, col)];
  const bool closing = IsPassage(start);
  if (!closing && start != CELL_BLOCK) return false;
  const auto same = [&](uint8_t code) { return closing ? IsPassage(code) : code == CELL_BLOCK; };
  std::vector<int> todo{Index(row, col)};
  std::array<bool, kCells> seen{};
  seen[Index(row, col)] = true;
  bool changed = false;
  while (!todo.empty()) {
    const int cell = todo.back();
    todo.pop_back();
    // Undoes the row-by-row index: with 23 columns, cell 50 is row 2, column 4.
    const int r = cell / kCols, c = cell % kCols;
    maze->cells[cell] = closing ? CELL_BLOCK : CELL_DOT;
    changed = true;
    constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : kSteps) {
      const int nr = r + d[0], nc = c + d[1];
      // Fixed cells are neither changed nor crossed, so turning blocks into dots cannot empty the
      // den. Cells are marked as seen when queued, so each enters the list at most once.
      if (!Inside(nr, nc) || seen[Index(nr, nc)] || IsFixed(nr, nc)) continue;
      if (!same(maze->cells[Index(nr, nc)])) continue;
      seen[Index(nr, nc)] = true;
      todo.push_back(Index(nr, nc));
    }
  }
  return changed;
}

bool PaintOne(Maze* maze, Tool tool, int row, int col) {
  // SetCell and Fill index the cell without a bounds check of their own and rely on this one.
  if (!Inside(row, col) || IsFixed(row, col)) return false;
  switch (tool) {
    case Tool::kWall:
      // Any wall piece would do here, as ChooseAround then picks the one that suits the
      // neighbours.
      return SetCell(maze, row, col, CELL_WALL_CROSS);
    case Tool::kDot:
      return SetCell(maze, row, col, CELL_DOT);
    case Tool::kPill:
      return SetCell(maze, row, col, CELL_PILL);
    case Tool::kEmpty:
      return SetCell(maze, row, col, CELL_EMPTY);
    case Tool::kTunnel:
      if ((col != 0 && col != kLastCol) || row < 1 || row > kRows - 2) return false;
      return SetCell(maze, row, col, CELL_TUNNEL);
    case Tool::kFill:
      return Fill(maze, row, col);
  }
  return false;
}

}  // namespace

bool IsFixed(int row, int col) {
  return (row == kDenRow && col >= 10 && col <= 12) || (row == kDenDoorRow && col == 11) ||
         (row == kStartRow && col == kStartCol);
}

bool Paint(Maze* maze, Tool tool, int row, int col, bool mirror) {
  bool changed = PaintOne(maze, tool, row, col);
  const int other = kLastCol - col;
  // PaintOne stands before the || so that the mirrored cell is painted even when the first one
  // changed. Column 4 mirrors to 18; the middle column 11 mirrors to itself and is painted once.
  if (mirror && other != col) changed = PaintOne(maze, tool, row, other) || changed;
  return changed;
}

void PairTunnels(Maze* maze) {
  // The port is tested first, so that a value that is no mouth is never turned into a row.
  const auto mouth = [&](int16_t value, int col) {
    return IsMouthPort(value) && maze->cells[Index(RowOfPort(value), col)] == CELL_TUNNEL;
  };
  std::array<int16_t, mazesrc::kPortCount> ports{};
  int pairs = 0;
  std::array<bool, kRows> left_used{}, right_used{};
  for (int p = 0; p < 3; ++p) {
    const int16_t left = maze->ports[2 * p], right = maze->ports[2 * p + 1];
    if (!mouth(left, 0) || !mouth(right, kLastCol)) continue;
    // A row serves one pair per side; when two entries claim the same mouth, the earlier one keeps
    // it.
    if (left_used[RowOfPort(left)] || right_used[RowOfPort(right)]) continue;
    left_used[RowOfPort(left)] = right_used[RowOfPort(right)] = true;
    // Kept pairs move up to close gaps: if the first is gone and the second stays, the second
    // takes entries 0 and 1.
    ports[2 * pairs] = left;
    ports[2 * pairs + 1] = right;
    ++pairs;
  }
  std::vector<int> lefts, rights;
  for (int row = 1; row < kRows - 1; ++row) {
    if (maze->cells[Index(row, 0)] == CELL_TUNNEL && !left_used[row]) lefts.push_back(row);
    if (maze->cells[Index(row, kLastCol)] == CELL_TUNNEL && !right_used[row]) rights.push_back(row);
  }
  // Stops at the shorter list or at three pairs. With one pair kept, left rows 3 and 9 and right
  // row 5 free, rows 3 and 5 fill entries 2 and 3, and row 9 gets no port.
  for (size_t k = 0; k < std::min(lefts.size(), rights.size()) && pairs < 3; ++k, ++pairs) {
    ports[2 * pairs] = PortOfRow(lefts[k]);
    ports[2 * pairs + 1] = PortOfRow(rights[k]);
  }
  // Stored last, since the loop over the kept pairs still reads the old table.
  maze->ports = ports;
}

Maze BlankMaze() {
  Maze maze;
  maze.cells.fill(CELL_DOT);
  std::array<bool, kCells> walls{};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const bool ring = row == 0 || row == kRows - 1 || col == 0 || col == kLastCol;
      // The den's box: rows 6-8, columns 9-13, with the door and the den inside.
      const bool box = row >= kDenDoorRow && row <= kDenRow + 1 && col >= 9 && col <= 13;
      walls[Index(row, col)] = ring || box;
    }
  }
  for (int col = 10; col <= 12; ++col) maze.cells[Index(kDenRow, col)] = CELL_BLOCK;
  maze.cells[Index(kDenDoorRow, 11)] = CELL_BLOCK;
  // The den and its door lie inside the box, so they are taken out of the walls again; otherwise
  // the loop below would overwrite their blocks.
  walls[Index(kDenRow, 10)] = walls[Index(kDenRow, 11)] = walls[Index(kDenRow, 12)] = false;
  walls[Index(kDenDoorRow, 11)] = false;
  for (int i = 0; i < kCells; ++i) {
    if (walls[i]) maze.cells[i] = CELL_WALL_CROSS;
  }
  std::vector<mazesrc::Problem> ignored;
  mazesrc::ChooseWallPieces(walls, &maze, &ignored);
  return maze;
}

}  // namespace vorbalix::editor
