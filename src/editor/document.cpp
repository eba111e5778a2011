// The editor's document: reading the folder of sources, first use from levels.dat, saving, import
// and export.
#include "editor/document.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <sstream>

#include "editor/editing.h"
#include "platform/files.h"

namespace vorbalix::editor {

void (*OnSaveStep)() = nullptr;

struct FolderLock {
  explicit FolderLock(int descriptor) : fd(descriptor) {}
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { close(fd); }
  int fd;
};

namespace {

constexpr size_t kMaxTitleName = 24;
constexpr size_t kMaxReadBytes = 64u << 20;  // no maze file comes near this
constexpr int kMaxCopies = 999;              // "-2" ... "-999" after a name that is taken

// Why a file could not be read, for a note.
std::string ReadFault(platform::ReadResult result, int error) {
  if (result == platform::ReadResult::kTooLarge) return "more than 64 MiB";
  if (result == platform::ReadResult::kMissing) return "missing";
  return platform::FileFault(error);
}

bool ReadBytes(const fs::path& file, std::string* out, std::string* fault = nullptr) {
  const platform::ReadResult result = platform::ReadFileCapped(file.c_str(), kMaxReadBytes, out);
  if (result == platform::ReadResult::kRead) return true;
  if (fault != nullptr) *fault = ReadFault(result, errno);
  out->clear();
  return false;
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

void Stepped() {
  if (OnSaveStep != nullptr) OnSaveStep();
}

void SyncFolder(const fs::path& folder) {
  platform::SyncDirectoryOf((folder / ".").c_str());
}

bool Put(const fs::path& file, const std::string& bytes) {
  const bool ok = platform::WriteFileSafely(file.c_str(), bytes.data(), bytes.size(), Stepped);
  if (ok) Stepped();
  return ok;
}

// A source whose problems all lie in cells is read as it stands (the editor marks them); one
// that is no maze at all (no title, too few rows, a bad tunnel line) is left out.
bool ParseFile(const fs::path& file, mazesrc::Maze* maze, std::vector<std::string>* notes) {
  std::string text, fault;
  if (!ReadBytes(file, &text, &fault)) {
    notes->push_back(file.string() + ": cannot be read: " + fault);
    return false;
  }
  std::vector<mazesrc::Problem> problems;
  mazesrc::SourceLines lines;
  if (mazesrc::ParseSource(text, maze, &problems, &lines)) return true;
  const bool cells_only = std::all_of(problems.begin(), problems.end(),
                                      [](const mazesrc::Problem& p) { return p.row >= 0; });
  notes->push_back(mazesrc::DescribeInSource(file.string(), 0, "", problems.front(), lines));
  return cells_only;
}

bool IsMazeSource(const fs::path& file) {
  mazesrc::Maze maze;
  std::vector<std::string> ignored;
  return ParseFile(file, &maze, &ignored);
}

// A save goes through a journal in the folder. The new files are first written beside the old
// ones under staged names (".NAME.new", which no reader takes for a source or a level file);
// then the journal ".saving" names each source it puts in place, each it drops, and the game's
// levels.dat and levels.dat.bak. Once the journal is written the save is decided: a kill before
// it leaves the old files (the staged ones are thrown away at the next open), a kill after it is
// finished by the next open or save. So the folder and levels.dat always hold the old set of
// mazes or the new one, never a mixture with a maze twice.
constexpr const char* kJournal = ".saving";
constexpr const char* kLockName = ".lock";  // held with flock by the editor that has the folder

fs::path Staged(const fs::path& dir, const std::string& name) {
  return dir / ("." + name + ".new");
}

// A journal line holds one name: a backslash and a newline in it are escaped.
std::string Escaped(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (c == '\\' || c == '\n') out += '\\';
    out += c == '\n' ? 'n' : c;
  }
  return out;
}

std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[++i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// A plain name of a source in the folder: the journal is read back from disk, so a name that
// would reach outside the folder (or is no source) is never acted on.
bool PlainSourceName(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
         fs::path(name).extension() == ".txt";
}

bool Present(const fs::path& file) {
  std::error_code error;
  return fs::exists(fs::symlink_status(file, error));
}

bool RegularFile(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(file, error));
}

// Each step of a journal is done only on the folder's own maze sources: a staged source goes
// over a source or a free name, a dropped name is a source (a link to one loses the link only).
// A step already done, or one that would touch anything else, counts as done.
bool PutSource(const fs::path& folder, const std::string& name) {
  const fs::path staged = Staged(folder, name), file = folder / name;
  if (!RegularFile(staged) || !IsMazeSource(staged)) return true;
  if (Present(file) && !IsMazeSource(file)) return true;
  std::error_code error;
  fs::rename(staged, file, error);
  if (!error) Stepped();
  return !error;
}

bool DropSource(const fs::path& folder, const std::string& name) {
  const fs::path file = folder / name;
  if (!Present(file) || !IsMazeSource(file)) return true;
  std::error_code error;
  fs::remove(file, error);
  if (!error) Stepped();
  return !error;
}

// levels.dat and its kept copy, beside levels.dat; a new levels.dat holds whole mazes.
bool PutGameFile(const fs::path& levels_dat, const std::string& name) {
  const std::string levels_name = levels_dat.filename().string();
  if (name != levels_name && name != levels_name + ".bak") return true;
  const fs::path dir = levels_dat.parent_path();
  const fs::path staged = Staged(dir, name);
  std::error_code error;
  if (!RegularFile(staged)) return true;
  const uintmax_t size = fs::file_size(staged, error);
  if (name == levels_name && (error || size == 0 || size % mazesrc::kRecordBytes != 0)) return true;
  fs::rename(staged, dir / name, error);
  if (!error) Stepped();
  return !error;
}

// Does what the journal says; repeating it is harmless. False when a step the system was asked
// for failed (the journal is then kept for the next try).
bool ApplyJournal(const fs::path& folder, const fs::path& levels_dat, const std::string& journal) {
  std::istringstream lines(journal);
  bool done = true;
  for (std::string line; std::getline(lines, line);) {
    const std::string verb = line.substr(0, 5);
    const std::string name = Unescaped(line.size() > 5 ? line.substr(5) : "");
    if (verb == "game ") {
      done = PutGameFile(levels_dat, name) && done;
    } else if (!PlainSourceName(name)) {
      continue;
    } else if (verb == "put  ") {
      done = PutSource(folder, name) && done;
    } else if (verb == "drop ") {
      done = DropSource(folder, name) && done;
    }
  }
  SyncFolder(folder);
  platform::SyncDirectoryOf(levels_dat.c_str());
  return done;
}

bool EndsWith(const std::string& name, const std::string& tail) {
  return name.size() > tail.size() &&
         name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// What an interrupted save leaves in the folder: staged sources and the temporary files of their
// and the journal's writing (hidden names that only a save makes), and the temporary file of a
// source written in place by an interrupted first open.
bool LeftOver(const std::string& name) {
  if (name[0] != '.') return EndsWith(name, ".txt.tmp");
  return name == std::string(kJournal) + ".tmp" || EndsWith(name, ".txt.new") ||
         EndsWith(name, ".txt.new.tmp");
}

void RemoveRegular(const fs::path& file) {
  std::error_code error;
  if (RegularFile(file)) fs::remove(file, error);
}

// Throws away what a save staged before its journal was written.
void ThrowAwayStaged(const fs::path& folder, const fs::path& levels_dat) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (LeftOver(it->path().filename().string())) RemoveRegular(it->path());
  }
  const fs::path dir = levels_dat.parent_path();
  for (const std::string& name :
       {levels_dat.filename().string(), levels_dat.filename().string() + ".bak"}) {
    RemoveRegular(Staged(dir, name));
    RemoveRegular(Staged(dir, name).string() + ".tmp");
  }
  SyncFolder(folder);
  platform::SyncDirectoryOf(levels_dat.c_str());
}

// Finishes a save that a kill (or a failure) interrupted after its journal, and throws away
// what one interrupted before it had staged. False when the journal could not be done (it is
// kept, with what it puts in place).
bool FinishSave(const fs::path& folder, const fs::path& levels_dat) {
  const fs::path journal = folder / kJournal;
  std::string text;
  if (RegularFile(journal) && ReadBytes(journal, &text)) {
    if (!ApplyJournal(folder, levels_dat, text)) return false;
    std::error_code error;
    fs::remove(journal, error);
  }
  ThrowAwayStaged(folder, levels_dat);
  return true;
}

// Takes the folder's lock file with an exclusive flock; false when another editor holds it.
// Where no lock can be had (a folder that cannot be written, a lock file that is no file) the
// document goes on unlocked.
bool LockFolder(Document* doc) {
  const fs::path file = doc->folder / kLockName;
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return true;
  }
  int locked = 0;
  while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0 && errno == EWOULDBLOCK) {
    close(fd);
    return false;
  }
  doc->lock = std::make_shared<FolderLock>(fd);
  return true;
}

