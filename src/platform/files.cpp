// The game's own files as buffered streams: never a pipe or a device, never written through a link.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

std::FILE* (*FileOpener)(const char* name, FileAccess access) = OpenFileOnDisk;
int (*FileSyncer)(int fd) = fsync;

bool SyncFd(int fd) {
  return FileSyncer(fd) == 0;
}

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

namespace {

std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

}  // namespace

bool WriteAll(int fd, const void* bytes, size_t size) {
  const char* data = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteNewFile(const char* name, const void* data, size_t size, unsigned mode, bool synced) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data, size) && (!synced || SyncFd(fd));
  const int error = errno;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(name);
    errno = error != 0 ? error : EIO;
  }
  return ok;
}

void SyncDirectoryOf(const char* name) {
  const int fd = open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  SyncFd(fd);
  close(fd);
}

bool WriteFileSafely(const char* name, const void* data, size_t size, void (*before_rename)()) {
  struct stat old {};
  const bool existed = lstat(name, &old) == 0;
  if (existed && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
    errno = EINVAL;  // a directory, a pipe or a device is never replaced
    return false;
  }
  const bool keep_mode = existed && S_ISREG(old.st_mode);
  const std::string temp = std::string(name) + ".tmp";
  unlink(temp.c_str());  // a leftover of an interrupted replacement holds nothing of value
  if (!WriteNewFile(temp.c_str(), data, size)) return false;
  // The umask must not narrow (or widen) what the old file allowed.
  if (keep_mode) chmod(temp.c_str(), old.st_mode & 07777);
  if (before_rename != nullptr) before_rename();
  if (std::rename(temp.c_str(), name) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    errno = error;
    return false;
  }
  SyncDirectoryOf(name);
  return true;
}

bool CopyFileSafely(const char* from, const char* to, size_t limit) {
  std::string bytes;
  const ReadResult read = ReadFileCapped(from, limit, &bytes);
  if (read != ReadResult::kRead) {
    if (read == ReadResult::kMissing) errno = ENOENT;
    if (read == ReadResult::kTooLarge) errno = EFBIG;
    return false;
  }
  return WriteFileSafely(to, bytes.data(), bytes.size());
}

ReadResult ReadFileCapped(const char* name, size_t limit, std::string* out) {
  out->clear();
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    close(fd);
    errno = S_ISREG(info.st_mode) ? error : EINVAL;
    return ReadResult::kFailed;
  }
  char chunk[1 << 14];
  ReadResult result = ReadResult::kRead;
  for (;;) {
    const size_t room = limit + 1 - out->size();
    const ssize_t n = read(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = ReadResult::kFailed;
      break;
    }
    if (n == 0) break;
    out->append(chunk, static_cast<size_t>(n));
    if (out->size() > limit) {
      result = ReadResult::kTooLarge;
      break;
    }
  }
  const int error = errno;
  close(fd);
  errno = error;
  return result;
}

const char* FileFault(int error) {
  if (error == ELOOP) return "a symbolic link";
  if (error == EINVAL) return "not a regular file";
  return std::strerror(error);
}

}  // namespace platform
