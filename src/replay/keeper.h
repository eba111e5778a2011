// Keeping one replay per game in replays/ of the game directory, as the games of a run end.
#pragma once

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "replay/file_looks.h"
#include "replay/game_log.h"
#include "replay/replay_file.h"

namespace vorbalix::replay {

// The shipped data files: their digests and bytes, read once from the data directory.
struct ShippedData {
  struct File {
    std::string name;
    std::string sha256;  // empty when the data directory lacks the file
    std::string bytes;
  };
  std::vector<File> files;
  const File* Find(std::string_view name) const;
};
ShippedData ReadShippedData(const std::filesystem::path& data_dir);

// What the run found in the game directory (the current one) once start-up opened the files.
void TakeDataIdentities(const ShippedData& shipped, Replay* replay);
void TakePlayerFiles(Replay* replay);

// The name of a kept replay: the local time of its end, then the score, so that a listing sorts
// by time and shows the score; "_table" when the game entered the score table (kept for good),
// "_completed" for the one kept at the completion screen while the game goes on.
std::string KeptName(const std::tm& local, int ms, const GameFacts& facts);

// Removes the kept replays in `dir` beyond the `keep` most recent, sparing every one of a game
// that entered the score table.
void PruneKept(const std::filesystem::path& dir, size_t keep);

constexpr size_t kKeptRecent = 100;
constexpr const char* kKeptDir = "replays";

// Installed for a run of the game: writes the replays as the games end. One per run.
class Keeper {
 public:
  Keeper(std::string program_version, const std::filesystem::path& data_dir);
  ~Keeper();

 private:
  void FilesOpened();
  void AtPoint(size_t game, const GameFacts& facts);
  std::string Text(size_t game, const GameFacts& facts) const;

  Replay start_;  // program, data and files; the script and checks are added at each write
  ShippedData shipped_;
  std::unique_ptr<GameLog> log_;
  std::unique_ptr<FileLooks> looks_;  // from the files' opening on
  std::string provisional_;           // the completion screen's replay of the game under way
  bool said_ = false;
};

}  // namespace vorbalix::replay
