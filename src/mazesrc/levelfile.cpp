// The readable maze sources and the 403-byte records of levels.dat: parsing, wall pieces, checks.
#include "mazesrc/levelfile.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <sstream>

#include "platform/cp866.h"

namespace vorbalix::mazesrc {

namespace {

// Moves a maze between readable text, the in-memory Maze and a packed byte record, and judges
// whether it can be drawn and played. Reading text fills the cells and marks each '#'; wall pieces
// are picked afterwards from the neighbouring marks. Findings are appended to the caller's list,
// and the functions that return a bool compare its size before and after to tell success. Parsing
// judges syntax and wall shapes, while the den, joins, tunnels and reachability are left to
// CheckMaze, which works equally on a maze unpacked from a record. One table of wall pieces serves
// lookups from code to joins and back.
constexpr int kLeftCol = 0;
constexpr int kRightCol = kCols - 1;
constexpr int kDoorCol = 11;

// The table below holds each non-empty combination of the four join bits exactly once, so a lookup
// by joins misses only for mask 0, and a lookup by code gives 0 only for something that is no wall
// piece. Both lookups depend on that one-to-one match.
struct Piece {
  uint8_t code;
  uint8_t joins;
  bool flipped;  // drawn from its picture turned top to bottom (mirror mode 1 or 3)
};

// The fifteen wall pieces, the edges each joins, and whether its picture is flipped.
constexpr std::array<Piece, 15> kPieces = {{
    {CELL_WALL_DOWN_RIGHT, kJoinRight | kJoinDown, false},
    {CELL_WALL_UP_RIGHT, kJoinUp | kJoinRight, true},
    {CELL_WALL_DOWN_LEFT, kJoinLeft | kJoinDown, false},
    {CELL_WALL_HORIZ, kJoinLeft | kJoinRight, false},
    {CELL_WALL_VERT, kJoinUp | kJoinDown, false},
    {CELL_WALL_UP_LEFT, kJoinUp | kJoinLeft, true},
    {CELL_WALL_TEE_RIGHT, kJoinUp | kJoinDown | kJoinRight, false},
    {CELL_WALL_TEE_LEFT, kJoinUp | kJoinDown | kJoinLeft, false},
    {CELL_WALL_TEE_DOWN, kJoinLeft | kJoinRight | kJoinDown, false},
    {CELL_WALL_TEE_UP, kJoinLeft | kJoinRight | kJoinUp, true},
    {CELL_WALL_CROSS, kJoinUp | kJoinLeft | kJoinRight | kJoinDown, false},
    {CELL_WALL_STUB_RIGHT, kJoinRight, false},
    {CELL_WALL_STUB_LEFT, kJoinLeft, false},
    {CELL_WALL_STUB_DOWN, kJoinDown, true},
    {CELL_WALL_STUB_UP, kJoinUp, false},
}};

// A monster waiting in the den bobs three pixel rows into the cells above its side places and
// below the den, and the background behind it is restored from the cells' pictures unflipped,
// as for every passage. A wall piece there must not be flipped top to bottom, or the restore
// leaves the wrong rows of it on screen.
struct BobCell {
  int row;
  int col;
};
constexpr std::array<BobCell, 5> kBobCells = {{
    {kDenRow - 1, 10},
    {kDenRow - 1, 12},
    {kDenRow + 1, 10},
    {kDenRow + 1, 11},
    {kDenRow + 1, 12},
}};

// Gives false for a code outside the table, including the 0 that PieceFor returns for an empty
// mask, so the two calls can be nested without a test between them.
bool IsFlipped(uint8_t code) {
  return std::any_of(kPieces.begin(), kPieces.end(),
                     [code](const Piece& p) { return p.code == code && p.flipped; });
}

// The four neighbours in the order of the join bits: up, left, right, down.
struct Step {
  int dr;
  int dc;
  uint8_t join;
  // The bit the neighbour must carry for the link to be mutual: the step to the right has join
  // kJoinRight and back kJoinLeft.
  uint8_t back;
  const char* name;
};
constexpr std::array<Step, 4> kSteps = {{
    {-1, 0, kJoinUp, kJoinDown, "above"},
    {0, -1, kJoinLeft, kJoinRight, "to the left"},
    {0, 1, kJoinRight, kJoinLeft, "to the right"},
    {1, 0, kJoinDown, kJoinUp, "below"},
}};

// Source characters. '#' is any wall piece; the packer chooses which.
constexpr char kWallChar = '#';
// The order of the table matters when a maze is written out: the search by code takes the first
// match, so an empty cell becomes a space and '_' is accepted on input only.
struct CharCode {
  char ch;
  uint8_t code;
};
constexpr std::array<CharCode, 8> kChars = {{
    {'.', CELL_DOT},
    {'o', CELL_PILL},
    {' ', CELL_EMPTY},
    {'_', CELL_EMPTY},
    {'=', CELL_BLOCK},
    {'<', CELL_TUNNEL},
    {'>', CELL_TUNNEL},
    {kWallChar, CELL_WALL_CROSS},
}};

bool OnRing(int row, int col) {
  return row == 0 || row == kRows - 1 || col == kLeftCol || col == kRightCol;
}

bool IsKnownCode(uint8_t code) {
  return IsPassage(code) || IsWallPiece(code) || code == CELL_TUNNEL || code == CELL_BLOCK;
}

// Strips spaces and tabs only; a carriage return is already gone by then, because SplitLines drops
// it. A blank string gives an empty one.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

bool IsSkippable(const std::string& line) {
  const std::string t = Trim(line);
  return t.empty() || t[0] == ';';
}

// Keeps blank lines and inner spaces, since a line's index becomes its reported number and a space
// in a grid row is a cell. A final newline adds no extra line: "a\n" gives one line, "a\n\n" gives
// two.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The letters of UTF-8 text: each byte that is not part of a character counts as one.
size_t Letters(std::string_view text) {
  size_t letters = 0;
  for (size_t i = 0; i < text.size(); ++letters) cp866::DecodeUtf8(text, i);
  return letters;
}

// The index of the line that holds byte `at` of `text`.
size_t LineOfByte(const std::string& text, size_t at) {
  return static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// A problem of the source line with index `line` (the first line has index 0).
Problem LineProblem(size_t line, const std::string& message) {
  // Turns the index into a number counted from 1. An index equal to the number of lines is allowed
  // and names the line just past the end, which is how a source that stops too early is reported.
  return {-1, -1, message, Rule::kOther, static_cast<int>(line + 1)};
}

// Reads one grid row into the maze; '#' cells are marked in `walls`.
void ParseGridRow(const std::string& line, int row, Maze* maze, std::array<bool, kCells>* walls,
                  std::vector<Problem>* problems) {
  if (line.size() != static_cast<size_t>(kCols)) {
    problems->push_back(
        {row, -1, "the row has " + std::to_string(line.size()) + " characters, a maze row has 23"});
  }
  // The characters that are there are read all the same, so that their problems are told too.
  const int length = std::min(static_cast<int>(line.size()), kCols);
  for (int col = 0; col < length; ++col) {
    const char ch = line[col];
    const auto it = std::find_if(kChars.begin(), kChars.end(),
                                 [ch](const CharCode& cc) { return cc.ch == ch; });
    if (it == kChars.end()) {
      problems->push_back({row, col, std::string("unknown character '") + ch + "'"});
      // The cell keeps the value it had in the fresh maze and is not marked as a wall, so it takes
      // no part in the choice of its neighbours' pieces.
      continue;
    }
    // A misplaced mouth is reported but still stored below, so the maze keeps what the source
    // says.
    if ((ch == '<' && col != kLeftCol) || (ch == '>' && col != kRightCol)) {
      problems->push_back(
          {row, col,
           std::string("tunnel mouth '") + ch + "' belongs in column " + (ch == '<' ? "0" : "22")});
    }
    // For '#' this stores the cross only as a placeholder; ChoosePieces overwrites it once the
    // whole grid is known. A wall cell without any join keeps the cross, and a problem is reported
    // for it.
    maze->cells[Index(row, col)] = it->code;
    (*walls)[Index(row, col)] = ch == kWallChar;
  }
}

// Accepts the word and two integers with nothing after them: "tunnel 3 5" gives 3 and 5, while
// "tunnel 3 5 ; note" is refused because the leftover text can still be read. The range of the
// rows is left to the caller, and the outputs may be changed even on false.
bool ParseTunnel(const std::string& line, int* left, int* right) {
  std::istringstream in(Trim(line));
  std::string word, rest;
  if (!(in >> word >> *left >> *right) || word != "tunnel") return false;
  return !(in >> rest);
}

// The joins of the wall at (row, col): its neighbours that are walls too.
uint8_t NeighbourJoins(const std::array<bool, kCells>& walls, int row, int col) {
  uint8_t mask = 0;
  for (const Step& s : kSteps) {
    const int r = row + s.dr, c = col + s.dc;
    // Inside must be asked first, since cells on the ring have neighbours outside the array. Such
    // neighbours count as no wall, so a piece chosen here never joins the edge of the grid.
    if (Inside(r, c) && walls[Index(r, c)]) mask |= s.join;
  }
  return mask;
}

// The wall links that are left out: above a den side place, a wall that comes down and turns
// would need a flipped corner, so it ends above the cell instead and the cell keeps its side.
std::array<uint8_t, kCells> CutJoins(const std::array<bool, kCells>& walls) {
  std::array<uint8_t, kCells> cut{};
  for (const BobCell& b : kBobCells) {
    // Only the row above the den needs cutting. The flipped pieces are those that join up without
    // down, apart from the lone stub down, and below the den an upward link would need a wall
    // inside the den itself, which must be block cells.
    if (!walls[Index(b.row, b.col)] || b.row != kDenRow - 1) continue;
    const uint8_t mask = NeighbourJoins(walls, b.row, b.col);
    // With walls above and to the right the mask picks the flipped corner, so the upward link is
    // cut and the cell becomes a plain stub to the right. A tee joining left, right and up
    // likewise becomes a horizontal piece. A mask without a flipped piece is left alone.
    if (mask == kJoinUp || !IsFlipped(PieceFor(mask))) continue;
    // Both ends of the link have to go. If only one were cut, the other cell would still join a
    // wall that does not join it back, and CheckJoins would report it.
    cut[Index(b.row, b.col)] |= kJoinUp;
    cut[Index(b.row - 1, b.col)] |= kJoinDown;
  }
  return cut;
}

// Chooses every wall piece from which of its four neighbours are walls too.
void ChoosePieces(const std::array<bool, kCells>& walls, Maze* maze,
                  std::vector<Problem>* problems) {
  auto wall = [&](int r, int c) { return Inside(r, c) && walls[Index(r, c)]; };
  const std::array<uint8_t, kCells> cut = CutJoins(walls);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      if (!wall(row, col)) continue;
      // The block is reported at its upper left cell, so a solid 3x3 area yields four problems,
      // one for each 2x2 square in it. A piece is still chosen for the cell afterwards.
      if (wall(row, col + 1) && wall(row + 1, col) && wall(row + 1, col + 1)) {
        problems->push_back({row, col,
                             "a solid 2x2 block of walls cannot be drawn (walls are lines one cell "
                             "wide); draw its outline and fill the inside with '='"});
        problems->back().fault = Fault::kWallBlock;
      }
      // The cut bits are removed after the neighbours are read, so `walls` stays as drawn and the
      // result does not depend on the order in which cells are visited.
      const auto mask =
          static_cast<uint8_t>(NeighbourJoins(walls, row, col) & ~cut[Index(row, col)]);
      const uint8_t piece = PieceFor(mask);
      if (piece == 0) {
        problems->push_back({row, col, "a wall cell with no wall beside it cannot be drawn"});
        problems->back().fault = Fault::kLoneWall;
        continue;
      }
      maze->cells[Index(row, col)] = piece;
    }
  }
}

void AddCellProblem(std::vector<Problem>* problems, int row, int col, const std::string& message,
                    Fault fault) {
  problems->push_back({row, col, message});
  problems->back().fault = fault;
}

// The tests form one chain, so a cell gets at most one problem and the order decides which. A
// mouth in the top row at column 5 is told it is outside its columns; one in the corner passes
// that test and the ring test and is caught by the last.
void CheckCodes(const Maze& maze, std::vector<Problem>* problems) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const uint8_t code = maze.cells[Index(row, col)];
      if (!IsKnownCode(code)) {
        AddCellProblem(problems, row, col,
                       "unknown cell code " + std::to_string(code) +
                           " (a maze holds 0, 3, wall pieces 1 and 4-17, 252, 254, 255)",
                       Fault::kUnknownCode);
      } else if (code == CELL_TUNNEL && col != kLeftCol && col != kRightCol) {
        AddCellProblem(problems, row, col, "tunnel mouth outside columns 0 and 22",
                       Fault::kTunnelInside);
      } else if (OnRing(row, col) && !IsWallPiece(code) && code != CELL_TUNNEL) {
        AddCellProblem(problems, row, col,
                       "the outer ring must be wall (or a tunnel mouth in columns 0 and 22)",
                       Fault::kRingHole);
      } else if (code == CELL_TUNNEL && (row == 0 || row == kRows - 1)) {
        AddCellProblem(problems, row, col, "a tunnel mouth cannot lie in the top or bottom row",
                       Fault::kTunnelCorner);
      }
    }
  }
}

