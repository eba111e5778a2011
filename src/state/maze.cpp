// The maze grid Level with the built-in maze, the tunnel table, the cell conversions and classes.
#include "state/maze.h"

namespace vorbalix {

// The same cells give the constant table and the grid's contents at program start, so the grid
// is filled before any code runs.
// clang-format off
#define VORBALIX_BUILT_IN_MAZE \
  1,   6, 6, 6, 6, 6, 6, 6, 6, 6, 6,   6,  6, 6, 6, 6, 6, 6, 6, 6, 6,   6, 5, \
  7, 254, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 254, 7, \
  7,   0,14, 6, 6, 6, 6, 6, 6, 6, 6,   6,  6, 6, 6, 6, 6, 6, 6, 6,15,   0, 7, \
  7,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0,   0, 7, \
  7,   0,14, 6, 6, 6, 6, 6, 6, 6, 6,   6,  6, 6, 6, 6, 6, 6, 6, 6,15,   0, 7, \
  7,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0,   0, 7, \
  9,   6, 6, 6, 6, 6, 6, 0, 0, 1,15, 255, 14, 5, 0, 0, 6, 6, 6, 6, 6,   6,10, \
  7,   0, 0, 0, 0, 0, 0, 0, 0, 7,255,255,255, 7, 0, 0, 0, 0, 0, 0, 0,   0, 7, \
  9,   6, 6, 6, 6, 6, 6,15, 0, 4, 6,   6,  6, 8, 0,14, 6, 6, 6, 6, 6,   6,10, \
  7,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0,   0, 7, \
  7,   0,16, 0,16, 0,16, 0,16, 0,16,   0, 16, 0,16, 0,16, 0,16, 0,16,   0, 7, \
  7,   0, 7, 0, 7, 0, 7, 0, 7, 0, 7,   0,  7, 0, 7, 0, 7, 0, 7, 0, 7,   0, 7, \
  7,   0, 7, 0, 7, 0, 7, 0, 7, 0, 7,   0,  7, 0, 7, 0, 7, 0, 7, 0, 7,   0, 7, \
  7,   0, 7, 0, 7, 0, 7, 0, 7, 0, 7,   0,  7, 0, 7, 0, 7, 0, 7, 0, 7,   0, 7, \
  7,   0,17, 0,17, 0,17, 0,17, 0,17,   0, 17, 0,17, 0,17, 0,17, 0,17,   0, 7, \
  7, 254, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 254, 7, \
  4,   6, 6, 6, 6, 6, 6, 6, 6, 6, 6,   6,  6, 6, 6, 6, 6, 6, 6, 6, 6,   6, 8,
// clang-format on

constexpr std::array<uint8_t, kCells> kBuiltInMaze = {VORBALIX_BUILT_IN_MAZE};
uint8_t Level[kCells] = {VORBALIX_BUILT_IN_MAZE};
#undef VORBALIX_BUILT_IN_MAZE

int16_t Ports[2 * kTunnelPairs] = {};

// Codes without an entry of their own are drawn with the sprite of the same number.
constexpr std::array<CellSprite, 256> kCellSprites = [] {
  std::array<CellSprite, 256> table{};
  for (int code = 0; code < 256; ++code) table[code] = {static_cast<uint8_t>(code), 0};
  table[CELL_DOT] = {1, 0};
  table[CELL_WALL_DOWN_RIGHT] = {3, 0};
  table[CELL_EMPTY] = {0, 0};
  table[CELL_WALL_UP_RIGHT] = {3, 1};
  table[CELL_WALL_DOWN_LEFT] = {3, 2};
  table[CELL_WALL_HORIZ] = {7, 0};
  table[CELL_WALL_VERT] = {8, 0};
  table[CELL_WALL_UP_LEFT] = {3, 3};
  table[CELL_WALL_TEE_RIGHT] = {5, 0};
  table[CELL_WALL_TEE_LEFT] = {5, 2};
  table[CELL_WALL_TEE_DOWN] = {4, 0};
  table[CELL_WALL_TEE_UP] = {4, 1};
  table[CELL_WALL_CROSS] = {6, 0};
  table[CELL_WALL_STUB_RIGHT] = {9, 2};
  table[CELL_WALL_STUB_LEFT] = {9, 0};
  table[CELL_WALL_STUB_DOWN] = {10, 1};
  table[CELL_WALL_STUB_UP] = {10, 0};
  table[CELL_TUNNEL] = {0, 0};
  table[CELL_PILL] = {2, 0};
  table[CELL_BLOCK] = {0, 0};
  return table;
}();

}  // namespace vorbalix
