// The readable maze sources and the 403-byte records of levels.dat: parsing, wall pieces, checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/maze.h"

namespace vorbalix::mazesrc {

constexpr int kRecordBytes = kLevelRecordBytes;
constexpr int kPortCount = 6;  // three pairs (left, right)

struct Maze {
  std::string title;
  std::array<uint8_t, kCells> cells{};
  std::array<int16_t, kPortCount> ports{};  // row x 11 of each mouth; a pair of zeros is unused
  friend bool operator==(const Maze&, const Maze&) = default;
};

using Record = std::array<uint8_t, kRecordBytes>;

// What a source may hold: a maze source is some 450 bytes, so these leave room for comments
// and keep a damaged or hostile file from filling the memory (and every undo step) with it.
constexpr size_t kMaxSourceBytes = 64 * 1024;
constexpr size_t kMaxTitleLetters = 64;

// A title as a source holds it: every control character (a newline, a CR, a tab) a space, no
// spaces at either end, at most kMaxTitleLetters letters. Cleaning a clean title changes nothing.
std::string CleanTitle(std::string_view title);

// The title with its Cyrillic letters in Latin ones, lower case ("Первые шаги": "pervye shagi"),
// for the names of the files it is kept in; every other character as it is.
std::string LatinLetters(std::string_view title);

// The family of rules a problem breaks, so that a program can name it in its own words.
enum class Rule : uint8_t {
  kOther,
  kCode,        // a cell code the maze cannot hold there (unknown, the outer ring, tunnel places)
  kFixedPlace,  // the den, its door, the way out of the den, the hero's start
  kWallJoin,    // a wall piece that joins a neighbour which does not join it back
  kWallShape,   // walls no piece can draw: a lone wall cell, a solid 2x2 block (sources only)
  kTunnel,      // tunnel pairs and their mouths
  kReach,       // what the hero cannot reach, a maze without dots
};

// The one rule a problem breaks, within its family.
enum class Fault : uint8_t {
  kOther,
  kUnknownCode,   // a code no maze holds
  kTunnelInside,  // a tunnel mouth away from columns 0 and 22
  kRingHole,      // the outer ring open where no tunnel mouth is
  kTunnelCorner,  // a tunnel mouth in the top or bottom row
  kDen,           // a den cell that is no block
  kDoor,          // the den door that is no block
  kDenExit,       // the cell above the den door closed
  kStart,         // the hero's start no passage
  kWallJoin,      // a wall piece joining what does not join it back
  kBobCell,       // a flipped piece where a bobbing monster reaches
  kLoneWall,      // a wall cell with no wall beside it
  kWallBlock,     // a solid 2x2 block of walls
  kBadPair,       // a tunnel word that is no mouth's row, or a mouth two pairs share
  kPairNoMouth,   // a pair leading to a cell that is no tunnel mouth
  kNoPair,        // a tunnel mouth without a pair
  kNoPassage,     // a tunnel mouth with no passage beside it
  kUnreachable,   // a passage the hero cannot reach
  kNoDots,        // a maze without a dot
};

// Where a problem lies; row or col -1 when it is not about one cell.
struct Problem {
  int row = -1;
  int col = -1;
  std::string message;
  Rule rule = Rule::kOther;
  int line = 0;  // for a problem of a source line that is no maze row: its line (from 1), else 0
  Fault fault = Fault::kOther;
};

// Where the parts of a maze source are: line numbers of the file, from 1; 0 for a part missing.
struct SourceLines {
  int title = 0;
  std::array<int, kRows> rows{};  // the line of each maze row
};

// "FILE: maze N (TITLE), row R, column C: MESSAGE"; the parts that are unknown are left out.
std::string Describe(const std::string& file, int maze, const std::string& title,
                     const Problem& problem);
// A problem of a source as a person finds it in the file: "FILE:LINE:COLUMN: maze N (TITLE):
// MESSAGE", with the file's line number and the column counted from 1 (":COLUMN" only for a
// cell, FILE:LINE only for a problem of one line); the parts that are unknown are left out.
std::string DescribeInSource(const std::string& file, int maze, const std::string& title,
                             const Problem& problem, const SourceLines& lines);

// The edges a wall piece joins, as a mask of these bits; 0 for a cell that is no wall piece.
constexpr uint8_t kJoinUp = 1;
constexpr uint8_t kJoinLeft = 2;
constexpr uint8_t kJoinRight = 4;
constexpr uint8_t kJoinDown = 8;
uint8_t WallJoins(uint8_t code);
bool IsWallPiece(uint8_t code);
// The wall piece whose joins are `mask`; 0 when no piece has them (mask 0).
uint8_t PieceFor(uint8_t mask);

// Source text to maze. Wall pieces are chosen from the shape of the '#' cells; the title is
// cleaned. Returns false and adds to `problems` when the text is not a maze the game can show,
// is longer than kMaxSourceBytes or has a title of more than kMaxTitleLetters letters.
bool ParseSource(const std::string& text, Maze* maze, std::vector<Problem>* problems);
// The same, telling where each part of the maze is in the text. Every line is read however many
// problems there are, so that all of them are told at once; `lines->rows` is whole only when
// all 17 rows are there.
bool ParseSource(const std::string& text, Maze* maze, std::vector<Problem>* problems,
                 SourceLines* lines);
// Maze to source text, which ParseSource reads back to the same maze (with its title cleaned):
// false, with problems, when a cell holds a code without a character or a tunnel pair a row
// that no tunnel line can name.
bool FormatSource(const Maze& maze, std::string* text, std::vector<Problem>* problems);

// Chooses every wall piece of the maze from which of its four neighbours are walls too (`walls`),
// as the packer does; cells that no piece can draw keep their code and are named in `problems`.
void ChooseWallPieces(const std::array<bool, kCells>& walls, Maze* maze,
                      std::vector<Problem>* problems);

Record PackRecord(const Maze& maze);
Maze UnpackRecord(const Record& record);

// Every rule the game relies on, for one record.
std::vector<Problem> CheckMaze(const Maze& maze);

}  // namespace vorbalix::mazesrc
