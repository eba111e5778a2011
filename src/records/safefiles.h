// Crash-safe writing of the data files: whole-file replacement, the saved-game journal, kept
// copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "records/savedgames.h"

namespace vorbalix {

constexpr const char* kLevelsName = "levels.dat";
constexpr const char* kScoreName = "top.dat";
constexpr const char* kGamesName = "games.dat";
constexpr const char* kColorsName = "colors.dat";
constexpr const char* kJournalName = "games.dat.journal";
// Magic, slot number, the slot's bytes, checksum.
constexpr size_t kJournalBytes = 4 + 2 + size_t{kSlotBytes} + 4;

// Points in the writing of the files at which a test may stop the process.
enum class WritePoint {
  kCopyKept,        // a damaged file has been copied under its kept name
  kTempWritten,     // the new content is in the temporary file, not yet renamed
  kJournalWritten,  // the journal of a slot is on disk, the slot itself not yet touched
  kSlotWritten,     // the slot is written in place, the journal not yet removed
};
extern void (*OnWritePoint)(WritePoint point);

// True when `name` is missing or can be opened for writing, so it may be replaced.
bool Replaceable(const char* name);

// Puts `size` bytes as the new content of `name`: a temporary file in the same directory,
// synced, renamed over the old name, the directory synced. False when that could not be done;
// `name` then holds its old content.
bool ReplaceFile(const char* name, const uint8_t* data, size_t size);

// Copies the first 64 KiB of the file under the first free name of name.damaged,
// name.damaged1, name.damaged2, ... and syncs it. False when the copy could not be made, or
// when `name` is not a regular file (a symbolic link, a device, a pipe).
bool KeepDamagedCopy(const char* name);

// How long a game waits, in real time, for another one to let go of a file's lock.
constexpr int kLockWaitMs = 2000;

enum class Locked : uint8_t {
  kYes,      // this game holds the lock
  kNoLocks,  // the file system has no locks: the stream goes on unlocked
  kBusy,     // another process held it all the while, or the run was told to end meanwhile
};

// Takes the advisory lock that the games in one directory share on `name` (flock), on the
// stream that has it open, waiting at most kLockWaitMs while another process holds it. When
// another game replaced the file since the stream was opened, the stream is reopened on the
// new file first (null when that fails: kBusy).
// `shown` is the name FileWatch knows the file by (kScoreName, kGamesName; null: not watched).
Locked LockFile(FILE*& stream, const char* name, const char* shown = nullptr);
void UnlockFile(FILE* stream);

// Another game in the same directory may change top.dat and games.dat while this one runs. What
// the game reads of them again after its start, what it writes of its own and the locks it found
// held pass through these, so that a replay can keep what another game did and its verifier can
// give it back. `name` is kScoreName or kGamesName.
struct PlayerFileWatch {
  // The game read `bytes` of `name` again: from its start, at most `size` of them. The watch may
  // put other bytes in their place.
  std::function<void(const char* name, size_t size, std::string* bytes)> read_again;
  // The game wrote `size` bytes of its own at `offset` of `name`.
  std::function<void(const char* name, size_t offset, const uint8_t* data, size_t size)> wrote;
  // The lock of `name` was found `found`; the watch may answer kBusy instead.
  std::function<Locked(const char* name, Locked found)> locked;
};
extern PlayerFileWatch FileWatch;

// Reads the first `size` bytes of `stream` (fewer when the file is shorter) as what the game
// finds of `name` now, through FileWatch. False when the stream cannot be read from its start.
bool ReadAgain(FILE* stream, const char* name, size_t size, std::string* bytes);
// Tells FileWatch that the game wrote `size` bytes of its own at `offset` of `name`.
void WroteOwn(const char* name, size_t offset, const uint8_t* data, size_t size);

// Where a data file named `name` is kept. Not a link: `name` itself. A symbolic link (or a
// chain of them) is followed only where no one but this user (or root) can change it: the
// directory of the link and of every link and target on the way are writable by no one else,
// and neither can others move them. Then `place` is the target's path (which may not exist
// yet) and the result true. Otherwise false, with `place` left as `name` and `why` naming
// the directory that others can write (or what could not be looked at).
bool FollowPlayersLink(const char* name, std::string* place, std::string* why);

// Writes one slot of games.dat in place at offset kSlotBytes x slot, behind a journal.
bool WriteSlotJournaled(FILE* games, int slot, const uint8_t* bytes503);

// At start-up: a whole journal is applied to games.dat, a torn one removed.
void RecoverJournal(const char* games_name);

// The journal's checksum (CRC-32).
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace vorbalix