void CheckFixedPlaces(const Maze& maze, std::vector<Problem>* problems) {
  for (int col = 10; col <= 12; ++col) {
    if (maze.cells[Index(kDenRow, col)] != CELL_BLOCK) {
      AddCellProblem(problems, kDenRow, col, "the den must be a block cell (255, '=')",
                     Fault::kDen);
    }
  }
  if (maze.cells[Index(kDenDoorRow, kDoorCol)] != CELL_BLOCK) {
    AddCellProblem(problems, kDenDoorRow, kDoorCol, "the den door must be a block cell (255, '=')",
                   Fault::kDoor);
  }
  if (!IsPassage(maze.cells[Index(kDenDoorRow - 1, kDoorCol)])) {
    AddCellProblem(problems, kDenDoorRow - 1, kDoorCol,
                   "the cell above the den door must be open, or no monster can leave the den",
                   Fault::kDenExit);
  }
  const uint8_t start = maze.cells[kStartCell];
  // Narrower than IsPassage on purpose of the rule in the message: a pill is a passage elsewhere
  // but is refused at the start.
  if (start != CELL_DOT && start != CELL_EMPTY) {
    AddCellProblem(problems, kStartRow, kStartCol,
                   "the hero's start must be a passage (dot or empty)", Fault::kStart);
  }
}

