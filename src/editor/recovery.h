// The editor's working state, kept in a file beside the sources after every change and offered
// back at the next open, so that a crash, a kill or a closed window loses at most the last change.
#pragma once

#include <filesystem>
#include <vector>

#include "mazesrc/levelfile.h"

namespace vorbalix::editor {

// The file in the folder of sources: a hidden name that no reader takes for a source.
std::filesystem::path RecoveryFile(const std::filesystem::path& folder);

// Writes the mazes and the one being edited through a temporary file, sync and rename (making
// the folder if it is missing); false when that could not be done.
bool KeepRecovery(const std::filesystem::path& folder, const std::vector<mazesrc::Maze>& mazes,
                  size_t current);

// The kept state: false when there is none or it is not whole (a file of another kind, cut
// short or too long is never taken for work).
bool ReadRecovery(const std::filesystem::path& folder, std::vector<mazesrc::Maze>* mazes,
                  size_t* current);

// Removes the kept state and what an interrupted keeping left.
void DropRecovery(const std::filesystem::path& folder);

}  // namespace vorbalix::editor
