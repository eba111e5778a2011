// The editor's document: a folder of maze sources (NN-name.txt), made from levels.dat on first
// use, saved with the packed levels.dat; import and export of sources and level files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "levels/levelfile.h"

namespace vorbalix::editor {

namespace fs = std::filesystem;

// The most mazes a document holds: three digits of a source's number. What lies beyond is left
// out with a note.
constexpr size_t kMaxMazes = 999;

struct Document {
  fs::path folder;
  std::vector<levels::Maze> mazes;
  std::vector<std::string> files;  // the sources in the folder as last read or saved
};

// Reads every *.txt of the folder in the order of the names, after finishing a save that was
// interrupted there. A file that is no maze source is left out (and left alone); `notes` gets a
// line naming it and its first problem.
void ReadFolder(const fs::path& folder, Document* doc, std::vector<std::string>* notes);

// The name a maze is saved under: its number, two digits or more, and its title as a name.
std::string SourceName(size_t number, const std::string& title);

// The mazes of a level file, whole records only; empty when it cannot be read. Titles come
// from the sources in `known` whose packed record is the same, else "Maze N".
std::vector<levels::Maze> ReadLevelFile(const fs::path& file, const std::vector<fs::path>& known,
                                        std::vector<std::string>* notes);

// The document of `folder`: its sources, or when it holds none, the mazes of `levels_dat`
// (titles from the sources of `known_dirs`) written there as sources. Never fails: without
// either it holds one blank maze.
Document OpenDocument(const fs::path& folder, const fs::path& levels_dat,
                      const std::vector<fs::path>& known_dirs, std::vector<std::string>* notes);

// Saves: every source whose text or name changed, staged beside the old ones by temporary file,
// sync and rename, then put in place through a journal together with the removal of the sources
// that no longer belong; then levels.dat the same way, the previous one kept first as
// levels.dat.bak. A kill at any moment leaves each file old or new, never torn, and the folder
// (once opened again) the old set of mazes or the new one.
bool SaveDocument(Document* doc, const fs::path& levels_dat, std::string* error);

// Mazes from maze sources (*.txt) and level files (anything else), in the order given.
std::vector<levels::Maze> ImportFiles(const std::vector<fs::path>& files,
                                      std::vector<std::string>* notes);

// Writes the mazes as sources numbered from 1 into `dir` (made if missing).
bool ExportMazes(const fs::path& dir, const std::vector<levels::Maze>& mazes, std::string* error);

// Called after each file of a save is in place (tests stop the process there).
extern void (*OnSaveStep)();

}  // namespace vorbalix::editor