// Every wall piece must join exactly the neighbours that join it back.
void CheckJoins(const Maze& maze, std::vector<Problem>* problems) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const uint8_t code = maze.cells[Index(row, col)];
      const uint8_t joins = WallJoins(code);
      for (const Step& s : kSteps) {
        const int r = row + s.dr, c = col + s.dc;
        const uint8_t other = Inside(r, c) ? WallJoins(maze.cells[Index(r, c)]) : 0;
        // Only the side that reaches out is reported. If a neighbour reaches in and this cell does
        // not answer, the problem appears when the loop comes to that neighbour, so each one-sided
        // link is told once. Two adjacent walls that both leave the link out pass, which is what
        // lets the links removed by CutJoins stand.
        if ((joins & s.join) == 0 || (other & s.back) != 0) continue;
        const std::string what =
            !Inside(r, c) ? "the edge of the grid " + std::string(s.name)
            : IsWallPiece(maze.cells[Index(r, c)])
                ? std::string("the wall ") + s.name + ", which does not join it back"
                : std::string("the cell ") + s.name + ", which is no wall";
        AddCellProblem(problems, row, col, "wall piece " + std::to_string(code) + " joins " + what,
                       Fault::kWallJoin);
      }
    }
  }
}

void CheckBobCells(const Maze& maze, std::vector<Problem>* problems) {
  for (const BobCell& b : kBobCells) {
    const uint8_t code = maze.cells[Index(b.row, b.col)];
    // CutJoins already avoids the flipped corners and the upward tee above the den, but a lone
    // stub down stays flipped and is caught here, as are flipped pieces in a maze that came from a
    // record.
    if (!IsFlipped(code)) continue;
    AddCellProblem(problems, b.row, b.col,
                   "wall piece " + std::to_string(code) +
                       " is drawn flipped top to bottom, but a monster bobbing in the den reaches "
                       "into this cell and the game restores it unflipped: use a piece drawn "
                       "unmirrored (the packer ends a wall that turns here above the cell)",
                   Fault::kBobCell);
  }
}

