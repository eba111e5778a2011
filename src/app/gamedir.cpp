// The game directory: --dir, the current directory, or the per-user one filled from the data.
#include "app/gamedir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/files.h"
#include "platform/program_name.h"
#ifdef VORBALIX_HAVE_SHA256
#include "platform/hashing.h"
#endif

namespace vorbalix::app {

namespace {

namespace fs = std::filesystem;

// An empty path is turned down first: joined with the name it would give plain "levels.dat" and so
// test the current directory. The error_code overload makes a directory that cannot be examined
// count as not holding the file, instead of throwing.
bool HoldsLevels(const fs::path& dir) {
  std::error_code error;
  return !dir.empty() && fs::is_regular_file(dir / "levels.dat", error);
}

// The largest data file copied: far above any maze file or picture the game can use.
constexpr size_t kDataFileLimit = 16u << 20;
constexpr size_t kManifestLimit = 64u << 10;

// "HEX  NAME" a line, as sha256sum writes it.
using Manifest = std::map<std::string, std::string>;

bool IsDataFile(const std::string& name) {
  return std::find_if(kDataFiles.begin(), kDataFiles.end(),
                      [&name](const char* data) { return name == data; }) != kDataFiles.end();
}

// An absent or unreadable manifest gives an empty map. WhatToDo then has no recorded hash for any
// file, so the files already present are kept.
Manifest ReadManifest(const fs::path& dir) {
  std::string text;
  Manifest manifest;
  if (platform::ReadFileCapped((dir / kShippedManifest).c_str(), kManifestLimit, &text) !=
      platform::ReadResult::kRead) {
    return manifest;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t gap = line.find("  ");
    // The hash takes columns 0 to 63, the two spaces 64 and 65, the name starts at 66. Finding the
    // gap at exactly 64 also proves the line has at least 66 characters, so substr(66) cannot
    // throw. Other lines are skipped, and of two lines for one name the later wins.
    if (gap != 64 || !IsDataFile(line.substr(66))) continue;
    manifest[line.substr(66)] = line.substr(0, 64);
  }
  return manifest;
}

bool WriteManifest(const fs::path& dir, const Manifest& manifest) {
  std::string text;
  for (const auto& [name, hash] : manifest)
    text.append(hash).append("  ").append(name).append("\n");
  return platform::WriteFileSafely((dir / kShippedManifest).c_str(), text.data(), text.size());
}

// The SHA-256 of a regular file's content in hex; empty when it cannot be read (or this build
// has no SHA-256: then nothing is ever taken for an earlier copy).
std::string HashOf(const fs::path& file) {
  std::string bytes;
  if (platform::ReadFileCapped(file.c_str(), kDataFileLimit, &bytes) != platform::ReadResult::kRead)
    return {};
  return Sha256Hex(bytes);
}

// What to do with one data file of the game directory.
enum class Fill { kKeep, kCopy, kReplace };

// The link itself is examined, not its target, so a symbolic link, even a dangling one, counts as
// present and is kept.
Fill WhatToDo(const fs::path& mine, const std::string& shipped, const std::string& recorded) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(mine, error);
  if (!fs::exists(status)) return Fill::kCopy;
  // Only a plain file that is still exactly what was copied is the installation's to renew.
  if (!fs::is_regular_file(status) || recorded.empty() || shipped.empty()) return Fill::kKeep;
  const std::string now = HashOf(mine);
  // With A recorded, a file that hashes to A is replaced when B is shipped and kept when A is
  // still shipped. A file that hashes to C was changed since the copy and is kept. An unreadable
  // file hashes to empty, which never equals the non-empty record.
  return now == recorded && now != shipped ? Fill::kReplace : Fill::kKeep;
}

}  // namespace

fs::path UserGameDir(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && fs::path(xdg_data_home).is_absolute()) {
    return fs::path(xdg_data_home) / "vorbalix";
  }
  // An empty HOME counts as unset, or the result would be a relative path that depends on the
  // current directory.
  if (home != nullptr && *home != '\0') return fs::path(home) / ".local" / "share" / "vorbalix";
  return {};
}

