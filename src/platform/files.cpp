// The game's own files as buffered streams: never a pipe or a device, never written through a link.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::FILE* (*FileOpener)(const char* name, FileAccess access) = OpenFileOnDisk;

std::FILE* OpenFile(const char* name, FileAccess access) {
  return FileOpener(name, access);
}

std::FILE* OpenFileOnDisk(const char* name, FileAccess access) {
  const bool update = access == FileAccess::kUpdate;
  // O_NONBLOCK: opening a pipe without a writer must not wait; it is refused below anyway.
  int flags = (update ? O_RDWR | O_NOFOLLOW : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
  const int fd = open(name, flags);
  if (fd < 0) return nullptr;
  struct stat info {};
  const bool known = fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    const int error = known ? EINVAL : errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* stream = fdopen(fd, update ? "r+b" : "rb");
  if (stream == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  // A file kept for update may be written by another game in the same directory: without a
  // buffer every read sees the file as it is now, and every write goes to it at once.
  if (update) std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

const char* FileFault(int error) {
  if (error == ELOOP) return "a symbolic link";
  if (error == EINVAL) return "not a regular file";
  return std::strerror(error);
}

}  // namespace platform