std::string Packed(const std::vector<mazesrc::Maze>& mazes) {
  std::string bytes;
  for (const mazesrc::Maze& maze : mazes) {
    const mazesrc::Record record = mazesrc::PackRecord(maze);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

}  // namespace

void ReadFolder(const fs::path& folder, Document* doc, std::vector<std::string>* notes) {
  doc->folder = folder;
  doc->mazes.clear();
  doc->files.clear();
  doc->left_out.clear();
  for (const fs::path& file : SourcesIn(folder)) {
    if (doc->mazes.size() == kMaxMazes) {
      notes->push_back(folder.string() + ": only the first " + std::to_string(kMaxMazes) +
                       " mazes are read");
      break;
    }
    mazesrc::Maze maze;
    if (!ParseFile(file, &maze, notes)) {
      doc->left_out.push_back(notes->back());
      continue;
    }
    doc->mazes.push_back(maze);
    doc->files.push_back(file.filename().string());
  }
}

std::string SourceName(size_t number, const std::string& title) {
  std::string name;
  for (const char c : mazesrc::LatinLetters(title)) {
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

std::vector<mazesrc::Maze> ReadLevelFile(const fs::path& file, const std::vector<fs::path>& known,
                                         std::vector<std::string>* notes) {
  std::vector<mazesrc::Maze> mazes;
  std::string bytes, fault;
  if (!ReadBytes(file, &bytes, &fault)) {
    notes->push_back(file.string() + ": cannot be read: " + fault);
    return mazes;
  }
  if (bytes.size() % mazesrc::kRecordBytes != 0) {
    notes->push_back(file.string() + ": " + std::to_string(bytes.size() % mazesrc::kRecordBytes) +
                     " bytes after the last whole maze are left out");
  }
  std::vector<mazesrc::Maze> titled;
  for (const fs::path& dir : known) {
    for (const fs::path& source : SourcesIn(dir)) {
      mazesrc::Maze maze;
      std::vector<std::string> ignored;
      if (ParseFile(source, &maze, &ignored)) titled.push_back(maze);
    }
  }
  for (size_t at = 0; at + mazesrc::kRecordBytes <= bytes.size(); at += mazesrc::kRecordBytes) {
    if (mazes.size() == kMaxMazes) {
      notes->push_back(file.string() + ": only the first " + std::to_string(kMaxMazes) +
                       " mazes are read");
      break;
    }
    mazesrc::Record record;
    std::copy_n(bytes.data() + at, mazesrc::kRecordBytes, record.begin());
    mazesrc::Maze maze = mazesrc::UnpackRecord(record);
    maze.title = "Maze " + std::to_string(mazes.size() + 1);
    for (const mazesrc::Maze& known_maze : titled) {
      if (mazesrc::PackRecord(known_maze) == record) maze.title = known_maze.title;
    }
    mazes.push_back(maze);
  }
  return mazes;
}

namespace {

// The name of the k-th copy of a source: "12-title.txt" -> "12-title-3.txt".
std::string CopyName(const std::string& name, int k) {
  return name.substr(0, name.size() - 4) + "-" + std::to_string(k) + ".txt";
}

// Each maze's source name and text. A file the document did not read (one that holds no maze)
// is never written over: the maze takes the first free copy name instead.
bool NameSources(const Document& doc, std::vector<std::string>* names,
                 std::vector<std::string>* texts, std::string* error) {
  const auto taken = [&doc](const std::string& name) {
    return Present(doc.folder / name) &&
           std::find(doc.files.begin(), doc.files.end(), name) == doc.files.end();
  };
  for (size_t n = 0; n < doc.mazes.size(); ++n) {
    std::string text;
    std::vector<mazesrc::Problem> problems;
    if (!mazesrc::FormatSource(doc.mazes[n], &text, &problems)) {
      *error = "maze " + std::to_string(n + 1) + ": " + problems.front().message;
      return false;
    }
    const std::string own = SourceName(n + 1, doc.mazes[n].title);
    std::string name = own;
    for (int k = 2; taken(name); ++k) {
      if (k > kMaxCopies) {
        *error = (doc.folder / own).string() + ": no free name for the maze";
        return false;
      }
      name = CopyName(own, k);
    }
    names->push_back(name);
    texts->push_back(text);
  }
  return true;
}

std::string CannotWrite(const fs::path& file) {
  return file.string() + ": cannot be written: " + platform::FileFault(errno);
}

// Stages each source whose file does not hold its text yet, with a journal line for it.
bool StageSources(const fs::path& folder, const std::vector<std::string>& names,
                  const std::vector<std::string>& texts, std::string* journal, std::string* error) {
  for (size_t n = 0; n < names.size(); ++n) {
    std::string old;
    if (ReadBytes(folder / names[n], &old) && old == texts[n]) continue;
    if (!Put(Staged(folder, names[n]), texts[n])) {
      *error = CannotWrite(folder / names[n]);
      return false;
    }
    *journal += "put  " + names[n] + "\n";
  }
  return true;
}

// Stages levels.dat when it changes, and the one it replaces as levels.dat.bak.
bool StageLevels(const fs::path& levels_dat, const std::string& packed, std::string* journal,
                 std::string* error) {
  std::string old;
  const platform::ReadResult read =
      platform::ReadFileCapped(levels_dat.c_str(), kMaxReadBytes, &old);
  if (read == platform::ReadResult::kRead && old == packed) return true;
  if (read != platform::ReadResult::kRead && read != platform::ReadResult::kMissing) {
    *error = levels_dat.string() + ": cannot be read: " + ReadFault(read, errno);
    return false;
  }
  const fs::path dir = levels_dat.parent_path();
  const std::string name = levels_dat.filename().string();
  if (read == platform::ReadResult::kRead) {
    if (!Put(Staged(dir, name + ".bak"), old)) {
      *error = CannotWrite(dir / (name + ".bak"));
      return false;
    }
    *journal += "game " + name + ".bak\n";
  }
  if (!Put(Staged(dir, name), packed)) {
    *error = CannotWrite(levels_dat);
    return false;
  }
  *journal += "game " + name + "\n";
  return true;
}

// Writes the journal, which decides the save, and does what it says.
bool Commit(Document* doc, const fs::path& levels_dat, const std::string& journal,
            const std::vector<std::string>& names, std::string* error) {
  const fs::path file = doc->folder / kJournal;
  if (!Put(file, journal)) {
    *error = CannotWrite(file);
    ThrowAwayStaged(doc->folder, levels_dat);
    return false;
  }
  doc->files = names;
  if (!ApplyJournal(doc->folder, levels_dat, journal)) {
    *error = file.string() + ": the save is not all in place; the next save or open finishes it";
    return false;
  }
  std::error_code fs_error;
  fs::remove(file, fs_error);
  SyncFolder(doc->folder);
  return true;
}

// The first open: the mazes of levels.dat become the folder's sources, all of them through one
// journal or none (the document then holds them unsaved, and the next open tries again).
void MakeFromLevels(Document* doc, const fs::path& levels_dat, const std::vector<fs::path>& known,
                    std::vector<std::string>* notes) {
  doc->mazes = ReadLevelFile(levels_dat, known, notes);
  if (doc->mazes.empty() || doc->read_only) return;
  std::vector<std::string> names, texts;
  std::string journal, error;
  if (!NameSources(*doc, &names, &texts, &error) ||
      !StageSources(doc->folder, names, texts, &journal, &error)) {
    ThrowAwayStaged(doc->folder, levels_dat);
    notes->push_back(error + "; the mazes are not written as sources");
    return;
  }
  if (!Commit(doc, levels_dat, journal, names, &error)) notes->push_back(error);
}

}  // namespace

Document OpenDocument(const fs::path& folder, const fs::path& levels_dat,
                      const std::vector<fs::path>& known_dirs, std::vector<std::string>* notes) {
  Document doc;
  doc.folder = folder;
  std::error_code error;
  fs::create_directories(folder, error);
  doc.read_only = !LockFolder(&doc);
  // Only the editor that holds the folder finishes a save: another may be saving right now.
  if (!doc.read_only) FinishSave(folder, levels_dat);
  ReadFolder(folder, &doc, notes);
  if (doc.mazes.empty() && SourcesIn(folder).empty() && Present(levels_dat)) {
    MakeFromLevels(&doc, levels_dat, known_dirs, notes);
  }
  if (doc.mazes.empty()) {
    doc.mazes.push_back(BlankMaze());
    doc.mazes.back().title = "Maze 1";
    return doc;
  }
  std::string levels;
  doc.saved = !doc.files.empty() && ReadBytes(levels_dat, &levels) && levels == Packed(doc.mazes);
  return doc;
}

bool SaveDocument(Document* doc, const fs::path& levels_dat, std::string* error) {
  if (doc->read_only) {
    *error = doc->folder.string() + ": another editor has this folder open; nothing is saved";
    return false;
  }
  if (doc->mazes.empty()) {
    *error = "no maze to save";
    return false;
  }
  std::error_code fs_error;
  fs::create_directories(doc->folder, fs_error);
  if (!FinishSave(doc->folder, levels_dat)) {
    *error = (doc->folder / kJournal).string() + ": the last save cannot be put in place";
    return false;
  }
  std::vector<std::string> names, texts;
  if (!NameSources(*doc, &names, &texts, error)) return false;
  std::string sources, game;
  if (!StageSources(doc->folder, names, texts, &sources, error) ||
      !StageLevels(levels_dat, Packed(doc->mazes), &game, error)) {
    ThrowAwayStaged(doc->folder, levels_dat);
    return false;
  }
  const std::set<std::string> kept(names.begin(), names.end());
  for (const std::string& old_name : doc->files) {
    if (kept.count(old_name) == 0) sources += "drop " + Escaped(old_name) + "\n";
  }
  const std::string journal = sources + game;
  if (!journal.empty() && !Commit(doc, levels_dat, journal, names, error)) return false;
  doc->files = names;
  doc->saved = true;
  return true;
}

std::vector<mazesrc::Maze> ImportFiles(const std::vector<fs::path>& files,
                                       std::vector<std::string>* notes) {
  std::vector<mazesrc::Maze> mazes;
  for (const fs::path& file : files) {
    if (file.extension() == ".txt") {
      mazesrc::Maze maze;
      if (ParseFile(file, &maze, notes)) mazes.push_back(maze);
      continue;
    }
    for (mazesrc::Maze& maze : ReadLevelFile(file, {}, notes)) {
      maze.title = file.stem().string() + " " + maze.title.substr(maze.title.find(' ') + 1);
      mazes.push_back(maze);
    }
  }
  for (size_t n = 0; n < mazes.size(); ++n) {
    const std::vector<mazesrc::Problem> problems = mazesrc::CheckMaze(mazes[n]);
    for (const mazesrc::Problem& p : problems) {
      notes->push_back(mazesrc::Describe("", static_cast<int>(n + 1), mazes[n].title, p));
    }
  }
  return mazes;
}

bool ExportMazes(const fs::path& dir, const std::vector<mazesrc::Maze>& mazes, std::string* error) {
  std::error_code fs_error;
  fs::create_directories(dir, fs_error);
  for (size_t n = 0; n < mazes.size(); ++n) {
    std::string text;
    std::vector<mazesrc::Problem> problems;
    if (!mazesrc::FormatSource(mazes[n], &text, &problems)) {
      *error = "maze " + std::to_string(n + 1) + ": " + problems.front().message;
      return false;
    }
    const fs::path file = dir / SourceName(n + 1, mazes[n].title);
    if (!Put(file, text)) {
      *error = file.string() + ": cannot be written";
      return false;
    }
  }
  return true;
}

}  // namespace vorbalix::editor