struct Mouth {
  int row;
  int col;
};

// Looks only at the two outer columns; a tunnel code elsewhere is the business of CheckCodes.
std::vector<Mouth> Mouths(const Maze& maze) {
  std::vector<Mouth> mouths;
  for (int row = 0; row < kRows; ++row) {
    for (int col : {kLeftCol, kRightCol}) {
      if (maze.cells[Index(row, col)] == CELL_TUNNEL) mouths.push_back({row, col});
    }
  }
  return mouths;
}

bool ValidPortValue(int16_t value) {
  return IsMouthPort(value);
}

// Checks both directions: first that each used pair names real mouths, then that each mouth is
// named by a pair. The ports lie as left, right, left, right, so pair p and side s are at 2 * p +
// s. A port is the row times 11, so row 8 is stored as 88.
void CheckTunnels(const Maze& maze, std::vector<Problem>* problems) {
  for (int pair = 0; pair < 3; ++pair) {
    const int16_t left = maze.ports[2 * pair], right = maze.ports[2 * pair + 1];
    // Two zeros mean the pair is unused. A single zero is not skipped: it goes on to the value
    // test below.
    if (left == 0 && right == 0) continue;
    const std::string name = "tunnel pair " + std::to_string(pair + 1);
    const int16_t ends[2] = {left, right};
    for (int side = 0; side < 2; ++side) {
      const int16_t v = ends[side];
      const int col = side == 0 ? kLeftCol : kRightCol;
      if (!ValidPortValue(v)) {
        problems->push_back(
            {-1, -1,
             name + ": value " + std::to_string(v) + " is not row x 11 of a row from 1 to 15"});
        problems->back().fault = Fault::kBadPair;
      } else if (maze.cells[Index(RowOfPort(v), col)] != CELL_TUNNEL) {
        problems->push_back(
            {RowOfPort(v), col, name + " leads here, but the cell is no tunnel mouth"});
        problems->back().fault = Fault::kPairNoMouth;
      }
      // Looks only at earlier pairs, so a clash is reported once, on the later pair. Values are
      // compared on the same side only; a left and a right mouth may share a row.
      for (int other = 0; other < pair; ++other) {
        if (maze.ports[2 * other + side] == v) {
          problems->push_back({-1, -1,
                               name + " uses the same " + (side == 0 ? "left" : "right") +
                                   " mouth as pair " + std::to_string(other + 1)});
          problems->back().fault = Fault::kBadPair;
        }
      }
    }
  }
  for (const Mouth& m : Mouths(maze)) {
    const int side = m.col == kLeftCol ? 0 : 1;
    bool paired = false;
    for (int pair = 0; pair < 3; ++pair) {
      paired = paired || maze.ports[2 * pair + side] == PortOfRow(m.row);
    }
    if (!paired) {
      AddCellProblem(problems, m.row, m.col, "tunnel mouth without a tunnel pair", Fault::kNoPair);
    }
    const int inner = m.col == kLeftCol ? 1 : kRightCol - 1;
    if (!IsPassage(maze.cells[Index(m.row, inner)])) {
      AddCellProblem(problems, m.row, m.col, "a tunnel mouth needs an open passage beside it",
                     Fault::kNoPassage);
    }
  }
}

