// Feeds any text to the editor as a maze source: read as its folder is read, checked and named
// in Russian, painted with every tool, and written as a source that reads back the same maze.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/editing.h"
#include "editor/problems.h"
#include "levels/levelfile.h"

using namespace vorbalix;

namespace {

bool SameShape(const levels::Maze& a, const levels::Maze& b) {
  if (a.title != b.title || a.ports != b.ports) return false;
  for (int i = 0; i < kCells; ++i) {
    const bool wall_a = levels::IsWallPiece(a.cells[i]), wall_b = levels::IsWallPiece(b.cells[i]);
    if (wall_a != wall_b || (!wall_a && a.cells[i] != b.cells[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  levels::Maze maze;
  std::vector<levels::Problem> problems;
  levels::ParseSource(text, &maze, &problems);
  const auto check = [](const levels::Maze& m) {
    for (const levels::Problem& p : editor::CheckForEditor(m)) {
      if (editor::RussianProblem(m, p).empty()) std::abort();
    }
  };
  check(maze);
  // The last bytes paint: a tool, a row and a column each, mirrored when the tool byte says so.
  const size_t paints = std::min<size_t>(size / 3, 40);
  for (size_t k = 0; k < paints; ++k) {
    const uint8_t* p = data + size - 3 * (k + 1);
    editor::Paint(&maze, static_cast<editor::Tool>(p[0] % editor::kTools), p[1] % kRows,
                  p[2] % kCols, (p[0] & 0x80) != 0);
  }
  check(maze);
  std::string source;
  std::vector<levels::Problem> format_problems;
  if (!levels::FormatSource(maze, &source, &format_problems)) return 0;
  levels::Maze back;
  std::vector<levels::Problem> parse_problems;
  levels::ParseSource(source, &back, &parse_problems);
  if (!SameShape(maze, back)) std::abort();
  return 0;
}
