// A verifier's confinement: Landlock's rules and a root of its own in new namespaces.
#include "hall/sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/files.h"

namespace vorbalix::hall {
namespace {

namespace fs = std::filesystem;

// The system's programs and libraries. A sanitized build's runtime reads its own memory map and
// options before main: test builds only.
#ifndef VORBALIX_SANITIZED
constexpr const char* kSystemDirs[] = {"/usr", "/lib", "/lib64", "/bin", "/etc"};
#else
constexpr const char* kSystemDirs[] = {"/usr", "/lib", "/lib64", "/bin", "/etc", "/proc"};
#endif

// What a private root binds of the system: its libraries and programs, never the whole of /etc
// (its secrets); of /etc only the loader's cache, which names the libraries' directories.
constexpr const char* kRootSystemDirs[] = {"/usr", "/lib", "/lib64", "/bin"};
constexpr const char* kLoaderCache = "/etc/ld.so.cache";

// The rights each version of Landlock knows (the kernel's numbers; Debian 12's header stops at
// the second version).
uint64_t HandledAccess(int abi) {
  uint64_t all = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // the first version's
  if (abi >= 2) all |= uint64_t{1} << 13;                 // REFER
  if (abi >= 3) all |= uint64_t{1} << 14;                 // TRUNCATE
  return all;
}

bool AllowUnder(int ruleset, const char* path, uint64_t access) {
  const int fd = open(path, O_PATH | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // nothing there to allow
  // A rule for a file may only hold the rights a file has.
  struct stat info {};
  constexpr uint64_t kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                   LANDLOCK_ACCESS_FS_READ_FILE | (uint64_t{1} << 14);
  if (fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode)) access &= kFileRights;
  landlock_path_beneath_attr rule{access, fd};
  const long added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  close(fd);
  return added == 0;
}

// Whether `path` is `dir` or lies below it, by their names.
bool IsWithin(const fs::path& path, const fs::path& dir) {
  auto inner = path.begin();
  for (auto outer = dir.begin(); outer != dir.end(); ++outer, ++inner) {
    if (inner == path.end() || *inner != *outer) return false;
  }
  return true;
}

// The flags of the mount holding `path` that a bind of it in a user namespace may not drop.
unsigned long LockedFlags(const fs::path& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return 0;
  unsigned long flags = 0;
  if (info.f_flag & ST_NOSUID) flags |= MS_NOSUID;
  if (info.f_flag & ST_NODEV) flags |= MS_NODEV;
  if (info.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
  if (info.f_flag & ST_NOATIME) flags |= MS_NOATIME;
  if (info.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
  if (info.f_flag & ST_RELATIME) flags |= MS_RELATIME;
  return flags;
}

// A bind made read-only with what is mounted below it; where the kernel cannot set that on a
// whole tree, the bind itself.
int MakeReadOnly(const char* target, unsigned long locked) {
#ifdef SYS_mount_setattr
  struct {
    uint64_t attr_set, attr_clr, propagation, userns_fd;
  } attr{1 /* MOUNT_ATTR_RDONLY */, 0, 0, 0};
  if (syscall(SYS_mount_setattr, AT_FDCWD, target, AT_RECURSIVE, &attr, sizeof attr) == 0) return 0;
  if (errno != ENOSYS) return errno;
#endif
  if (mount(nullptr, target, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | locked, nullptr) != 0) {
    return errno;
  }
  return 0;
}

int WriteProcFile(pid_t child, const char* name, const std::string& text) {
  const std::string file = "/proc/" + std::to_string(child) + "/" + name;
  const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const bool wrote = platform::WriteAll(fd, text.data(), text.size());
  const int error = wrote ? 0 : errno;
  close(fd);
  return error;
}

}  // namespace

int LandlockAbi() {
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

bool RestrictByLandlock(int abi, const fs::path& scratch, const std::vector<fs::path>& readable) {
  const uint64_t handled = HandledAccess(abi);
  landlock_ruleset_attr attr{};
  attr.handled_access_fs = handled;
  const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) return false;
  constexpr uint64_t kRead =
      LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  bool ok = AllowUnder(ruleset, scratch.c_str(), handled);
  for (const char* dir : kSystemDirs) ok = ok && AllowUnder(ruleset, dir, kRead);
  for (const fs::path& dir : readable) ok = ok && AllowUnder(ruleset, dir.c_str(), kRead);
  ok = ok && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  close(ruleset);
  return ok;
}

pid_t ForkIntoNamespaces() {
  // The raw call, like fork without its handlers: the child makes system calls only.
  constexpr unsigned long kFlags =
      CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWPID | SIGCHLD;
  return static_cast<pid_t>(syscall(SYS_clone, kFlags, nullptr, nullptr, nullptr, nullptr));
}

bool MapInsideUser(pid_t child, uid_t uid, gid_t gid, std::string* problem) {
  // Only root may leave the child its right to drop supplementary groups; another user's child
  // keeps the groups it has, and may not add any.
  int error = geteuid() == 0 ? 0 : WriteProcFile(child, "setgroups", "deny");
  const std::string inside = std::to_string(kInsideId) + " ";
  if (error == 0) error = WriteProcFile(child, "uid_map", inside + std::to_string(uid) + " 1\n");
  if (error == 0) error = WriteProcFile(child, "gid_map", inside + std::to_string(gid) + " 1\n");
  if (error != 0) *problem = std::string("the user namespace's map: ") + std::strerror(error);
  return error == 0;
}

PrivateRoot::PrivateRoot(const fs::path& mount_point, const std::vector<fs::path>& readable,
                         const fs::path& scratch)
    : mount_point_(mount_point.string()) {
  std::vector<fs::path> taken;
  AddSystem(&taken);
  AddReadable(readable, &taken);
  std::error_code error;
  if (fs::is_regular_file(kLoaderCache, error)) Add(Kind::kFile, kLoaderCache, kLoaderCache);
  Add(Kind::kWritable, scratch, scratch);
  // Its own PID namespace's: the verifier finds its program and data through /proc/self/exe.
  Add(Kind::kProc, "proc", "/proc");
  // A mount before the ones below it, and every directory before the ones inside it.
  std::stable_sort(mounts_.begin(), mounts_.end(),
                   [](const Mount& a, const Mount& b) { return a.target < b.target; });
  for (const Mount& entry : mounts_) {
    for (fs::path parent = fs::path(entry.target).parent_path();
         parent.string().size() > mount_point_.size(); parent = parent.parent_path()) {
      if (std::find(parents_.begin(), parents_.end(), parent.string()) == parents_.end()) {
        parents_.push_back(parent.string());
      }
    }
  }
  std::stable_sort(parents_.begin(), parents_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
}

void PrivateRoot::AddSystem(std::vector<fs::path>* taken) {
  std::error_code error;
  for (const char* dir : kRootSystemDirs) {
    const fs::file_status status = fs::symlink_status(dir, error);
    if (fs::is_symlink(status)) {
      Add(Kind::kLink, fs::read_symlink(dir, error), dir);  // /lib -> usr/lib
    } else if (fs::is_directory(status)) {
      Add(Kind::kReadOnly, dir, dir);
    } else {
      continue;
    }
    taken->emplace_back(dir);
  }
}

void PrivateRoot::AddReadable(const std::vector<fs::path>& readable, std::vector<fs::path>* taken) {
  std::error_code error;
  std::vector<fs::path> sources;
  sources.reserve(readable.size());
  for (const fs::path& path : readable) {
    sources.push_back(fs::absolute(path, error).lexically_normal());
  }
  std::sort(sources.begin(), sources.end());  // a directory before what lies below it
  for (const fs::path& source : sources) {
    const bool seen = std::any_of(taken->begin(), taken->end(),
                                  [&](const fs::path& dir) { return IsWithin(source, dir); });
    if (seen) continue;  // already in the root by a directory above it
    if (fs::is_directory(source, error)) {
      Add(Kind::kReadOnly, source, source);
    } else if (fs::is_regular_file(source, error)) {
      Add(Kind::kFile, source, source);
    } else {
      continue;
    }
    taken->push_back(source);
  }
}

void PrivateRoot::Add(Kind kind, const fs::path& source, const fs::path& inside) {
  const unsigned long locked =
      kind == Kind::kReadOnly || kind == Kind::kFile ? LockedFlags(source) : 0;
  mounts_.push_back({kind, source.string(), mount_point_ + inside.string(), locked});
}

int PrivateRoot::Place(const Mount& entry, const char** step) const {
  const char* target = entry.target.c_str();
  *step = target;
  switch (entry.kind) {
    case Kind::kLink:
      return symlink(entry.source.c_str(), target) == 0 ? 0 : errno;
    case Kind::kProc:
      if (mkdir(target, 0555) != 0 && errno != EEXIST) return errno;
      return mount("proc", target, "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC | MS_RDONLY, nullptr) ==
                     0
                 ? 0
                 : errno;
    case Kind::kFile: {
      const int fd = open(target, O_WRONLY | O_CREAT | O_CLOEXEC, 0444);
      if (fd < 0) return errno;
      close(fd);
      break;
    }
    case Kind::kReadOnly:
    case Kind::kWritable:
      if (mkdir(target, 0755) != 0 && errno != EEXIST) return errno;
      break;
  }
  if (mount(entry.source.c_str(), target, nullptr, MS_BIND | MS_REC, nullptr) != 0) return errno;
  return entry.kind == Kind::kWritable ? 0 : MakeReadOnly(target, entry.locked);
}

int PrivateRoot::Enter(const char** step) const {
  // Nothing mounted here reaches the hall's namespace, nor anything of the hall's this one.
  *step = "making the mounts private";
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
  *step = "mounting the new root";
  if (mount("tmpfs", mount_point_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
            "mode=0755,size=64k") != 0) {
    return errno;
  }
  for (const std::string& dir : parents_) {
    *step = dir.c_str();
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  for (const Mount& entry : mounts_) {
    if (const int error = Place(entry, step); error != 0) return error;
  }
  // The old root is put below the new one and detached from it: no name reaches it any more.
  *step = "moving into the new root";
  if (chdir(mount_point_.c_str()) != 0) return errno;
  if (syscall(SYS_pivot_root, ".", ".") != 0) return errno;
  if (umount2(".", MNT_DETACH) != 0) return errno;
  if (chdir("/") != 0) return errno;
  *step = "making the new root read-only";
  if (mount(nullptr, "/", nullptr,
            MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    return errno;
  }
  return 0;
}

int BecomeInsideUser() {
  // Raw calls: the C library's would signal the hall's other threads, which the child has not.
  if (syscall(SYS_setgroups, 0, nullptr) != 0 && errno != EPERM) return errno;
  if (syscall(SYS_setresgid, kInsideId, kInsideId, kInsideId) != 0) return errno;
  if (syscall(SYS_setresuid, kInsideId, kInsideId, kInsideId) != 0) return errno;
  return 0;
}

}  // namespace vorbalix::hall