// Cells the hero can reach from his start, walking and through the tunnels.
std::array<bool, kCells> Reachable(const Maze& maze) {
  // A breadth-first walk from the start cell, which is taken as reached whatever it holds. Cells
  // are marked when queued, not when taken out, so none is queued twice and tunnels that lead in a
  // circle cannot keep the loop running.
  std::array<bool, kCells> seen{};
  std::deque<int> todo{kStartCell};
  seen[kStartCell] = true;
  auto visit = [&](int r, int c) {
    if (!Inside(r, c) || seen[Index(r, c)]) return;
    const uint8_t code = maze.cells[Index(r, c)];
    if (!IsPassage(code) && code != CELL_TUNNEL) return;
    seen[Index(r, c)] = true;
    todo.push_back(Index(r, c));
  };
  while (!todo.empty()) {
    const int cell = todo.front();
    todo.pop_front();
    const int row = cell / kCols, col = cell % kCols;
    for (const Step& s : kSteps) visit(row + s.dr, col + s.dc);
    if (maze.cells[cell] != CELL_TUNNEL) continue;
    const int side = col == kLeftCol ? 0 : 1;
    // A mouth also leads to the far end of its pair. With ports 88 and 55, the left mouth in row 8
    // goes to row 5 of column 22, and that mouth leads back. The far value is tested first because
    // CheckMaze runs this even when CheckTunnels has found bad ports.
    for (int pair = 0; pair < 3; ++pair) {
      if (maze.ports[2 * pair + side] == PortOfRow(row) &&
          ValidPortValue(maze.ports[2 * pair + 1 - side])) {
        visit(RowOfPort(maze.ports[2 * pair + 1 - side]), side == 0 ? kRightCol : kLeftCol);
      }
    }
  }
  return seen;
}

