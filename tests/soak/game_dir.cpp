// Scenario support for tests that run the real program: a game directory furnished with the
// built data files, a script run in it, and the saved-game slots and score entries read back.
#include "game_dir.h"

#include <algorithm>

namespace vorbalix::soak {

const char* const kShippedFiles[12] = {"levels.dat", "colors.dat", "palette.dat", "title.dat",
                                       "menu.dat",   "list.dat",   "best.dat",    "help1.dat",
                                       "help2.dat",  "help3.dat",  "help4.dat",   "help5.dat"};

fs::path FreshDir(const fs::path& base, const std::string& name) {
  const fs::path dir = fs::absolute(base) / name;
  // Whatever stood at this path is deleted with its contents, so `name` has to be a directory the
  // test owns.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Furnish(const fs::path& data, const fs::path& dir, std::initializer_list<std::string> except) {
  for (const char* name : kShippedFiles) {
    // The comparison is by text, because `except` holds std::string; a name in it that is not on
    // the list has no effect.
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    // With overwrite_existing a directory can be furnished again; plain copy_file fails when the
    // target is already there.
    fs::copy_file(data / name, dir / name, fs::copy_options::overwrite_existing);
  }
}

namespace {

std::vector<std::string> Arguments(const std::string& exe, const fs::path& dir,
                                   const std::string& script,
                                   const std::vector<std::string>& extra) {
  // Script and recording go beside the game directory, so they do not mix with the game's files:
  // /w/a gives /w/a.script.txt and /w/a.rec. `dir` must not end in a separator, or filename() is
  // empty.
  const fs::path script_file = dir.parent_path() / (dir.filename().string() + ".script.txt");
  WriteFile(script_file, script);
  std::vector<std::string> argv = {
      exe,        "--headless",
      "--dir",    dir.string(),
      "--script", script_file.string(),
      "--record", (dir.parent_path() / (dir.filename().string() + ".rec")).string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

}  // namespace

ChildEnd RunScript(const std::string& exe, const fs::path& dir, const std::string& script,
                   double timeout_s, const std::vector<std::string>& extra) {
  return RunChild(Arguments(exe, dir, script, extra), dir.parent_path(), timeout_s,
                  dir.filename().string());
}

Child StartScript(const std::string& exe, const fs::path& dir, const std::string& script,
                  const std::vector<std::string>& extra) {
  return StartChild(Arguments(exe, dir, script, extra), dir.parent_path(), dir.filename().string());
}

std::string Slot(const std::string& games, int n) {
  // Slot 2 starts at byte 1006 and needs an image of at least 1509 bytes. A negative n would wrap
  // in the cast, so it must be 0 or more.
  const size_t at = 503 * static_cast<size_t>(n);
  return games.size() >= at + 503 ? games.substr(at, 503) : std::string();
}

std::string NameAt(const std::string& bytes, size_t offset, size_t width) {
  if (bytes.size() < offset + width) return {};
  const std::string field = bytes.substr(offset, width);
  // Without a zero byte find gives npos, and the name is the full `width` bytes.
  return field.substr(0, field.find('\0'));
}

}  // namespace vorbalix::soak
