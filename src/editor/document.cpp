// The editor's document: reading the folder of sources, first use from levels.dat, saving, import
// and export.
#include "editor/document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "editor/editing.h"
#include "records/safefiles.h"

namespace vorbalix::editor {

void (*OnSaveStep)() = nullptr;

namespace {

constexpr size_t kMaxTitleName = 24;
constexpr uintmax_t kMaxReadBytes = 64u << 20;  // no maze file comes near this

bool ReadBytes(const fs::path& file, std::string* out) {
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  if (error || size > kMaxReadBytes) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool IsSource(const fs::path& file) {
  std::error_code error;
  return file.extension() == ".txt" && fs::is_regular_file(file, error);
}

std::vector<fs::path> SourcesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (IsSource(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool Replace(const fs::path& file, const std::string& bytes) {
  const bool ok =
      ReplaceFile(file.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (ok && OnSaveStep != nullptr) OnSaveStep();
  return ok;
}

// A save goes through a journal in the folder. The new sources are first written beside the old
// ones under staged names (".NAME.new", which no reader takes for a source); then the journal
// ".saving" names each source it puts in place and each it drops. Once the journal is written
// the save is decided: a kill before it leaves the old folder (the staged files are thrown
// away at the next open), a kill after it is finished by the next open. So the folder always
// holds the old set of mazes or the new one, never a mixture with a maze twice.
constexpr const char* kJournal = ".saving";

fs::path Staged(const fs::path& folder, const std::string& name) {
  return folder / ("." + name + ".new");
}

void SyncFolder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A plain name of a source in the folder: the journal is read back from disk, so a name that
// would reach outside the folder (or is no source) is never acted on.
bool PlainSourceName(const std::string& name) {
  return name.find('/') == std::string::npos && fs::path(name).extension() == ".txt";
}

void Stepped() {
  if (OnSaveStep != nullptr) OnSaveStep();
}

// Puts the journal's staged sources in place and drops what it names; repeating it is harmless.
void ApplyJournal(const fs::path& folder, const std::string& journal) {
  std::istringstream lines(journal);
  std::error_code error;
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.size() > 5 ? line.substr(5) : "";
    if (!PlainSourceName(name)) continue;
    if (line.compare(0, 5, "put  ") == 0) {
      const fs::path staged = Staged(folder, name);
      if (fs::is_regular_file(fs::symlink_status(staged, error))) {
        fs::rename(staged, folder / name, error);
        Stepped();
      }
    } else if (line.compare(0, 5, "drop ") == 0) {
      if (fs::is_regular_file(fs::symlink_status(folder / name, error))) {
        fs::remove(folder / name, error);
        Stepped();
      }
    }
  }
  SyncFolder(folder);
}

// What an interrupted save leaves beside the sources: staged sources and the temporary files of
// their and the journal's replacement, all hidden names that only a save makes.
bool LeftOver(const std::string& name) {
  const auto ends = [&](const std::string& tail) {
    return name.size() > tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return name[0] == '.' &&
         (name == std::string(kJournal) + ".tmp" || ends(".txt.new") || ends(".txt.new.tmp"));
}

// Finishes a save that a kill interrupted after its journal, and throws away what one
// interrupted before it had staged.
void FinishSave(const fs::path& folder) {
  const fs::path journal = folder / kJournal;
  std::string text;
  std::error_code error;
  if (fs::is_regular_file(fs::symlink_status(journal, error)) && ReadBytes(journal, &text)) {
    ApplyJournal(folder, text);
    fs::remove(journal, error);
  }
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code kind_error;
    if (LeftOver(name) && fs::is_regular_file(it->symlink_status(kind_error))) {
      std::error_code remove_error;
      fs::remove(it->path(), remove_error);
    }
  }
  SyncFolder(folder);
}

std::string Packed(const std::vector<levels::Maze>& mazes) {
  std::string bytes;
  for (const levels::Maze& maze : mazes) {
    const levels::Record record = levels::PackRecord(maze);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

// A source whose problems all lie in cells is read as it stands (the editor marks them); one
// that is no maze at all (no title, too few rows, a bad tunnel line) is left out.
bool ParseFile(const fs::path& file, levels::Maze* maze, std::vector<std::string>* notes) {
  std::string text;
  std::vector<levels::Problem> problems;
  if (!ReadBytes(file, &text)) {
    notes->push_back(file.string() + ": cannot be read");
    return false;
  }
  if (levels::ParseSource(text, maze, &problems)) return true;
  const bool cells_only = std::all_of(problems.begin(), problems.end(),
                                      [](const levels::Problem& p) { return p.row >= 0; });
  notes->push_back(levels::Describe(file.string(), 0, "", problems.front()));
  return cells_only;
}

}  // namespace

void ReadFolder(const fs::path& folder, Document* doc, std::vector<std::string>* notes) {
  FinishSave(folder);
  doc->folder = folder;
  doc->mazes.clear();
  doc->files.clear();
  for (const fs::path& file : SourcesIn(folder)) {
    if (doc->mazes.size() == kMaxMazes) {
      notes->push_back(folder.string() + ": only the first " + std::to_string(kMaxMazes) +
                       " mazes are read");
      break;
    }
    levels::Maze maze;
    if (!ParseFile(file, &maze, notes)) continue;
    doc->mazes.push_back(maze);
    doc->files.push_back(file.filename().string());
  }
}

std::string SourceName(size_t number, const std::string& title) {
  std::string name;
  for (const char c : levels::LatinLetters(title)) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z') {
      name += static_cast<char>(c - 'A' + 'a');
    } else if (word) {
      name += c;
    } else if (!name.empty() && name.back() != '-') {
      name += '-';
    }
    if (name.size() >= kMaxTitleName) break;
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  if (name.empty()) name = "maze";
  const std::string digits = std::to_string(number);
  return (digits.size() < 2 ? "0" : "") + digits + "-" + name + ".txt";
}

std::vector<levels::Maze> ReadLevelFile(const fs::path& file, const std::vector<fs::path>& known,
                                        std::vector<std::string>* notes) {
  std::vector<levels::Maze> mazes;
  std::string bytes;
  if (!ReadBytes(file, &bytes)) {
    notes->push_back(file.string() + ": cannot be read");
    return mazes;
  }
  if (bytes.size() % levels::kRecordBytes != 0) {
    notes->push_back(file.string() + ": " + std::to_string(bytes.size() % levels::kRecordBytes) +
                     " bytes after the last whole maze are left out");
  }
  std::vector<levels::Maze> titled;
  for (const fs::path& dir : known) {
    for (const fs::path& source : SourcesIn(dir)) {
      levels::Maze maze;
      std::vector<std::string> ignored;
      if (ParseFile(source, &maze, &ignored)) titled.push_back(maze);
    }
  }
  for (size_t at = 0; at + levels::kRecordBytes <= bytes.size(); at += levels::kRecordBytes) {
    if (mazes.size() == kMaxMazes) {
      notes->push_back(file.string() + ": only the first " + std::to_string(kMaxMazes) +
                       " mazes are read");
      break;
    }
    levels::Record record;
    std::copy_n(bytes.data() + at, levels::kRecordBytes, record.begin());
    levels::Maze maze = levels::UnpackRecord(record);
    maze.title = "Maze " + std::to_string(mazes.size() + 1);
    for (const levels::Maze& known_maze : titled) {
      if (levels::PackRecord(known_maze) == record) maze.title = known_maze.title;
    }
    mazes.push_back(maze);
  }
  return mazes;
}

Document OpenDocument(const fs::path& folder, const fs::path& levels_dat,
                      const std::vector<fs::path>& known_dirs, std::vector<std::string>* notes) {
  Document doc;
  ReadFolder(folder, &doc, notes);
  if (!doc.mazes.empty() || !SourcesIn(folder).empty()) return doc;
  std::error_code error;
  if (fs::exists(levels_dat, error)) {
    doc.mazes = ReadLevelFile(levels_dat, known_dirs, notes);
  }
  if (doc.mazes.empty()) {
    doc.mazes.push_back(BlankMaze());
    doc.mazes.back().title = "Maze 1";
    return doc;
  }
  // The sources are written at once, so that the folder holds what levels.dat held.
  fs::create_directories(folder, error);
  for (size_t n = 0; n < doc.mazes.size(); ++n) {
    std::string text;
    std::vector<levels::Problem> problems;
    const std::string name = SourceName(n + 1, doc.mazes[n].title);
    if (levels::FormatSource(doc.mazes[n], &text, &problems) && Replace(folder / name, text)) {
      doc.files.push_back(name);
    }
  }
  return doc;
}

bool SaveDocument(Document* doc, const fs::path& levels_dat, std::string* error) {
  std::vector<std::string> names, texts;
  for (size_t n = 0; n < doc->mazes.size(); ++n) {
    std::string text;
    std::vector<levels::Problem> problems;
    if (!levels::FormatSource(doc->mazes[n], &text, &problems)) {
      *error = "maze " + std::to_string(n + 1) + ": " + problems.front().message;
      return false;
    }
    // A file of the folder that the editor did not read (one that holds no maze) is never
    // written over: the maze takes the next free name.
    std::string name = SourceName(n + 1, doc->mazes[n].title);
    std::error_code exists_error;
    for (int k = 2; fs::exists(doc->folder / name, exists_error) &&
                    std::find(doc->files.begin(), doc->files.end(), name) == doc->files.end();
         ++k) {
      name = SourceName(n + 1, doc->mazes[n].title + " " + std::to_string(k));
    }
    names.push_back(name);
    texts.push_back(text);
  }
  std::error_code fs_error;
  fs::create_directories(doc->folder, fs_error);
  std::string journal;
  for (size_t n = 0; n < names.size(); ++n) {
    std::string old;
    if (ReadBytes(doc->folder / names[n], &old) && old == texts[n]) continue;
    const fs::path staged = Staged(doc->folder, names[n]);
    if (!Replace(staged, texts[n])) {
      *error = (doc->folder / names[n]).string() + ": cannot be written";
      FinishSave(doc->folder);  // throws away what this save staged
      return false;
    }
    journal += "put  " + names[n] + "\n";
  }
  const std::set<std::string> kept(names.begin(), names.end());
  for (const std::string& old_name : doc->files) {
    if (kept.count(old_name) == 0 && old_name.find('\n') == std::string::npos) {
      journal += "drop " + old_name + "\n";
    }
  }
  if (!journal.empty()) {
    if (!Replace(doc->folder / kJournal, journal)) {
      *error = (doc->folder / kJournal).string() + ": cannot be written";
      FinishSave(doc->folder);
      return false;
    }
    ApplyJournal(doc->folder, journal);
    fs::remove(doc->folder / kJournal, fs_error);
    SyncFolder(doc->folder);
  }
  const std::string packed = Packed(doc->mazes);
  std::string old_levels;
  const bool had_levels = ReadBytes(levels_dat, &old_levels);
  if (!had_levels || old_levels != packed) {
    const fs::path bak = levels_dat.string() + ".bak";
    if (had_levels && !Replace(bak, old_levels)) {
      *error = bak.string() + ": cannot be written";
      return false;
    }
    if (!Replace(levels_dat, packed)) {
      *error = levels_dat.string() + ": cannot be written";
      return false;
    }
  }
  doc->files = names;
  return true;
}

std::vector<levels::Maze> ImportFiles(const std::vector<fs::path>& files,
                                      std::vector<std::string>* notes) {
  std::vector<levels::Maze> mazes;
  for (const fs::path& file : files) {
    if (file.extension() == ".txt") {
      levels::Maze maze;
      if (ParseFile(file, &maze, notes)) mazes.push_back(maze);
      continue;
    }
    for (levels::Maze& maze : ReadLevelFile(file, {}, notes)) {
      maze.title = file.stem().string() + " " + maze.title.substr(maze.title.find(' ') + 1);
      mazes.push_back(maze);
    }
  }
  for (size_t n = 0; n < mazes.size(); ++n) {
    const std::vector<levels::Problem> problems = levels::CheckMaze(mazes[n]);
    for (const levels::Problem& p : problems) {
      notes->push_back(levels::Describe("", static_cast<int>(n + 1), mazes[n].title, p));
    }
  }
  return mazes;
}

bool ExportMazes(const fs::path& dir, const std::vector<levels::Maze>& mazes, std::string* error) {
  std::error_code fs_error;
  fs::create_directories(dir, fs_error);
  for (size_t n = 0; n < mazes.size(); ++n) {
    std::string text;
    std::vector<levels::Problem> problems;
    if (!levels::FormatSource(mazes[n], &text, &problems)) {
      *error = "maze " + std::to_string(n + 1) + ": " + problems.front().message;
      return false;
    }
    const fs::path file = dir / SourceName(n + 1, mazes[n].title);
    if (!Replace(file, text)) {
      *error = file.string() + ": cannot be written";
      return false;
    }
  }
  return true;
}

}  // namespace vorbalix::editor
