// A verifier's confinement: Landlock's rules, and a root of its own in new user, mount, network
// and PID namespaces. The hall prepares each (it may allocate); the child enters them between
// fork and exec with system calls only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorbalix::hall {

// The version of Landlock the kernel offers; 0 when it has none (or it is switched off).
int LandlockAbi();

// In the child: from now on only the system's directories and `readable` can be read and run,
// and only `scratch` written. false when the kernel refused a rule.
bool RestrictByLandlock(int abi, const std::filesystem::path& scratch,
                        const std::vector<std::filesystem::path>& readable);

// The user and group a verifier is inside its namespaces: not root there, so that it keeps no
// capability once it runs the verifier.
constexpr uid_t kInsideId = 65534;

// Like fork, but the child is the first process of new user, mount, network and PID namespaces.
// -1 with errno when the kernel refuses them (a sysctl, a container's filter).
pid_t ForkIntoNamespaces();

// In the hall: maps the child's inside user and group to `uid` and `gid` outside (the hall's own,
// or nobody's when the hall is root). false, with the reason, when the kernel refuses.
bool MapInsideUser(pid_t child, uid_t uid, gid_t gid, std::string* problem);

// The file system a verifier sees: read-only binds of the system's libraries, the verifier's
// directory and the data, its scratch directory writable, a /proc of its own PID namespace, and
// nothing else: the hall's database and files are not there to be opened.
class PrivateRoot {
 public:
  // `mount_point`: an empty directory of the hall's; each worker mounts its root there in its own
  // mount namespace. Sources that do not exist are left out.
  PrivateRoot(const std::filesystem::path& mount_point,
              const std::vector<std::filesystem::path>& readable,
              const std::filesystem::path& scratch);

  // In the child, inside its namespaces (once it is the inside user): makes the root and moves
  // into it, the old one detached. 0, or the errno with `*step` naming what failed.
  int Enter(const char** step) const;

 private:
  enum class Kind { kReadOnly, kWritable, kFile, kLink, kProc };
  struct Mount {
    Kind kind;
    std::string source;        // what is bound (a link's text for kLink)
    std::string target;        // below the mount point
    unsigned long locked = 0;  // the source's mount flags that a bind must keep
  };

  void Add(Kind kind, const std::filesystem::path& source, const std::filesystem::path& inside);
  // The system's directories, then `readable` but what lies below one already taken.
  void AddSystem(std::vector<std::filesystem::path>* taken);
  void AddReadable(const std::vector<std::filesystem::path>& readable,
                   std::vector<std::filesystem::path>* taken);
  int Place(const Mount& entry, const char** step) const;

  std::string mount_point_;
  std::vector<Mount> mounts_;
  std::vector<std::string> parents_;  // directories to make below the mount point, in order
};

// In the child, first in its namespaces: takes the inside user and group. 0 or the errno.
int BecomeInsideUser();

}  // namespace vorbalix::hall
