// The property the mazes fuzz target holds any text to, shared with the unit test that runs it
// over the corpus: the text read as a source, checked and named in Russian, painted with every
// tool, and written as a source that reads back to the same maze.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editing.h"
#include "editor/problems.h"
#include "mazesrc/levelfile.h"

namespace vorbalix::fuzz {

// The same maze but for the wall pieces, which the reader chooses anew from the shape.
inline bool SameShape(const mazesrc::Maze& a, const mazesrc::Maze& b) {
  if (a.title != b.title || a.ports != b.ports) return false;
  for (int i = 0; i < kCells; ++i) {
    const bool wall_a = mazesrc::IsWallPiece(a.cells[i]), wall_b = mazesrc::IsWallPiece(b.cells[i]);
    if (wall_a != wall_b || (!wall_a && a.cells[i] != b.cells[i])) return false;
  }
  return true;
}

// What broke, or empty when the text keeps the property.
inline std::string MazeSourceFault(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  mazesrc::Maze maze;
  std::vector<mazesrc::Problem> problems;
  mazesrc::ParseSource(text, &maze, &problems);
  const auto named = [](const mazesrc::Maze& m) {
    const std::vector<mazesrc::Problem> found = editor::CheckForEditor(m);
    return std::none_of(found.begin(), found.end(), [&](const mazesrc::Problem& p) {
      return editor::RussianProblem(m, p).empty();
    });
  };
  if (!named(maze)) return "a problem of the maze as read has no Russian name";
  // The last bytes paint: a tool, a row and a column each, mirrored when the tool byte says so.
  const size_t paints = std::min<size_t>(size / 3, 40);
  for (size_t k = 0; k < paints; ++k) {
    const uint8_t* p = data + size - 3 * (k + 1);
    editor::Paint(&maze, static_cast<editor::Tool>(p[0] % editor::kTools), p[1] % kRows,
                  p[2] % kCols, (p[0] & 0x80) != 0);
  }
  if (!named(maze)) return "a problem of the painted maze has no Russian name";
  std::string source;
  std::vector<mazesrc::Problem> format_problems;
  if (!mazesrc::FormatSource(maze, &source, &format_problems)) return "";
  mazesrc::Maze back;
  std::vector<mazesrc::Problem> parse_problems;
  mazesrc::ParseSource(source, &back, &parse_problems);
  if (!SameShape(maze, back)) return "the written source reads back to another maze:\n" + source;
  return "";
}

}  // namespace vorbalix::fuzz