void CheckReach(const Maze& maze, std::vector<Problem>* problems) {
  const auto seen = Reachable(maze);
  int dots = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    const uint8_t code = maze.cells[cell];
    dots += code == CELL_DOT;
    // Blocks are not passages, so the den and areas filled with '=' are not reported. The dots are
    // counted before this test, so unreachable ones count too and the message about a maze without
    // dots means there are none at all.
    if (!IsPassage(code) || seen[cell]) continue;
    const char* what = code == CELL_DOT ? "dot" : code == CELL_PILL ? "pill" : "empty passage";
    AddCellProblem(
        problems, cell / kCols, cell % kCols,
        std::string(what) + " the hero cannot reach from his start (fill closed areas with '=')",
        Fault::kUnreachable);
  }
  if (dots == 0) {
    problems->push_back({-1, -1, "the maze has no dot, so it could never be cleared"});
    problems->back().fault = Fault::kNoDots;
  }
}

}  // namespace

// Places are given as grid rows and columns counted from 0: "maze 3 (Den), row 4, column 7: ..."
// when the title is Den. A source line is named only for a problem that has no row, and a maze
// number of 0 leaves the maze out.
std::string Describe(const std::string& file, int maze, const std::string& title,
                     const Problem& problem) {
  std::string out = file.empty() ? "" : file + ": ";
  if (maze > 0) {
    out += "maze " + std::to_string(maze);
    if (!title.empty()) out += " (" + title + ")";
    out += problem.row >= 0 ? ", " : ": ";
  }
  if (problem.row >= 0) {
    out += "row " + std::to_string(problem.row);
    if (problem.col >= 0) out += ", column " + std::to_string(problem.col);
    out += ": ";
  } else if (problem.line > 0) {
    out += "line " + std::to_string(problem.line) + ": ";
  }
  return out + problem.message;
}

std::string DescribeInSource(const std::string& file, int maze, const std::string& title,
                             const Problem& problem, const SourceLines& lines) {
  int line = problem.line;
  // The line recorded for the grid row takes precedence over the problem's own line, since
  // problems found in the grid carry only a row. When the result is 0 or less, no position is
  // written.
  if (problem.row >= 0 && problem.row < kRows) line = lines.rows[problem.row];
  std::string out = file;
  if (line > 0) {
    out += ':';
    out += std::to_string(line);
    if (problem.row >= 0 && problem.col >= 0) {
      out += ':';
      out += std::to_string(problem.col + 1);
    }
  }
  if (!out.empty()) out += ": ";
  if (maze > 0) {
    out += "maze " + std::to_string(maze);
    if (!title.empty()) out += " (" + title + ")";
    out += ": ";
  }
  // A problem of a whole row names it, since the line alone does not say which row it is.
  if (problem.row >= 0 && problem.col < 0) out += "row " + std::to_string(problem.row) + ": ";
  return out + problem.message;
}

// The 0 for anything but a wall piece is relied upon: IsWallPiece tests for it, and CheckJoins
// reads it as a cell that joins nothing.
uint8_t WallJoins(uint8_t code) {
  for (const Piece& p : kPieces) {
    if (p.code == code) return p.joins;
  }
  return 0;
}

bool IsWallPiece(uint8_t code) {
  return WallJoins(code) != 0;
}

uint8_t PieceFor(uint8_t mask) {
  for (const Piece& p : kPieces) {
    if (p.joins == mask) return p.code;
  }
  return 0;
}

