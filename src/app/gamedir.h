// The game directory: where the game's files live, chosen and made ready before the game starts.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/shipped_data.h"

namespace vorbalix::app {

struct GameDirPlaces {
  std::filesystem::path current;  // the directory the program started in
  std::filesystem::path user;     // the per-user game directory; empty when none can be named
  std::vector<std::filesystem::path> sources;  // where the data may be, the first with levels.dat
};

// $XDG_DATA_HOME/vorbalix, else $HOME/.local/share/vorbalix; empty without either (an
// XDG_DATA_HOME that is not absolute does not count).
std::filesystem::path UserGameDir(const char* xdg_data_home, const char* home);

// $XDG_CONFIG_HOME/vorbalix/vorbalix.conf, else $HOME/.config/vorbalix/vorbalix.conf; empty
// without either (an XDG_CONFIG_HOME that is not absolute does not count).
std::filesystem::path UserConfigFile(const char* xdg_config_home, const char* home);

// The running program's own file; empty when it cannot be known.
std::filesystem::path OwnExecutable();

// Where the data of the program `exe` may be, found from the program's own place so that an
// installed tree can be moved: share/vorbalix beside its bin/, share/games/vorbalix beside its
// games/ (the games layout of Debian: /usr/games and /usr/share/games), and, for a program in a
// build tree (its parent holds CMakeCache.txt), the data/ the build made there.
std::vector<std::filesystem::path> DataDirsFor(const std::filesystem::path& exe);

// The first of `sources` that holds levels.dat; empty when none does.
std::filesystem::path DataDirInUse(const std::vector<std::filesystem::path>& sources);

// The places of this process: its environment and the data found from its own place.
GameDirPlaces DefaultPlaces();

struct GameDir {
  std::filesystem::path path;
  std::vector<std::string> notes;  // what a player should know (lines for stderr)
};

// With --dir: that directory, created if missing, as it is. Without: the current directory if it
// holds levels.dat, else the user directory, created and filled (FillGameDir) from the first
// source that holds levels.dat. Returns false with
// `message` only when --dir cannot be made.
bool ChooseGameDir(const std::optional<std::string>& dir_option, const GameDirPlaces& places,
                   GameDir* chosen, std::string* message);

// The directory ChooseGameDir would take, without making or filling anything.
std::filesystem::path GameDirFor(const std::optional<std::string>& dir_option,
                                 const GameDirPlaces& places);

// What --where prints: the game directory, the settings file and the data directory.
std::string WhereText(const std::filesystem::path& game_dir, const std::filesystem::path& config,
                      const std::filesystem::path& data_dir);

// What was copied into a game directory: the SHA-256 of each data file as shipped.
constexpr const char* kShippedManifest = "shipped.sha256";

// The SHA-256 of `bytes` in lower-case hex; empty in a build without SHA-256 (the page).
std::string Sha256Hex(const std::string& bytes);

// Copies the data files that `dir` lacks from `source`, and renews a copy that is still exactly
// what an earlier installation shipped (kShippedManifest remembers each) when `source` ships
// another; a file the player changed stays, and top.dat and games.dat are never touched.
// Returns the names copied or renewed; `notes` gets a line for each failure and one naming
// the renewed files.
std::vector<std::string> FillGameDir(const std::filesystem::path& dir,
                                     const std::filesystem::path& source,
                                     std::vector<std::string>* notes);

}  // namespace vorbalix::app
