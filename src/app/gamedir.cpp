// The game directory: --dir, the current directory, or the per-user one filled from the data.
#include "app/gamedir.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace vorbalix::app {

namespace {

namespace fs = std::filesystem;

bool HoldsLevels(const fs::path& dir) {
  std::error_code error;
  return !dir.empty() && fs::is_regular_file(dir / "levels.dat", error);
}

// Copies through a temporary name, so that a copy cut short never looks like a data file.
bool CopyNew(const fs::path& from, const fs::path& to) {
  const fs::path part = to.string() + ".part-" + std::to_string(::getpid());
  std::error_code error;
  if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, error)) return false;
  if (fs::exists(to, error)) {
    fs::remove(part, error);
    return false;
  }
  fs::rename(part, to, error);
  if (error) fs::remove(part, error);
  return !error;
}

}  // namespace

fs::path UserGameDir(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && fs::path(xdg_data_home).is_absolute()) {
    return fs::path(xdg_data_home) / "vorbalix";
  }
  if (home != nullptr && *home != '\0') return fs::path(home) / ".local" / "share" / "vorbalix";
  return {};
}

fs::path UserConfigFile(const char* xdg_config_home, const char* home) {
  if (xdg_config_home != nullptr && fs::path(xdg_config_home).is_absolute()) {
    return fs::path(xdg_config_home) / "vorbalix" / "vorbalix.conf";
  }
  if (home != nullptr && *home != '\0') {
    return fs::path(home) / ".config" / "vorbalix" / "vorbalix.conf";
  }
  return {};
}

fs::path OwnExecutable() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : exe;
}

std::vector<fs::path> DataDirsFor(const fs::path& exe) {
  if (exe.empty() || !exe.has_parent_path()) return {};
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
  places.current = fs::current_path(error);
  places.user = UserGameDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  places.sources = DataDirsFor(OwnExecutable());
  // Last, where the configured installation puts the data, for a program copied elsewhere alone.
  places.sources.emplace_back(VORBALIX_DATADIR);
  return places;
}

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

std::vector<std::string> FillGameDir(const fs::path& dir, const fs::path& source,
                                     std::vector<std::string>* notes) {
  std::vector<std::string> copied;
  for (const char* name : kDataFiles) {
    std::error_code error;
    if (fs::exists(dir / name, error) || !fs::is_regular_file(source / name, error)) continue;
    if (CopyNew(source / name, dir / name)) {
      copied.push_back(name);
    } else {
      notes->push_back("vorbalix: could not copy " + (source / name).string() + " to " +
                       dir.string());
    }
  }
  return copied;
}

bool ChooseGameDir(const std::optional<std::string>& dir_option, const GameDirPlaces& places,
                   GameDir* chosen, std::string* message) {
  *chosen = {};
  std::error_code error;
  if (dir_option) {
    const fs::path dir = fs::path(*dir_option);
    fs::create_directories(dir, error);
    if (error || !fs::is_directory(dir, error)) {
      *message = "vorbalix: cannot use the directory " + *dir_option + ": " +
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
    chosen->notes.push_back("vorbalix: cannot make " + places.user.string() +
                            "; playing in the current directory");
    chosen->path = places.current;
    return true;
  }
  chosen->path = places.user;
  if (const fs::path source = DataDirInUse(places.sources); !source.empty()) {
    FillGameDir(places.user, source, &chosen->notes);
    return true;
  }
  if (!HoldsLevels(places.user)) {
    chosen->notes.push_back("vorbalix: no game data found; playing the built-in maze in " +
                            places.user.string());
  }
  return true;
}

}  // namespace vorbalix::app