// Makes a title fit for one source line: control characters become spaces, outer spaces go, and
// the length is limited in letters, not bytes. Trailing spaces are removed last because the cut
// may leave one at the end.
std::string CleanTitle(std::string_view title) {
  std::string clean(title);
  for (char& c : clean) {
    // The cast matters where char is signed: the bytes of a non-ASCII letter would be negative
    // there, compare below 0x20 and be blanked.
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  // In a title of nothing but spaces the search gives npos, and the min turns that into the full
  // length, so the whole string is erased.
  clean.erase(0, std::min(clean.find_first_not_of(' '), clean.size()));
  size_t end = 0;
  for (size_t letters = 0; end < clean.size() && letters < kMaxTitleLetters; ++letters) {
    cp866::DecodeUtf8(std::string_view(clean), end);
  }
  // `end` has moved by whole decoded characters, so the cut never splits a letter.
  clean.resize(end);
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

// Capitals and small letters both become small Latin ones, and the hard and soft signs vanish:
// "Щука" gives "shchuka". Other text passes through unchanged.
std::string LatinLetters(std::string_view title) {
  // а б в г д е ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я, in the order of the code
  // points.
  static constexpr std::array<const char*, 32> kLatin = {
      "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "y",    "k", "l", "m", "n", "o",  "p",
      "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "",  "y", "",  "e", "yu", "ya"};
  std::string latin;
  for (size_t i = 0; i < title.size();) {
    const size_t at = i;
    const char32_t c = cp866::DecodeUtf8(title, i);
    if (c >= U'А' && c <= U'Я') {
      latin += kLatin[c - U'А'];
    } else if (c >= U'а' && c <= U'я') {
      // The table is indexed by the distance from the first letter of the range. Ё and ё lie
      // outside both ranges in Unicode and so need the branch below.
      latin += kLatin[c - U'а'];
    } else if (c == U'Ё' || c == U'ё') {
      latin += "e";
    } else {
      // Copies the original bytes, not the decoded value, so characters outside the table come out
      // exactly as they went in.
      latin.append(title.substr(at, i - at));
    }
  }
  return latin;
}

bool ParseSource(const std::string& text, Maze* maze, std::vector<Problem>* problems) {
  SourceLines lines;
  return ParseSource(text, maze, problems, &lines);
}

bool ParseSource(const std::string& text, Maze* maze, std::vector<Problem>* problems,
                 SourceLines* where) {
  // The list may already hold problems from earlier work, so success means that none was added
  // here. The maze and the line table, in contrast, are reset, and after an early return they are
  // only partly filled.
  const size_t before = problems->size();
  *maze = Maze{};
  *where = SourceLines{};
  if (text.size() > kMaxSourceBytes) {
    problems->push_back(LineProblem(LineOfByte(text, kMaxSourceBytes),
                                    "the source goes on past " + std::to_string(kMaxSourceBytes) +
                                        " bytes in this line; a maze source is shorter"));
    return false;
  }
  const std::vector<std::string> lines = SplitLines(text);
  size_t i = 0;
  while (i < lines.size() && IsSkippable(lines[i])) ++i;
  const std::string kTitle = "title:";
  // With start position 0, rfind matches only at the very beginning of the line, so an indented
  // title line is refused.
  if (i >= lines.size() || lines[i].rfind(kTitle, 0) != 0) {
    problems->push_back(LineProblem(i, "a maze source starts with a line 'title: NAME'"));
    return false;
  }
  const std::string title = Trim(lines[i].substr(kTitle.size()));
  // Tested before CleanTitle, which would otherwise shorten a long title silently.
  if (Letters(title) > kMaxTitleLetters) {
    problems->push_back(LineProblem(i, "the title has " + std::to_string(Letters(title)) +
                                           " letters; a title holds at most " +
                                           std::to_string(kMaxTitleLetters)));
    return false;
  }
  maze->title = CleanTitle(title);
  where->title = static_cast<int>(i + 1);
  ++i;
  std::array<bool, kCells> walls{};
  // The rows must follow the title directly. No line is skipped here, so a blank line or a ';'
  // comment inside the grid is read as a row and reported for its length or characters.
  for (int row = 0; row < kRows; ++row, ++i) {
    if (i >= lines.size()) {
      problems->push_back(LineProblem(i, "the maze ends after " + std::to_string(row) +
                                             (row == 1 ? " row" : " rows") +
                                             "; it needs 17 rows of 23 characters"));
      return false;
    }
    where->rows[row] = static_cast<int>(i + 1);
    ParseGridRow(lines[i], row, maze, &walls, problems);
  }
  int pairs = 0;
  for (; i < lines.size(); ++i) {
    if (IsSkippable(lines[i])) continue;
    int left = 0, right = 0;
    if (!ParseTunnel(lines[i], &left, &right)) {
      problems->push_back(LineProblem(i, "expected 'tunnel LEFT-ROW RIGHT-ROW'"));
    } else if (pairs == 3) {
      problems->push_back(LineProblem(i, "a maze has at most three tunnel pairs"));
    } else if (left < 1 || left >= kRows - 1 || right < 1 || right >= kRows - 1) {
      // Rows 0 and 16 are excluded because a mouth may not lie in the top or bottom row. Whether
      // the cells named really are mouths is tested only in CheckTunnels.
      problems->push_back(LineProblem(i, "tunnel rows lie between 1 and 15"));
    } else {
      maze->ports[2 * pairs] = PortOfRow(left);
      maze->ports[2 * pairs + 1] = PortOfRow(right);
      ++pairs;
    }
  }
  // Has to wait until every row is read, since a piece depends on the row below it as well. It
  // runs even when rows had problems, so wall problems are told in the same pass.
  ChoosePieces(walls, maze, problems);
  return problems->size() == before;
}

// The inverse of ParseSource except for the wall pieces: each becomes '#', and reading the text
// again picks pieces from the neighbours, so adjacent walls that were left unjoined may come back
// joined. The text is set even when false is returned.
bool FormatSource(const Maze& maze, std::string* text, std::vector<Problem>* problems) {
  const size_t before = problems->size();
  std::string out = "title: " + CleanTitle(maze.title) + "\n";
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const uint8_t code = maze.cells[Index(row, col)];
      // The '?' stays for a code without a character. It keeps the row at full width, and
      // ParseSource refuses it, so such text cannot be read back unnoticed.
      char ch = '?';
      if (IsWallPiece(code)) {
        ch = kWallChar;
      } else if (code == CELL_TUNNEL) {
        ch = col == kLeftCol ? '<' : '>';
      } else if (code == CELL_DOT || code == CELL_PILL || code == CELL_EMPTY ||
                 code == CELL_BLOCK) {
        ch = std::find_if(kChars.begin(), kChars.end(), [code](const CharCode& cc) {
               return cc.code == code;
             })->ch;
      } else {
        problems->push_back(
            {row, col, "cell code " + std::to_string(code) + " has no source character"});
      }
      out += ch;
    }
    out += '\n';
  }
  for (int pair = 0; pair < 3; ++pair) {
    const int16_t left = maze.ports[2 * pair], right = maze.ports[2 * pair + 1];
    // Unused pairs leave no line, so a later pair moves up when the text is read again: a maze
    // using only its second pair comes back using its first.
    if (left == 0 && right == 0) continue;
    if (!ValidPortValue(left) || !ValidPortValue(right)) {
      problems->push_back({-1, -1,
                           "tunnel pair " + std::to_string(pair + 1) +
                               " holds a value that is not row x 11 of a row from 1 to 15"});
    }
    out +=
        "tunnel " + std::to_string(RowOfPort(left)) + " " + std::to_string(RowOfPort(right)) + "\n";
  }
  *text = out;
  return problems->size() == before;
}

// The cells come first, 391 bytes, then six ports of two bytes each, low byte first, which makes
// 403. Port 88 is stored as 0x58, 0x00. The title has no place in the record.
Record PackRecord(const Maze& maze) {
  Record record{};
  std::copy(maze.cells.begin(), maze.cells.end(), record.begin());
  for (int k = 0; k < kPortCount; ++k) {
    const auto v = static_cast<uint16_t>(maze.ports[k]);
    record[kCells + 2 * k] = static_cast<uint8_t>(v & 0xFF);
    record[kCells + 2 * k + 1] = static_cast<uint8_t>(v >> 8);
  }
  return record;
}

Maze UnpackRecord(const Record& record) {
  Maze maze;
  std::copy(record.begin(), record.begin() + kCells, maze.cells.begin());
  for (int k = 0; k < kPortCount; ++k) {
    // The shift binds tighter than the or, so the high byte is moved before the two are joined.
    // The cast back to int16_t restores negative values too, leaving bad ports for CheckTunnels to
    // report. The title is not filled in.
    maze.ports[k] = static_cast<int16_t>(record[kCells + 2 * k] | record[kCells + 2 * k + 1] << 8);
  }
  return maze;
}

void ChooseWallPieces(const std::array<bool, kCells>& walls, Maze* maze,
                      std::vector<Problem>* problems) {
  const size_t before = problems->size();
  ChoosePieces(walls, maze, problems);
  // Starts at the old size so that problems the caller already had keep their own rule.
  for (size_t i = before; i < problems->size(); ++i) (*problems)[i].rule = Rule::kWallShape;
}

// Each check runs whatever the earlier ones found, so one call tells all problems, grouped in the
// order of the calls below. A check therefore cannot assume that codes, ports or mouths have
// passed before it.
std::vector<Problem> CheckMaze(const Maze& maze) {
  std::vector<Problem> problems;
  // Each check's problems carry the family of its rule.
  const auto run = [&](Rule rule, void (*check)(const Maze&, std::vector<Problem>*)) {
    const size_t before = problems.size();
    check(maze, &problems);
    for (size_t i = before; i < problems.size(); ++i) problems[i].rule = rule;
  };
  run(Rule::kCode, CheckCodes);
  run(Rule::kFixedPlace, CheckFixedPlaces);
  run(Rule::kWallJoin, CheckJoins);
  run(Rule::kFixedPlace, CheckBobCells);
  run(Rule::kTunnel, CheckTunnels);
  run(Rule::kReach, CheckReach);
  return problems;
}

}  // namespace vorbalix::mazesrc
