// Keeping one replay per game in replays/ of the game directory, as the games of a run end.
#include "replay/keeper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/hashing.h"
#include "platform/machine.h"
#include "platform/program_name.h"
#include "records/datafiles.h"
#include "records/safefiles.h"

namespace vorbalix::replay {
namespace {

namespace fs = std::filesystem;

// Data files larger than this are named by the digest of their first bytes and never carried.
constexpr size_t kMaxDataBytes = size_t{3} << 20;
// Seven characters long, the length PruneKept compares against so that a bare extension is not
// taken for a replay.
constexpr const char* kExtension = ".replay";

}  // namespace

// The pointer leads into files and holds only until that vector changes.
const ShippedData::File* ShippedData::Find(std::string_view name) const {
  for (const File& f : files) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Every name in kDataFileNames gets an entry, even when its file can't be read. Such an entry has
// an empty digest, which equals no real one, so TakeDataIdentities treats the game's own file as
// different.
ShippedData ReadShippedData(const fs::path& data_dir) {
  ShippedData shipped;
  for (const char* name : kDataFileNames) {
    ShippedData::File file{name, "", ""};
    if (!data_dir.empty() && platform::ReadFileCapped((data_dir / name).c_str(), kMaxDataBytes,
                                                      &file.bytes) == platform::ReadResult::kRead) {
      file.sha256 = platform::Sha256Hex(file.bytes);
    } else {
      // A read that did not succeed may have left part of the file here.
      file.bytes.clear();
    }
    shipped.files.push_back(std::move(file));
  }
  return shipped;
}

// Reads the files from the current directory. Each ends up as missing, as a digest alone, or as a
// digest with its bytes.
void TakeDataIdentities(const ShippedData& shipped, Replay* replay) {
  replay->data.clear();
  for (const char* name : kDataFileNames) {
    DataIdentity data;
    data.name = name;
    std::string bytes;
    const platform::ReadResult read = platform::ReadFileCapped(name, kMaxDataBytes, &bytes);
    if (read == platform::ReadResult::kMissing) {
      data.missing = true;
    } else {
      data.sha256 = platform::Sha256Hex(bytes);
      const ShippedData::File* same = shipped.Find(name);
      // The bytes go along only when the file was read whole and differs from the shipped copy;
      // otherwise the digest is enough to name it.
      if (read == platform::ReadResult::kRead && (same == nullptr || same->sha256 != data.sha256))
        data.bytes = std::move(bytes);
    }
    replay->data.push_back(std::move(data));
  }
}

void TakePlayerFiles(Replay* replay) {
  replay->files.clear();
  // The table as the game took it in; the saved games as they are on disk (read when chosen).
  PlayerFile top{kScoreName, ScoreFile != 1, ScoreFile == 1 ? PackedBest() : ""};
  PlayerFile games{kGamesName, GamesFile != 1, ""};
  // A file the game had open can still fail to be read here; it is then marked unusable and
  // emptied, so that partial bytes don't pass for its content.
  if (GamesFile == 1 && platform::ReadFileCapped(kGamesName, kGamesFileBytes, &games.bytes) !=
                            platform::ReadResult::kRead) {
    games.unusable = true;
    games.bytes.clear();
  }
  replay->files.push_back(std::move(top));
  replay->files.push_back(std::move(games));
}

// The stamp comes first and is padded to fixed widths (37 ms becomes .037), so sorting the names
// as text sorts them by time, which PruneKept relies on. A score of 1250 that entered the table
// ends in _score-1250_table.replay.
std::string KeptName(const std::tm& local, int ms, const GameFacts& facts) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
  std::string name = std::string(stamp) + "_score-" + std::to_string(facts.score);
  if (facts.point == CheckPoint::kCompletion) name += "_completed";
  if (facts.entered_table) name += "_table";
  return name + kExtension;
}

// Looks only at names older than the newest `keep`: of 12 replays with keep 10, the first two in
// order. Those marked _table are spared, those marked only _completed are not. A directory that
// can't be opened yields no names.
void PruneKept(const fs::path& dir, size_t keep) {
  std::error_code error;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 7 && name.ends_with(kExtension) && entry.is_regular_file(error))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  const size_t recent_from = names.size() > keep ? names.size() - keep : 0;
  for (size_t k = 0; k < recent_from; ++k) {
    if (names[k].find("_table") != std::string::npos) continue;
    fs::remove(dir / names[k], error);
  }
}

