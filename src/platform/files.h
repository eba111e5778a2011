// The game's own files as buffered streams: never a pipe or a device, never written through a link.
#pragma once

#include <cstdio>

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

// What went wrong, for a message: "a symbolic link", "not a regular file" or the system's text.
const char* FileFault(int error);

}  // namespace platform
