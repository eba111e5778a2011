// The four data files held open for the run: opening, checking, keeping and rebuilding; the date.
#include "records/datafiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/program_name.h"
#include "records/gameslot.h"
#include "records/levels.h"
#include "records/safefiles.h"
#include "records/scores.h"
#include "state/maze.h"

namespace vorbalix {

FILE* fScore = nullptr;
FILE* fLevels = nullptr;
FILE* fGames = nullptr;
FILE* fColors = nullptr;
uint8_t ScoreFile = 0;
uint8_t LevelsFile = 0;
uint8_t GamesFile = 0;
uint8_t ColorsFile = 0;
uint32_t Levels = 0;

uint8_t DAY = 0;
uint8_t MON = 0;
uint16_t YEAR = 0;

namespace {

// The default name: the first 11 characters of "Vorbalix    ".
constexpr char kDefaultName[] = "Vorbalix   ";
static_assert(sizeof kDefaultName == 12);

// What start-up finds in the place of top.dat or games.dat. Only a file whose size or content
// fails the check is damaged; one that cannot be opened or read for another reason (a disk
// error, no permission, a pipe or a device) is left alone.
enum class Found : uint8_t { kUsable, kMissing, kDamaged, kLink, kUnusable };

void Close(FILE*& stream) {
  if (stream != nullptr) std::fclose(stream);
  stream = nullptr;
}

// Closes the stream keeping errno as the failure left it.
void CloseAfter(FILE*& stream) {
  const int error = errno;
  Close(stream);
  errno = error;
}

Found NotOpened() {
  if (errno == ENOENT) return Found::kMissing;
  return errno == ELOOP ? Found::kLink : Found::kUnusable;
}

void Say(const std::string& line) {
  std::fprintf(stderr, "%s%s\n", platform::MessagePrefix().c_str(), line.c_str());
}

std::string ScorePlace = kScoreName;
std::string GamesPlace = kGamesName;
// Why a data file's symbolic link is not followed (the directory others can write).
std::string ScoreLinkRefused;
std::string GamesLinkRefused;

// Every game holds a shared lock on its directory for its run, so that the next one to start
// there can tell the player that another is running.
int DirectoryLock = -1;

// True when no other game runs in the directory.
bool AloneInTheDirectory() {
  if (DirectoryLock >= 0) close(DirectoryLock);
  DirectoryLock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DirectoryLock < 0) return true;
  const bool alone = flock(DirectoryLock, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
  if (!alone) {
    Say("another game is running in this directory; the scores and saves of both are kept");
  }
  flock(DirectoryLock, LOCK_SH | LOCK_NB);  // a directory someone keeps locked is played unlocked
  return alone;
}

long SizeOf(FILE* stream) {
  if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
  return std::ftell(stream);
}

void OpenLevels() {
  // Only ever read: a read-only copy serves.
  fLevels = platform::OpenFile(kLevelsName, platform::FileAccess::kRead);
  const long size = fLevels != nullptr ? SizeOf(fLevels) : -1;
  Levels = size >= kLevelRecordBytes ? static_cast<uint32_t>(size / kLevelRecordBytes) : 0;
  LevelsFile = Levels >= 1 ? 1 : 0;
  if (!LevelsFile) {
    Close(fLevels);
    Levels = 1;
  }
}

Found FindScore() {
  Close(fScore);
  fScore = platform::OpenFile(ScorePath(), platform::FileAccess::kUpdate);
  if (fScore == nullptr) return NotOpened();
  if (std::fseek(fScore, 0, SEEK_SET) != 0) {
    CloseAfter(fScore);
    return Found::kUnusable;
  }
  for (ScoreEntry& entry : Best) {
    uint8_t record[kScoreRecordBytes];
    if (std::fread(record, 1, sizeof record, fScore) != sizeof record) {
      const bool failed = std::ferror(fScore) != 0;
      CloseAfter(fScore);
      return failed ? Found::kUnusable : Found::kDamaged;
    }
    entry = UnpackScoreEntry(record);
  }
  ForgetUnsavedEntries();
  return Found::kUsable;
}

Found FindGames() {
  Close(fGames);
  fGames = platform::OpenFile(GamesPath(), platform::FileAccess::kUpdate);
  if (fGames == nullptr) return NotOpened();
  const long size = SizeOf(fGames);
  if (size == kGamesFileBytes) return Found::kUsable;
  CloseAfter(fGames);
  return size < 0 ? Found::kUnusable : Found::kDamaged;
}

// The usable flag for what `found` in `place` says: a damaged file is kept under another name
// and made anew by `rebuild`, as a missing one is. A link the game does not follow is left
// alone, link and target, with one line naming the directory others can write.
uint8_t Settle(const char* name, const char* place, const std::string& refused, const char* without,
               Found found, uint8_t (*rebuild)(), uint8_t (*reopen)()) {
  const int error = errno;  // why the file was not found usable
  const std::string file = name;
  switch (found) {
    case Found::kUsable:
      return 1;
    case Found::kUnusable:
      Say("cannot use " + file + " (" + platform::FileFault(error) + "); playing without " +
          without);
      return 0;
    case Found::kLink:
      Say(file + " is a symbolic link, and others can change " +
          (refused.empty() ? std::string("where it leads") : refused) +
          ": the game leaves it alone and plays without " + without);
      return 0;
    case Found::kDamaged:
      if (!Replaceable(place) || !KeepDamagedCopy(place)) {
        Say("cannot keep a copy of the damaged " + file + "; it stays as it is, and the game " +
            "plays without " + without);
        return 0;
      }
      break;
    case Found::kMissing:
      break;
  }
  if (rebuild() && reopen()) return 1;
  Say("cannot make " + file + "; playing without " + without);
  return 0;
}

// Rebuilt files leave nothing half-written behind; a leftover of a stopped rebuild goes (but
// not while another game runs here: it may be its replacement in the making).
void RemoveLeftovers() {
  for (const char* name : {ScorePath(), GamesPath()}) {
    unlink((std::string(name) + ".tmp").c_str());
  }
}

// A top.dat or games.dat kept elsewhere through a link is followed where only the player can
// change the way there; elsewhere the link stays as it is and its feature is off for the run.
void FindPlaces() {
  ScoreLinkRefused.clear();
  GamesLinkRefused.clear();
  FollowPlayersLink(kScoreName, &ScorePlace, &ScoreLinkRefused);
  FollowPlayersLink(kGamesName, &GamesPlace, &GamesLinkRefused);
}

}  // namespace

void GetDate() {
  const platform::Date today = platform::Today();
  DAY = today.day;
  MON = today.month;
  YEAR = today.year;
}

uint8_t ReadScore() {
  return FindScore() == Found::kUsable ? 1 : 0;
}

uint8_t WriteScore() {
  Close(fScore);
  GetDate();
  uint8_t bytes[kScoreFileBytes];
  for (int k = 0; k < kBestCount; ++k) {
    ScoreEntry& entry = Best[k];
    std::memcpy(entry.PlayerName, kDefaultName, sizeof entry.PlayerName);
    entry.Points = 0;
    entry.LevelReached = 0;
    entry.Day = DAY;
    entry.Month = MON;
    entry.Year = YEAR;
    PackScoreEntry(entry, bytes + kScoreRecordBytes * k);
  }
  return ReplaceFile(ScorePath(), bytes, sizeof bytes) ? 1 : 0;
}

uint8_t ReadGames() {
  return FindGames() == Found::kUsable ? 1 : 0;
}

uint8_t WriteGames() {
  Close(fGames);
  uint8_t slot[kSlotBytes];
  PackGameSlot(EmptyGameSlot(Level), slot);
  uint8_t bytes[kGamesFileBytes];
  for (int n = 0; n < kSlots; ++n) std::memcpy(bytes + kSlotBytes * n, slot, kSlotBytes);
  return ReplaceFile(GamesPath(), bytes, sizeof bytes) ? 1 : 0;
}

const char* ScorePath() {
  return ScorePlace.c_str();
}

const char* GamesPath() {
  return GamesPlace.c_str();
}

void OpenFiles() {
  FindPlaces();
  if (AloneInTheDirectory()) RemoveLeftovers();
  OpenLevels();
  ScoreFile = Settle(kScoreName, ScorePath(), ScoreLinkRefused, "the score table", FindScore(),
                     WriteScore, ReadScore);
  // Without the file the game has no table: none of what a damaged file or a rebuild that could
  // not be written left in it stays (the state a replay gives back for an unusable table).
  if (ScoreFile != 1) std::fill(std::begin(Best), std::end(Best), ScoreEntry{});
  RecoverJournal(GamesPath());
  GamesFile = Settle(kGamesName, GamesPath(), GamesLinkRefused, "saved games", FindGames(),
                     WriteGames, ReadGames);
  ColorsFile = ReadColors();
}

void CloseFiles() {
  if (DirectoryLock >= 0) close(DirectoryLock);
  DirectoryLock = -1;
  Close(fScore);
  Close(fLevels);
  Close(fGames);
  Close(fColors);
}

bool SyncFile(FILE* stream) {
  if (stream == nullptr) return false;
  const bool flushed = std::fflush(stream) == 0;
  const int error = errno;
  const bool synced = platform::SyncFd(fileno(stream));
  if (!flushed) errno = error;  // the first failure is the one to tell
  return synced && flushed;
}

}  // namespace vorbalix
