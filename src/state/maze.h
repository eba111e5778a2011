// The maze grid Level, its cell codes and movement classes, the tunnel table Ports.
#pragma once

#include <array>
#include <cstdint>

namespace vorbalix {

constexpr int kRows = 17;
constexpr int kCols = 23;
constexpr int kCells = kRows * kCols;  // 391

// Cell codes.
constexpr uint8_t CELL_DOT = 0;
constexpr uint8_t CELL_WALL_DOWN_RIGHT = 1;
constexpr uint8_t CELL_EMPTY = 3;
constexpr uint8_t CELL_WALL_UP_RIGHT = 4;
constexpr uint8_t CELL_WALL_DOWN_LEFT = 5;
constexpr uint8_t CELL_WALL_HORIZ = 6;
constexpr uint8_t CELL_WALL_VERT = 7;
constexpr uint8_t CELL_WALL_UP_LEFT = 8;
constexpr uint8_t CELL_WALL_TEE_RIGHT = 9;
constexpr uint8_t CELL_WALL_TEE_LEFT = 10;
constexpr uint8_t CELL_WALL_TEE_DOWN = 11;
constexpr uint8_t CELL_WALL_TEE_UP = 12;
constexpr uint8_t CELL_WALL_CROSS = 13;
constexpr uint8_t CELL_WALL_STUB_RIGHT = 14;
constexpr uint8_t CELL_WALL_STUB_LEFT = 15;
constexpr uint8_t CELL_WALL_STUB_DOWN = 16;
constexpr uint8_t CELL_WALL_STUB_UP = 17;
constexpr uint8_t CELL_FRUIT_FIRST = 22;
constexpr uint8_t CELL_FRUIT_LAST = 51;
constexpr uint8_t CELL_BOMB = 52;
constexpr uint8_t CELL_BOMBS = 53;
constexpr uint8_t CELL_FREEZE = 54;
constexpr uint8_t CELL_LIFE = 55;
constexpr uint8_t CELL_HIDEWALLS = 56;
constexpr uint8_t CELL_EXIT = 57;
constexpr uint8_t CELL_DEATH = 58;
constexpr uint8_t CELL_RELEASE = 59;
constexpr uint8_t CELL_TUNNEL = 252;
constexpr uint8_t CELL_PILL = 254;
constexpr uint8_t CELL_BLOCK = 255;

// Movement classes.
constexpr uint8_t KNOT_FREE = 0;
constexpr uint8_t KNOT_ITEM = 1;
constexpr uint8_t KNOT_WALL = 2;
constexpr uint8_t KNOT_TUNNEL = 3;

// Fixed places of every maze.
constexpr int kDenRow = 7;      // columns 10-12
constexpr int kDenDoorRow = 6;  // column 11
constexpr int kStartRow = 9;    // column 11
constexpr int kStartCol = 11;
constexpr int kStartCell = kStartRow * kCols + kStartCol;  // 218

// A cell's place in Level, and whether a place is on the grid at all.
constexpr int Index(int row, int col) {
  return row * kCols + col;
}
constexpr bool Inside(int row, int col) {
  return row >= 0 && row < kRows && col >= 0 && col < kCols;
}
// What the hero walks on: a dot, an empty cell, a pill.
constexpr bool IsPassage(uint8_t code) {
  return code == CELL_DOT || code == CELL_EMPTY || code == CELL_PILL;
}

// The tunnel table keeps a mouth as its row x 11, the height of a cell, so that it compares with
// a hero's y - 12. A pair leads from a left mouth (column 0) to a right one (column 22).
constexpr int kTunnelPairs = 3;
constexpr int16_t kPortStep = 11;
constexpr int16_t PortOfRow(int row) {
  return static_cast<int16_t>(row * kPortStep);
}
constexpr int RowOfPort(int16_t port) {
  return port / kPortStep;
}
// Whether a tunnel word names a row where a mouth may be: not the top or bottom row of the ring.
constexpr bool IsMouthPort(int16_t port) {
  return port > 0 && port % kPortStep == 0 && RowOfPort(port) < kRows - 1;
}
struct TunnelPair {
  int16_t left;
  int16_t right;
};

// The cell under a point of the screen, for a pointer: false outside the grid's pixels.
constexpr bool CellAtPixel(int x, int y, int* row, int* col) {
  if (x < 10 || x >= 10 + kCols * 13 || y < 12 || y >= 12 + kRows * 11) return false;
  *row = (y - 12) / 11;
  *col = (x - 10) / 13;
  return true;
}

extern uint8_t Level[kCells];
extern int16_t Ports[2 * kTunnelPairs];  // TunnelPair (left, right) as rows x kPortStep
// A maze as levels.dat stores it: the grid, then the six tunnel words.
constexpr int kLevelRecordBytes = kCells + 2 * 6;
extern const std::array<uint8_t, kCells> kBuiltInMaze;

// The conversions and lookups below run many times a frame: they are inline here so that every
// build, with or without link-time optimisation, puts them in place.
inline int16_t GetColCoord(uint8_t col) {  // col x 13 + 10
  return static_cast<int16_t>(col * 13 + 10);
}
inline int16_t GetRowCoord(uint8_t row) {  // row x 11 + 12
  return static_cast<int16_t>(row * 11 + 12);
}

// The offset is taken in 16 bits like the position itself; the division truncates toward zero.
inline int16_t GetCol(int16_t x) {  // (x - 10) / 13
  return static_cast<int16_t>(static_cast<int16_t>(x - 10) / 13);
}
inline int16_t GetRow(int16_t y) {  // (y - 12) / 11
  return static_cast<int16_t>(static_cast<int16_t>(y - 12) / 11);
}

// Positions from a saved game may point anywhere: outside the grid reads as a block.
inline uint8_t GetObject(int16_t row, int16_t col) {
  if (!Inside(row, col)) return CELL_BLOCK;
  return Level[Index(row, col)];
}

inline uint8_t GetKnot(int16_t row, int16_t col) {
  if (!Inside(row, col)) return KNOT_WALL;
  const uint8_t code = Level[Index(row, col)];
  if (code == CELL_DOT || code == CELL_EMPTY) return KNOT_FREE;
  if (code == CELL_PILL) return KNOT_ITEM;
  if (code == CELL_TUNNEL) return KNOT_TUNNEL;
  if (code >= CELL_FRUIT_FIRST && code <= CELL_RELEASE) return KNOT_ITEM;
  return KNOT_WALL;
}

// May a monster enter?
inline uint8_t TestKnot(uint8_t row, uint8_t col) {
  const uint8_t knot = GetKnot(row, col);
  return knot == KNOT_FREE || knot == KNOT_ITEM ? 1 : 0;
}

// The sprite number and the mirror mode each cell code is drawn with.
struct CellSprite {
  uint8_t sprite;
  uint8_t mirror;
};
extern const std::array<CellSprite, 256> kCellSprites;

inline uint8_t GetIndex(uint8_t code, uint8_t* mirror) {
  *mirror = kCellSprites[code].mirror;
  return kCellSprites[code].sprite;
}

}  // namespace vorbalix
