// The game directory: where the game's files live, chosen and made ready before the game starts.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorbalix::app {

// The data files the game ships; a player's top.dat and games.dat are not among them.
extern const std::array<const char*, 12> kDataFiles;

struct GameDirPlaces {
  std::filesystem::path current;  // the directory the program started in
  std::filesystem::path user;     // the per-user game directory; empty when none can be named
  std::vector<std::filesystem::path> sources;  // installed data, then the build tree's
};

// $XDG_DATA_HOME/vorbalix, else $HOME/.local/share/vorbalix; empty without either (an
// XDG_DATA_HOME that is not absolute does not count).
std::filesystem::path UserGameDir(const char* xdg_data_home, const char* home);

// The places of this process: its environment and where the game was installed and built.
GameDirPlaces DefaultPlaces();

struct GameDir {
  std::filesystem::path path;
  std::vector<std::string> notes;  // what a player should know (lines for stderr)
};

// With --dir: that directory, created if missing, as it is. Without: the current directory if it
// holds levels.dat, else the user directory, created and given the data files it lacks from
// the first source that holds levels.dat (never overwriting a file). Returns false with
// `message` only when --dir cannot be made.
bool ChooseGameDir(const std::optional<std::string>& dir_option, const GameDirPlaces& places,
                   GameDir* chosen, std::string* message);

// Copies the data files that `dir` lacks from `source`; returns the names copied.
std::vector<std::string> FillGameDir(const std::filesystem::path& dir,
                                     const std::filesystem::path& source,
                                     std::vector<std::string>* notes);

}  // namespace vorbalix::app