// Follows the same rules as UserGameDir but names a file, whether or not it exists.
fs::path UserConfigFile(const char* xdg_config_home, const char* home) {
  if (xdg_config_home != nullptr && fs::path(xdg_config_home).is_absolute()) {
    return fs::path(xdg_config_home) / "vorbalix" / "vorbalix.conf";
  }
  if (home != nullptr && *home != '\0') {
    return fs::path(home) / ".config" / "vorbalix" / "vorbalix.conf";
  }
  return {};
}

// Linux keeps this link to the running program. Where it cannot be read, the empty path makes
// DataDirsFor return no directories.
fs::path OwnExecutable() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : exe;
}

std::vector<fs::path> DataDirsFor(const fs::path& exe) {
  if (exe.empty() || !exe.has_parent_path()) return {};
  // Two steps up from the program: /usr/bin/vorbalix gives /usr, and so /usr/share/vorbalix and
  // then /usr/share/games/vorbalix. Neither is checked here; DataDirInUse does that, and the order
  // is the order of preference.
  const fs::path prefix = exe.parent_path().parent_path();
  std::vector<fs::path> dirs = {prefix / "share" / "vorbalix",
                                prefix / "share" / "games" / "vorbalix"};
  std::error_code error;
  if (fs::is_regular_file(prefix / "CMakeCache.txt", error)) dirs.push_back(prefix / "data");
  return dirs;
}

fs::path DataDirInUse(const std::vector<fs::path>& sources) {
  for (const fs::path& source : sources) {
    if (HoldsLevels(source)) return source;
  }
  return {};
}

GameDirPlaces DefaultPlaces() {
  GameDirPlaces places;
  std::error_code error;
  // If the current directory cannot be determined this is empty, and HoldsLevels then answers no.
  places.current = fs::current_path(error);
  places.user = UserGameDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  places.sources = DataDirsFor(OwnExecutable());
  // Last, where the configured installation puts the data, for a program copied elsewhere alone.
  places.sources.emplace_back(VORBALIX_DATADIR);
  return places;
}

// The order of choices repeats that of ChooseGameDir, so a change to one needs the same change in
// the other. Joining with an absolute option yields the option alone; a relative one is taken from
// the starting directory.
fs::path GameDirFor(const std::optional<std::string>& dir_option, const GameDirPlaces& places) {
  if (dir_option) return places.current / *dir_option;
  if (HoldsLevels(places.current) || places.user.empty()) return places.current;
  return places.user;
}

std::string WhereText(const fs::path& game_dir, const fs::path& config, const fs::path& data_dir) {
  const auto line = [](const char* what, const fs::path& path, const char* none) {
    return std::string(what) + (path.empty() ? std::string(none) : path.string()) + "\n";
  };
  return line("game directory: ", game_dir, "(none)") + line("settings file:  ", config, "(none)") +
         line("data directory: ", data_dir, "(none found: the game plays its built-in maze)");
}

// An empty result means no hash is known. WhatToDo then keeps each file that is present, while
// FillGameDir still copies the missing ones and records nothing for them.
std::string Sha256Hex(const std::string& bytes) {
#ifdef VORBALIX_HAVE_SHA256
  return platform::Sha256Hex(bytes);
#else
  (void)bytes;
  return {};
#endif
}

