// The level editor: the maze drawn as the game draws it, the editor line, tools, mazes, undo,
// help, files and test play, for the keyboard alone and for the mouse.
#pragma once

#include <filesystem>

namespace vorbalix::editor {

struct Places {
  std::filesystem::path folder;     // the document: a folder of maze sources
  std::filesystem::path game_dir;   // levels.dat, colors.dat, palette.dat; import/, export/
  std::filesystem::path known_dir;  // the installed maze sources, for their titles; may be empty
};

// Runs the editor until the player leaves it (or the run ends).
void RunEditor(const Places& places);

}  // namespace vorbalix::editor
