// Crash-safe writing of the data files: whole-file replacement, the saved-game journal, kept
// copies.
#include "records/safefiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/machine.h"
#include "records/datafiles.h"

namespace vorbalix {

void (*OnWritePoint)(WritePoint point) = nullptr;

namespace {

constexpr uint8_t kJournalMagic[4] = {'V', 'X', 'J', '1'};
// The journal's fields: the magic, the slot's number (16-bit), the slot's bytes, and the CRC-32
// of everything before it.
constexpr size_t kJournalSlotAt = sizeof(kJournalMagic);
constexpr size_t kJournalRecordAt = kJournalSlotAt + 2;
constexpr size_t kJournalCrcAt = kJournalRecordAt + size_t{kSlotBytes};
static_assert(kJournalBytes == kJournalCrcAt + 4);
// The most of a damaged file that is kept: far more than five slots or a score table with its
// tail, far less than a file of any size would make the game write at every start.
constexpr size_t kKeptBytes = 64 * 1024;

void Reached(WritePoint point) {
  if (OnWritePoint != nullptr) OnWritePoint(point);
}

bool ReadWholeFile(const char* name, std::vector<uint8_t>& out, size_t limit) {
  std::string bytes;
  if (platform::ReadFileCapped(name, limit, &bytes) == platform::ReadResult::kFailed) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// Copies the first `limit` bytes of `source` into a new file (O_EXCL), synced; errno EEXIST
// when taken.
bool CopyIntoNewFile(int source, const std::string& name, mode_t mode, size_t limit) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return false;
  bool ok = lseek(source, 0, SEEK_SET) == 0;
  uint8_t chunk[1 << 16];
  ssize_t n = 0;
  while (ok && limit > 0 && (n = read(source, chunk, std::min(sizeof chunk, limit))) != 0) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && platform::WriteAll(fd, chunk, static_cast<size_t>(n));
    if (ok) limit -= static_cast<size_t>(n);
  }
  ok = ok && platform::SyncFd(fd);
  close(fd);
  if (!ok) {
    unlink(name.c_str());
    errno = EIO;
  }
  return ok;
}

// The journal's slot number, or -1 when the journal is torn or not ours.
int CheckJournal(const std::vector<uint8_t>& j) {
  if (j.size() != kJournalBytes) return -1;
  for (size_t k = 0; k < sizeof kJournalMagic; ++k) {
    if (j[k] != kJournalMagic[k]) return -1;
  }
  if (Crc32(j.data(), kJournalCrcAt) != platform::GetLe32(j.data() + kJournalCrcAt)) return -1;
  const int slot = platform::GetLe16(j.data() + kJournalSlotAt);
  return slot < kSlots ? slot : -1;
}

bool WriteSlotInPlace(FILE* games, int slot, const uint8_t* bytes503) {
  if (std::fseek(games, long{kSlotBytes} * slot, SEEK_SET) != 0) return false;
  const bool written = std::fwrite(bytes503, 1, kSlotBytes, games) == size_t{kSlotBytes};
  return SyncFile(games) && written;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// True when only this user (or root) can change what `dir` holds: it belongs to one of them
// and no one else may write it, and each directory above it belongs to one of them and is
// either not writable by others or sticky (as /tmp is: others cannot move what is not theirs).
bool OnlyThePlayerCanChange(const std::string& dir, std::string* why) {
  char* real = realpath(dir.c_str(), nullptr);
  if (real == nullptr) {
    *why = dir + " (" + std::strerror(errno) + ")";
    return false;
  }
  std::string path = real;
  std::free(real);
  const uid_t me = geteuid();
  for (bool holder = true;; holder = false) {
    struct stat info {};
    const bool known = stat(path.c_str(), &info) == 0;
    const bool owned = known && (info.st_uid == me || info.st_uid == 0);
    const bool others_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!owned || (others_write && (holder || (info.st_mode & S_ISVTX) == 0))) {
      *why = path;
      return false;
    }
    if (path == "/") return true;
    path = ParentOf(path);
  }
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool Replaceable(const char* name) {
  struct stat info {};
  if (lstat(name, &info) != 0) return errno == ENOENT;
  if (S_ISLNK(info.st_mode)) return true;  // the link itself is replaced, never its target
  const int fd = open(name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW);  // a pipe must not block
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool ReplaceFile(const char* name, const uint8_t* data, size_t size) {
  if (!Replaceable(name)) return false;
  return platform::WriteFileSafely(name, data, size, [] { Reached(WritePoint::kTempWritten); });
}

bool KeepDamagedCopy(const char* name) {
  // Only a regular file in its own place is kept: never what a link points at, never a device.
  const int source = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (source < 0) return false;
  struct stat old {};
  if (fstat(source, &old) != 0 || !S_ISREG(old.st_mode)) {
    close(source);
    return false;
  }
  const mode_t mode = old.st_mode & 0777;
  // The copy is made whole under a temporary name first and only then linked to the first free
  // kept name, so that a kill during the copy never leaves a kept copy cut short.
  const std::string temp = std::string(name) + ".tmp";
  unlink(temp.c_str());
  const bool copied = CopyIntoNewFile(source, temp, mode, kKeptBytes);
  close(source);
  if (!copied) return false;
  const std::string base = std::string(name) + ".damaged";
  bool kept = false;
  for (int n = 0; n < 10000 && !kept; ++n) {
    const std::string copy = n == 0 ? base : base + std::to_string(n);
    if (link(temp.c_str(), copy.c_str()) == 0) {
      kept = true;
    } else if (errno != EEXIST) {
      // A file system without hard links: the first name that is free takes the copy.
      kept = access(copy.c_str(), F_OK) != 0 && std::rename(temp.c_str(), copy.c_str()) == 0;
      if (!kept) break;
    }  // never over an earlier copy
  }
  unlink(temp.c_str());
  platform::SyncDirectoryOf(temp.c_str());
  if (kept) Reached(WritePoint::kCopyKept);
  return kept;
}

namespace {

// flock without waiting, tried again every few milliseconds of real time until `deadline`: a
// lock held by another process (another game, or anything else) never hangs the game, and a
// stop request (SIGTERM, a closed window) ends the wait at once.
Locked TakeLock(int fd, std::chrono::steady_clock::time_point deadline) {
  constexpr timespec kPoll{0, 20'000'000};
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Locked::kYes;
    if (errno != EWOULDBLOCK && errno != EINTR) return Locked::kNoLocks;
    if (platform::StopRequested() || std::chrono::steady_clock::now() >= deadline) {
      return Locked::kBusy;
    }
    nanosleep(&kPoll, nullptr);  // a signal cuts it short, and the loop looks again
  }
}

}  // namespace

namespace {

Locked TakeOrReopen(FILE*& stream, const char* name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
  for (int tries = 0; stream != nullptr && tries < 100; ++tries) {
    const int fd = fileno(stream);
    if (fd < 0) return Locked::kNoLocks;  // a stream without a descriptor has nothing to lock
    const Locked locked = TakeLock(fd, deadline);
    if (locked != Locked::kYes) return locked;
    struct stat held {
    }, named{};
    const bool same = fstat(fd, &held) == 0 && lstat(name, &named) == 0 &&
                      held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    if (same) return Locked::kYes;
    std::fclose(stream);  // the lock on the replaced file goes with it
    stream = platform::OpenFile(name, platform::FileAccess::kUpdate);
  }
  return Locked::kBusy;
}

}  // namespace

PlayerFileWatch FileWatch;

Locked LockFile(FILE*& stream, const char* name, const char* shown) {
  const Locked found = TakeOrReopen(stream, name);
  if (shown == nullptr || !FileWatch.locked) return found;
  const Locked said = FileWatch.locked(shown, found);
  if (said == Locked::kBusy && found == Locked::kYes) UnlockFile(stream);
  return said;
}

bool ReadAgain(FILE* stream, const char* name, size_t size, std::string* bytes) {
  bytes->assign(size, '\0');
  if (stream == nullptr || std::fseek(stream, 0, SEEK_SET) != 0) {
    bytes->clear();
    return false;
  }
  bytes->resize(std::fread(bytes->data(), 1, size, stream));
  if (FileWatch.read_again) FileWatch.read_again(name, size, bytes);
  return true;
}

void WroteOwn(const char* name, size_t offset, const uint8_t* data, size_t size) {
  if (FileWatch.wrote) FileWatch.wrote(name, offset, data, size);
}

void UnlockFile(FILE* stream) {
  if (stream != nullptr && fileno(stream) >= 0) flock(fileno(stream), LOCK_UN);
}

bool FollowPlayersLink(const char* name, std::string* place, std::string* why) {
  *place = name;
  std::string path = name;
  for (int hops = 0; hops < 8; ++hops) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (!OnlyThePlayerCanChange(ParentOf(path), why)) return false;
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) {
      *why = path + " (" + std::strerror(errno) + ")";
      return false;
    }
    target[n] = 0;
    path = target[0] == '/' ? std::string(target) : ParentOf(path) + "/" + target;
  }
  if (path == name) return true;  // not a link
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    *why = path + " (too many links)";
    return false;
  }
  if (!OnlyThePlayerCanChange(ParentOf(path), why)) return false;
  *place = path;
  return true;
}

