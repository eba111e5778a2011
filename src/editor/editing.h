// The editor's changes to one maze: painting cells with automatic wall pieces and tunnel pairs,
// the fixed places, mirror painting, filling, and the blank frame.
#pragma once

#include <cstdint>

#include "mazesrc/levelfile.h"

namespace vorbalix::editor {

enum class Tool : uint8_t { kWall, kDot, kPill, kEmpty, kTunnel, kFill };
constexpr int kTools = 6;

// The den, its door and the hero's start: drawn as they are and never painted over.
bool IsFixed(int row, int col);

// Paints `tool` on the cell and, with `mirror`, on its mirror image across the middle column.
// Returns whether the maze changed. Wall pieces around a changed cell are chosen again from their
// neighbours; tunnel mouths (columns 0 and 22, rows 1-15 only) are paired anew.
bool Paint(mazesrc::Maze* maze, Tool tool, int row, int col, bool mirror);

// The tunnel table from the mouths: pairs whose two mouths are still there stay; the remaining
// left and right mouths are paired top to bottom, at most three pairs.
void PairTunnels(mazesrc::Maze* maze);

// A frame to draw in: the outer wall, the den with its door, dots everywhere else.
mazesrc::Maze BlankMaze();

}  // namespace vorbalix::editor
