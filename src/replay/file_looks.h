// What another game in the same directory did to the player's files during a run: kept by the
// game's replays, given back by the verifier.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/safefiles.h"
#include "replay/replay_file.h"

namespace vorbalix::replay {

// Watches the player's files (FileWatch) for as long as it lives; one at a time.
class FileLooks {
 public:
  // Keeps every look of the run at the files that the files as they began (`start`, as the
  // replay carries them) and the game's own writes do not explain.
  explicit FileLooks(const std::vector<PlayerFile>& start);
  // Gives back `looks` (a replay's) to the game as it plays the same run again.
  explicit FileLooks(std::vector<FileLook> looks);
  ~FileLooks();
  FileLooks(const FileLooks&) = delete;
  FileLooks& operator=(const FileLooks&) = delete;

  // What was kept so far (or given).
  const std::vector<FileLook>& looks() const { return looks_; }

 private:
  void Install();
  void ReadAgain(const char* name, size_t size, std::string* bytes);
  Locked Lock(const char* name, Locked found);
  const FileLook* Given(const std::string& name, uint64_t n, bool busy) const;

  bool keeping_;
  std::map<std::string, std::string> on_disk_;  // keeping: what a lone game's file would hold
  std::map<std::string, uint64_t> reads_, locks_;
  std::vector<FileLook> looks_;
};

}  // namespace vorbalix::replay
