// The checker's problems in the editor's words: a short Russian name for each, in code page 866.
#pragma once

#include <string>

#include "levels/levelfile.h"

namespace vorbalix::editor {

// At most 24 characters, so that it fits the editor line with the count of problems.
std::string RussianProblem(const levels::Maze& maze, const levels::Problem& problem);

}  // namespace vorbalix::editor