Keeper::Keeper(std::string program_version, const fs::path& data_dir)
    : shipped_(ReadShippedData(data_dir)) {
  start_.program = std::move(program_version);
  log_ = std::make_unique<GameLog>(
      GameLog::Hooks{[this] { FilesOpened(); },
                     [this](size_t game, const GameFacts& facts) { AtPoint(game, facts); }});
}

Keeper::~Keeper() = default;

// Runs on the kFilesOpened event. The player's files must be taken before the watch is made, as it
// starts from their content.
void Keeper::FilesOpened() {
  TakeDataIdentities(shipped_, &start_);
  TakePlayerFiles(&start_);
  // The old watch's destructor clears FileWatch; if it ran after the new one was made, it would
  // remove the new one's hooks.
  looks_.reset();  // one watch at a time
  looks_ = std::make_unique<FileLooks>(start_.files);
}

// The replay covers the run from its start, not this game alone: all input recorded so far, with
// the checks of the earlier games before this one's.
std::string Keeper::Text(size_t game, const GameFacts& facts) const {
  const platform::Machine& machine = platform::TheMachine();
  Replay replay = start_;
  replay.script.seed = machine.options().seed;
  replay.script.date = machine.options().date;
  replay.script.tick = machine.options().tick;
  replay.script.events = machine.recorded();
  if (looks_) replay.looks = looks_->looks();
  platform::ScriptEvent end;
  end.at_us = machine.now_us() + 1;  // just after the last thing the game did
  end.kind = platform::EventKind::kEnd;
  replay.script.events.push_back(end);
  const std::vector<GameFacts>& ended = log_->ended();
  // At its end a game is already in ended, at completion not yet. Cutting at its number keeps it
  // from appearing twice: for game 2 both cases take games 0 and 1, and facts follows.
  replay.checks.assign(ended.begin(),
                       ended.begin() + static_cast<long>(std::min(game, ended.size())));
  replay.checks.push_back(facts);
  return WriteReplay(replay);
}

void Keeper::AtPoint(size_t game, const GameFacts& facts) {
  const std::string text = Text(game, facts);
  const auto wall = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&seconds, &local);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count() %
      1000);
  std::string name;
  errno = 0;
  bool written = ::mkdir(kKeptDir, 0777) == 0 || errno == EEXIST;
  // Two games ending in one millisecond (a headless run) take the next free one.
  for (int step = 0; written && step < 1000; ++step) {
    // Each try starts again from the unshifted time. With ms 998, step 3 makes 1001: one second
    // more and .001, and mktime carries a second of 60 into the minute.
    std::tm at = local;
    at.tm_sec += (ms + step) / 1000;
    std::mktime(&at);
    name = std::string(kKeptDir) + "/" + KeptName(at, (ms + step) % 1000, facts);
    written = platform::WriteNewFile(name.c_str(), text.data(), text.size());
    // Only a name already taken is worth another try; a different error would meet the next name
    // too.
    if (written || errno != EEXIST) break;
  }
  // said_ holds this message to one, however many games fail to be kept.
  if (!written && !said_) {
    said_ = true;
    std::fprintf(stderr, "%scannot keep the replay of this game in %s/: %s\n",
                 platform::MessagePrefix().c_str(), kKeptDir, std::strerror(errno));
  }
  if (facts.point == CheckPoint::kEnd && !provisional_.empty()) {
    ::unlink(provisional_.c_str());  // the whole game's replay holds all of it
    provisional_.clear();
  }
  if (written && facts.point == CheckPoint::kCompletion) {
    // The earlier provisional replay goes only once the newer one is on disk.
    if (!provisional_.empty()) ::unlink(provisional_.c_str());
    provisional_ = name;
  }
  if (written) PruneKept(kKeptDir, kKeptRecent);
}

}  // namespace vorbalix::replay
