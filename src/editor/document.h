// The editor's document: a folder of maze sources (NN-name.txt), made from levels.dat on first
// use, saved with the packed levels.dat; import and export of sources and level files.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mazesrc/levelfile.h"

namespace vorbalix::editor {

namespace fs = std::filesystem;

// The most mazes a document holds: three digits of a source's number. What lies beyond is left
// out with a note.
constexpr size_t kMaxMazes = 999;

// The open lock file of a folder (an exclusive flock), released when the last copy goes.
struct FolderLock;

struct Document {
  fs::path folder;
  std::vector<mazesrc::Maze> mazes;
  std::vector<std::string> files;     // the sources in the folder as last read or saved
  std::vector<std::string> left_out;  // FILE:LINE: problem of each .txt read that holds no maze
  bool read_only = false;             // another editor has the folder: nothing is written
  bool saved = false;                 // the folder's sources and levels.dat hold these mazes
  std::shared_ptr<FolderLock> lock;
};

// Reads every *.txt of the folder in the order of the names, as the folder holds them now. A
// file that is no maze source is left out (and left alone); `notes` gets a line naming it and its
// first problem as FILE:LINE: problem.
void ReadFolder(const fs::path& folder, Document* doc, std::vector<std::string>* notes);

// The name a maze is saved under: its number, two digits or more, and its title as a name.
std::string SourceName(size_t number, const std::string& title);

// The mazes of a level file, whole records only; empty when it cannot be read. Titles come
// from the sources in `known` whose packed record is the same, else "Maze N".
std::vector<mazesrc::Maze> ReadLevelFile(const fs::path& file, const std::vector<fs::path>& known,
                                         std::vector<std::string>* notes);

// The document of `folder`: its sources, or when it holds none, the mazes of `levels_dat`
// (titles from the sources of `known_dirs`) written there as sources, all of them or none. Never
// fails: without either it holds one blank maze. The folder is locked for as long as the
// document lives; when another editor holds it the document is read-only and nothing is
// written. A save that a kill interrupted is finished (or undone) first.
Document OpenDocument(const fs::path& folder, const fs::path& levels_dat,
                      const std::vector<fs::path>& known_dirs, std::vector<std::string>* notes);

// Saves: every source whose text or name changed, and levels.dat with the previous one as
// levels.dat.bak, staged beside the old files by temporary file, sync and rename, then put in
// place through one journal together with the removal of the sources that no longer belong. A
// kill or a failure at any moment leaves each file old or new, never torn, and (once opened
// again) the old set of mazes everywhere or the new one; a retry after a failure leaves what
// one save leaves. False, with `error`, when nothing or not all could be written.
bool SaveDocument(Document* doc, const fs::path& levels_dat, std::string* error);

// Mazes from maze sources (*.txt) and level files (anything else), in the order given.
std::vector<mazesrc::Maze> ImportFiles(const std::vector<fs::path>& files,
                                       std::vector<std::string>* notes);

// Writes the mazes as sources numbered from 1 into `dir` (made if missing).
bool ExportMazes(const fs::path& dir, const std::vector<mazesrc::Maze>& mazes, std::string* error);

// Called when a file of a save (or of the first open) is written under its temporary name and
// again once it is in place (tests stop the process there).
extern void (*OnSaveStep)();

}  // namespace vorbalix::editor