bool WriteSlotJournaled(FILE* games, int slot, const uint8_t* bytes503) {
  if (games == nullptr || slot < 0 || slot >= kSlots) return false;
  uint8_t journal[kJournalBytes];
  std::copy(std::begin(kJournalMagic), std::end(kJournalMagic), journal);
  platform::PutLe16(journal + kJournalSlotAt, static_cast<uint16_t>(slot));
  std::copy(bytes503, bytes503 + kSlotBytes, journal + kJournalRecordAt);
  platform::PutLe32(journal + kJournalCrcAt, Crc32(journal, kJournalCrcAt));
  unlink(kJournalName);
  // Without a journal (a directory we cannot write) the save still goes in, only less safely.
  const bool journaled = platform::WriteNewFile(kJournalName, journal, kJournalBytes);
  if (journaled) platform::SyncDirectoryOf(kJournalName);
  Reached(WritePoint::kJournalWritten);
  const bool ok = WriteSlotInPlace(games, slot, bytes503);
  Reached(WritePoint::kSlotWritten);
  if (journaled && ok) {
    unlink(kJournalName);
    platform::SyncDirectoryOf(kJournalName);
  }
  return ok;
}

void RecoverJournal(const char* games_name) {
  struct stat info {};
  if (lstat(kJournalName, &info) != 0) return;
  // A game saving in the same directory holds the lock while its journal is there.
  FILE* games = platform::OpenFile(games_name, platform::FileAccess::kUpdate);
  if (games != nullptr && LockFile(games, games_name) == Locked::kBusy) {
    if (games != nullptr) std::fclose(games);  // its journal, in the making: left to its game
    return;
  }
  std::vector<uint8_t> journal;
  const bool read = ReadWholeFile(kJournalName, journal, kJournalBytes);
  const int slot = read ? CheckJournal(journal) : -1;
  bool keep = read && slot >= 0 && games == nullptr;  // kept for a start that can apply it
  if (read && slot >= 0 && games != nullptr) {
    const bool sized = std::fseek(games, 0, SEEK_END) == 0 && std::ftell(games) == kGamesFileBytes;
    keep = sized && !WriteSlotInPlace(games, slot, journal.data() + kJournalRecordAt);
  }
  if (read && !keep) {
    unlink(kJournalName);
    platform::SyncDirectoryOf(kJournalName);
  }
  if (games != nullptr) std::fclose(games);
}

}  // namespace vorbalix
