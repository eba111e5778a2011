// The checker's problems in the editor's words: a short Russian name for each, in code page 866.
#pragma once

#include <string>
#include <vector>

#include "mazesrc/levelfile.h"

namespace vorbalix::editor {

// At most 24 characters, so that it fits the editor line with the count of problems.
std::string RussianProblem(const mazesrc::Maze& maze, const mazesrc::Problem& problem);

// What the editor checks: every rule of the checker, and the shapes of wall that a source
// cannot hold (the packer refuses them), on cells the checker has not named already.
std::vector<mazesrc::Problem> CheckForEditor(const mazesrc::Maze& maze);

}  // namespace vorbalix::editor
