// The game's own files as buffered streams: never a pipe or a device, never written through a link.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

enum class FileAccess : unsigned char {
  kRead,    // read only; a symbolic link to a regular file is followed
  kUpdate,  // read and write in place, unbuffered; a symbolic link in its place is refused
};

// Opens an existing regular file without blocking on it. Null with errno set when it cannot be
// used: ENOENT missing, ELOOP a symbolic link (for update), EINVAL not a regular file (a pipe, a
// device, a directory), anything else as the system said (EACCES, EIO, ...).
std::FILE* OpenFile(const char* name, FileAccess access);

// The open behind OpenFile; a test may put in one that fails as a worn disk does.
std::FILE* OpenFileOnDisk(const char* name, FileAccess access);
extern std::FILE* (*FileOpener)(const char* name, FileAccess access);

// The fsync behind every sync of the game's files (WriteNewFile, WriteFileSafely, SyncFd); a
// test may put in one that fails as a worn disk does (EIO).
extern int (*FileSyncer)(int fd);

// Writes what the system holds of `fd` through to the disk; false with errno set on failure.
bool SyncFd(int fd);

// Puts `size` bytes as the whole new content of `name`: a temporary file beside it (NAME.tmp,
// made exclusively), written and synced, renamed over the old name, the directory synced. An
// existing file keeps its mode (600 stays 600); a new one gets 0666 less the umask. A symbolic
// link in the place of `name` is replaced by the file, its target never touched. False with
// errno set when that could not be done: `name` then holds its old content and no temporary
// file is left. `before_rename` runs once the new content is on disk (tests stop there).
bool WriteFileSafely(const char* name, const void* data, size_t size,
                     void (*before_rename)() = nullptr);

// Puts a copy of the regular file `from` (at most `limit` bytes; a symbolic link to one is
// followed) as the whole content of `to`, as WriteFileSafely does: a copy cut short never
// stands under `to`. False with errno set when `from` cannot be read whole (EFBIG: too
// large) or `to` not written; `to` then holds what it held.
bool CopyFileSafely(const char* from, const char* to, size_t limit);

// Writes all `size` bytes to `fd`, going on after a signal; false with errno set otherwise.
bool WriteAll(int fd, const void* data, size_t size);

// Makes a new file `name` that must not exist yet (never through a link), with `data`, synced.
// On any failure nothing is left under `name` and errno says why.
// `synced` false leaves out the sync, for scratch files that nothing needs after a crash.
bool WriteNewFile(const char* name, const void* data, size_t size, unsigned mode = 0666,
                  bool synced = true);

// Makes a rename, a link or an unlink of `name` durable: syncs the directory that holds it.
void SyncDirectoryOf(const char* name);

enum class ReadResult : unsigned char {
  kRead,      // the whole file is in `out`
  kMissing,   // no such file (ENOENT)
  kTooLarge,  // more than `limit` bytes; `out` holds the first limit + 1 of them
  kFailed,    // not a regular file, or the system refused (errno says why)
};

// Reads a whole regular file of at most `limit` bytes, never waiting on a pipe or a device and
// never reading more than limit + 1 bytes whatever the file claims. A symbolic link to a
// regular file is followed.
ReadResult ReadFileCapped(const char* name, size_t limit, std::string* out);

// What went wrong, for a message: "a symbolic link", "not a regular file" or the system's text.
const char* FileFault(int error);

}  // namespace platform
