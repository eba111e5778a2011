// A replay: a key script with its format, program, data identities, the files the run found
// and one check line per game. Read and written here; the format is docs/replay-format.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/script.h"

namespace vorbalix::replay {

// The version of the replay format. It goes up whenever the same keys would make the game play
// differently (a change of a rule, of timing, of what a check line digests) or when a line
// changes its meaning; a program plays only its own version.
constexpr int kFormatVersion = 1;

// What a verifier refuses before any play.
constexpr size_t kMaxReplayBytes = size_t{4} << 20;
constexpr uint64_t kMaxVirtualUs = uint64_t{24} * 3600 * 1000 * 1000;

// The data files the game reads, named by their digest in every replay.
constexpr std::array<const char*, 12> kDataFileNames = {
    "levels.dat", "colors.dat", "palette.dat", "title.dat", "menu.dat",  "list.dat",
    "best.dat",   "help1.dat",  "help2.dat",   "help3.dat", "help4.dat", "help5.dat"};
// The player's files whose contents at the start of the run a replay carries.
constexpr std::array<const char*, 2> kPlayerFileNames = {"top.dat", "games.dat"};

struct DataIdentity {
  std::string name;
  bool missing = false;              // the run found no such file
  std::string sha256;                // of the bytes the run found
  std::optional<std::string> bytes;  // given when they are not the shipped ones
};

struct PlayerFile {
  std::string name;
  bool unusable = false;  // the game could not use the file (it played without it)
  std::string bytes;      // what the game took in at start
};

// What the run found of a player's file after its start that neither the file as it began nor
// the game's own writes explain: another game in the same directory changed it, or held its lock.
struct FileLook {
  std::string name;   // top.dat or games.dat
  uint64_t n = 0;     // the game's n-th read (found) or lock (busy) of the file since its start
  bool busy = false;  // the lock was held by another program all the while
  std::string bytes;  // what the read found (at most the file's usual size)

  bool operator==(const FileLook&) const = default;
};

// Where a game's check line is taken: at its end, or when it showed the completion screen (a
// replay kept then, while the game went on).
enum class CheckPoint : uint8_t { kEnd, kCompletion };

// What one game did, as a check line holds it and as the verifier finds it by playing.
struct GameFacts {
  CheckPoint point = CheckPoint::kEnd;
  uint32_t score = 0;
  uint32_t level = 0;  // the level reached
  uint32_t mazes = 0;  // the mazes cleared
  bool completed = false;
  std::string code;  // the completion screen's check code as shown; empty when not reached
  std::string name;  // typed into the score table (UTF-8)
  bool entered_table = false;
  platform::Date date{1, 1, 2000};
  uint64_t start_us = 0, end_us = 0;
  uint64_t frames = 0;
  bool loaded = false;
  bool new_game = true;
  std::string digest;  // SHA-256 of the game's state and the screen at the check point

  bool operator==(const GameFacts&) const = default;
};

struct Replay {
  int format = kFormatVersion;
  std::string program;
  platform::Script script;  // seed, date, tick and the events; shot and crash events dropped
  std::vector<DataIdentity> data;
  std::vector<PlayerFile> files;
  std::vector<FileLook> looks;  // in the order the run met them
  std::vector<GameFacts> checks;

  const DataIdentity* Data(std::string_view name) const;
};

// Why a text is not a replay that can be played (the verifier's status 2).
struct Refusal {
  std::string reason;  // "not a replay", "unknown format version 7", ...
};

// Reads a replay; false with the reason when it is not one of this format, or beyond the limits.
bool ReadReplay(std::string_view text, Replay* replay, Refusal* refusal);

// The replay's text. ReadReplay reads it back to the same replay.
std::string WriteReplay(const Replay& replay);

// "2027-01-03".
std::string DateText(const platform::Date& date);

}  // namespace vorbalix::replay