std::vector<std::string> FillGameDir(const fs::path& dir, const fs::path& source,
                                     std::vector<std::string>* notes) {
  // The manifest is edited in memory file by file and written once at the end; the copy in
  // `before` tells whether anything changed, so an ordinary start writes nothing.
  Manifest manifest = ReadManifest(dir);
  const Manifest before = manifest;
  std::vector<std::string> copied, renewed;
  for (const char* name : kDataFiles) {
    std::error_code error;
    if (!fs::is_regular_file(source / name, error)) continue;
    const std::string shipped = HashOf(source / name);
    // Indexing the map adds an empty entry for a name not yet recorded; those still empty are
    // erased after the loop.
    const Fill fill = WhatToDo(dir / name, shipped, manifest[name]);
    // For example, a file put there by hand that hashes to B while B is shipped gets B recorded,
    // so a later installation shipping C can renew it. Without the record it would be kept
    // forever.
    if (fill == Fill::kKeep) {
      // A copy that is what this installation ships counts as its copy from now on.
      if (!shipped.empty() && manifest[name] != shipped && HashOf(dir / name) == shipped)
        manifest[name] = shipped;
      continue;
    }
    // A new copy never goes over a file that appeared meanwhile (another game starting).
    if (fill == Fill::kCopy && fs::exists(fs::symlink_status(dir / name, error))) continue;
    // The record changes only after a successful copy. After a failure the old hash stays, so the
    // next start reaches the same decision and tries again.
    if (platform::CopyFileSafely((source / name).c_str(), (dir / name).c_str(), kDataFileLimit)) {
      copied.push_back(name);
      if (fill == Fill::kReplace) renewed.push_back(name);
      manifest[name] = shipped;
    } else {
      notes->push_back(platform::MessagePrefix() + "could not copy " + (source / name).string() +
                       " to " + dir.string());
    }
  }
  // This must come before the comparison: ReadManifest never yields an empty hash, so leftover
  // empty entries would make the manifest look changed at every start.
  std::erase_if(manifest, [](const auto& entry) { return entry.second.empty(); });
  if (manifest != before && !WriteManifest(dir, manifest)) {
    notes->push_back(platform::MessagePrefix() + "could not write " +
                     (dir / kShippedManifest).string());
  }
  if (!renewed.empty()) {
    std::string names;
    for (const std::string& name : renewed) names += (names.empty() ? "" : ", ") + name;
    notes->push_back(platform::MessagePrefix() + "the installed game is newer: " + names +
                     " renewed in " + dir.string());
  }
  return copied;
}

bool ChooseGameDir(const std::optional<std::string>& dir_option, const GameDirPlaces& places,
                   GameDir* chosen, std::string* message) {
  *chosen = {};
  std::error_code error;
  if (dir_option) {
    const fs::path dir = fs::path(*dir_option);
    // A directory that already exists is no error here. A directory named by the option is never
    // filled from the data.
    fs::create_directories(dir, error);
    if (error || !fs::is_directory(dir, error)) {
      *message = platform::MessagePrefix() + "cannot use the directory " + *dir_option + ": " +
                 (error ? error.message() : std::string("not a directory")) + "\n";
      return false;
    }
    chosen->path = dir;
    return true;
  }
  if (HoldsLevels(places.current) || places.user.empty()) {
    chosen->path = places.current;
    return true;
  }
  fs::create_directories(places.user, error);
  if (error || !fs::is_directory(places.user, error)) {
    // Failing to make the user directory does not stop the game: the player gets a note and the
    // current directory is used. Only the option's branch returns false.
    chosen->notes.push_back(platform::MessagePrefix() + "cannot make " + places.user.string() +
                            "; playing in the current directory");
    chosen->path = places.current;
    return true;
  }
  chosen->path = places.user;
  // The result is true even if some copies failed; those failures reach the player through the
  // notes.
  if (const fs::path source = DataDirInUse(places.sources); !source.empty()) {
    FillGameDir(places.user, source, &chosen->notes);
    return true;
  }
  // Without a source, the user directory may still hold levels.dat from an earlier start, and then
  // there is nothing to tell.
  if (!HoldsLevels(places.user)) {
    chosen->notes.push_back(platform::MessagePrefix() +
                            "no game data found; playing the built-in maze in " +
                            places.user.string());
  }
  return true;
}

}  // namespace vorbalix::app
