// The table of the ten best scores: its stored form, a new entry's place, writing top.dat.
#include "records/scores.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/program_name.h"
#include "records/datafiles.h"
#include "records/safefiles.h"
#include "state/party.h"

namespace vorbalix {

ScoreEntry Best[kBestCount] = {};

namespace {

constexpr int kNameChars = 11;
// Past this a top.dat is rewritten in place rather than copied whole with its tail.
constexpr long kCopyLimit = 1 << 20;

void PackTable(uint8_t* out240) {
  for (int k = 0; k < kBestCount; ++k) PackScoreEntry(Best[k], out240 + kScoreRecordBytes * k);
}

bool WriteTableInPlace() {
  uint8_t bytes[kScoreFileBytes];
  PackTable(bytes);
  if (std::fseek(fScore, 0, SEEK_SET) != 0) return false;
  const bool written = std::fwrite(bytes, 1, sizeof bytes, fScore) == sizeof bytes;
  if (!SyncFile(fScore) || !written) return false;
  WroteOwn(kScoreName, 0, bytes, sizeof bytes);
  return true;
}

// The entries this game put into Best that are not yet on disk, oldest first.
std::vector<ScoreEntry> Pending;

bool SameEntry(const ScoreEntry& a, const ScoreEntry& b) {
  return std::strncmp(a.PlayerName, b.PlayerName, sizeof a.PlayerName) == 0 &&
         a.Points == b.Points && a.LevelReached == b.LevelReached && a.Day == b.Day &&
         a.Month == b.Month && a.Year == b.Year;
}

// The row of a table of kBestCount where a score goes (below every higher one), or -1 when it
// is not among them.
int PlaceOf(const ScoreEntry* table, uint32_t points) {
  int i = 0;
  while (i < kBestCount && table[i].Points > points) ++i;
  return i < kBestCount ? i : -1;
}

// Puts `entry` into the table at `row`, the lowest entry dropping out.
void PutAt(ScoreEntry* table, int row, const ScoreEntry& entry) {
  for (int k = kBestCount - 1; k > row; --k) table[k] = table[k - 1];
  table[row] = entry;
}

// A write whose sync failed may still have reached the file: a pending entry already in the
// table read from disk is not put in again. Each entry on disk stands for one pending entry
// (`found` marks those taken), so two equal entries of this game both stay.
bool FindOnce(const ScoreEntry* table, bool* found, const ScoreEntry& entry) {
  for (int k = 0; k < kBestCount; ++k) {
    if (!found[k] && SameEntry(table[k], entry)) return found[k] = true;
  }
  return false;
}

// Another game in the same directory may have written the table since this one read it: the
// table on disk is read again and this game's new entries go into it, each at its place.
void TakeInTheTableOnDisk() {
  std::string read;
  if (!ReadAgain(fScore, kScoreName, kScoreFileBytes, &read) || read.size() != kScoreFileBytes) {
    return;  // not readable now: this game's own table is written
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(read.data());
  ScoreEntry table[kBestCount] = {};
  for (int k = 0; k < kBestCount; ++k) table[k] = UnpackScoreEntry(bytes + kScoreRecordBytes * k);
  bool found[kBestCount] = {};
  for (const ScoreEntry& entry : Pending) {
    if (FindOnce(table, found, entry)) continue;
    const int row = PlaceOf(table, entry.Points);
    if (row >= 0) PutAt(table, row, entry);
  }
  std::copy(std::begin(table), std::end(table), Best);
}

bool WriteTable() {
  long size = 0;
  if (std::fseek(fScore, 0, SEEK_END) == 0) size = std::ftell(fScore);
  if (size > kCopyLimit) return WriteTableInPlace();
  std::vector<uint8_t> content(static_cast<size_t>(std::max(size, kScoreFileBytes)), 0);
  if (size > kScoreFileBytes && std::fseek(fScore, kScoreFileBytes, SEEK_SET) == 0) {
    const size_t tail = static_cast<size_t>(size - kScoreFileBytes);
    if (std::fread(content.data() + kScoreFileBytes, 1, tail, fScore) != tail) {
      return WriteTableInPlace();
    }
  }
  PackTable(content.data());
  if (!ReplaceFile(ScorePath(), content.data(), content.size())) {
    return WriteTableInPlace();  // a directory we cannot write: the old way, still synced
  }
  WroteOwn(kScoreName, 0, content.data(), kScoreFileBytes);
  std::fclose(fScore);  // the lock on the old file goes with it
  fScore = platform::OpenFile(ScorePath(), platform::FileAccess::kUpdate);
  return true;
}

}  // namespace

void PackScoreEntry(const ScoreEntry& entry, uint8_t* out24) {
  std::memcpy(out24, entry.PlayerName, sizeof entry.PlayerName);
  platform::PutLe32(out24 + 12, entry.Points);
  platform::PutLe32(out24 + 16, entry.LevelReached);
  out24[20] = entry.Day;
  out24[21] = entry.Month;
  platform::PutLe16(out24 + 22, entry.Year);
}

ScoreEntry UnpackScoreEntry(const uint8_t* in24) {
  ScoreEntry entry{};
  std::memcpy(entry.PlayerName, in24, sizeof entry.PlayerName);
  entry.PlayerName[kNameChars] = 0;  // a name without its terminator stays within its field
  entry.Points = platform::GetLe32(in24 + 12);
  entry.LevelReached = platform::GetLe32(in24 + 16);
  entry.Day = in24[20];
  entry.Month = in24[21];
  entry.Year = platform::GetLe16(in24 + 22);
  return entry;
}

void ForgetUnsavedEntries() {
  Pending.clear();
}

int16_t EnterScore(uint32_t points, uint32_t level) {
  const int row = PlaceOf(Best, points);
  if (row < 0) return -1;
  GetDate();
  // Until a name is typed the entry has none, not the name of the entry it displaced.
  const ScoreEntry entry{{}, points, level, DAY, MON, YEAR};
  PutAt(Best, row, entry);
  Pending.push_back(entry);
  if (Pending.size() > kBestCount) Pending.erase(Pending.begin());
  return static_cast<int16_t>(row);
}

// The whole table goes to disk as one replacement of top.dat; bytes past the table stay. The
// games in one directory take turns: read again, put in, written, under one lock.
bool SaveScoreTable(int16_t row) {
  // The entry being named is this game's, also when it was put there by hand.
  if (Pending.empty()) Pending.push_back(Best[row]);
  Pending.back() = Best[row];
  errno = EBADF;  // no stream: top.dat could not be opened again after its last replacement
  const Locked locked =
      fScore != nullptr ? LockFile(fScore, ScorePath(), kScoreName) : Locked::kBusy;
  if (fScore != nullptr && locked == Locked::kBusy) errno = EWOULDBLOCK;
  bool saved = false;
  if (locked != Locked::kBusy) {
    TakeInTheTableOnDisk();
    saved = WriteTable();
  }
  const int error = errno;
  if (locked == Locked::kYes) UnlockFile(fScore);
  if (saved) {
    Pending.clear();
  } else {
    // The entry stays pending: the next name entry of this run puts it in.
    std::fprintf(stderr, "%sthe score table could not be written to %s: %s\n",
                 platform::MessagePrefix().c_str(), kScoreName,
                 error == EWOULDBLOCK ? "another program holds its lock" : std::strerror(error));
  }
  return saved;
}

}  // namespace vorbalix
