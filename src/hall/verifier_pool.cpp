// The pool of verifier processes: start, frame a replay, read one line, kill and replace.
#include "hall/verifier_pool.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/landlock.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace vorbalix::hall {
namespace {

// A verdict is a few hundred bytes; a worker that writes more without a newline is broken.
constexpr size_t kLineLimit = 256 << 10;
// The user a worker of a hall run as root plays as, so that it cannot read the hall's files.
constexpr uid_t kNobody = 65534;

using Clock = std::chrono::steady_clock;

int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until `fd` is ready for `events` or the deadline passes; false on the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd one{fd, events, 0};
  for (;;) {
    const int ready = poll(&one, 1, Remaining(deadline));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Landlock: the file system a worker sees, made by the hall before the fork. The system's
// directories and `readable` may be read and run, the worker's own directory written; nothing
// else can be opened, whoever owns it (the hall's database above all).
#ifndef VORBALIX_SANITIZED
constexpr const char* kSystemDirs[] = {"/usr", "/lib", "/lib64", "/bin", "/etc"};
#else
// A sanitized build's runtime reads its own memory map and options before main: test builds only.
constexpr const char* kSystemDirs[] = {"/usr", "/lib", "/lib64", "/bin", "/etc", "/proc"};
#endif

int LandlockAbi() {
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

// The rights each version of Landlock knows (the kernel's numbers; Debian 12's header stops at
// the second version).
uint64_t HandledAccess(int abi) {
  uint64_t all = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // the first version's
  if (abi >= 2) all |= uint64_t{1} << 13;                 // REFER
  if (abi >= 3) all |= uint64_t{1} << 14;                 // TRUNCATE
  return all;
}

bool AllowUnder(int ruleset, const std::filesystem::path& dir, uint64_t access) {
  const int fd = open(dir.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // nothing there to allow
  landlock_path_beneath_attr rule{access, fd};
  const long added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  close(fd);
  return added == 0;
}

// A ruleset for one worker, or -1 (then the worker is not started).
int MakeRuleset(int abi, const std::filesystem::path& scratch,
                const std::vector<std::filesystem::path>& readable) {
  const uint64_t handled = HandledAccess(abi);
  landlock_ruleset_attr attr{};
  attr.handled_access_fs = handled;
  const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) return -1;
  constexpr uint64_t kRead =
      LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  bool ok = AllowUnder(ruleset, scratch, handled);
  for (const char* dir : kSystemDirs) ok = ok && AllowUnder(ruleset, dir, kRead);
  for (const std::filesystem::path& dir : readable) ok = ok && AllowUnder(ruleset, dir, kRead);
  if (!ok) {
    close(ruleset);
    return -1;
  }
  return ruleset;
}

void Limit(int resource, uint64_t value) {
  const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  setrlimit(resource, &limit);
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void BecomeWorker(int in, int out, int ruleset, const char* dir, bool as_nobody,
                               const PoolSettings& settings, char* const* argv, char* const* envp) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  // The hall's blocked and ignored signals would otherwise stay so in the verifier.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 2);
  if (ruleset >= 0 && syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) _exit(127);
  close_range(3, ~0U, 0);
  if (chdir(dir) != 0) _exit(127);
  Limit(RLIMIT_CPU, settings.cpu_seconds);
#ifndef VORBALIX_SANITIZED
  // A sanitized build maps terabytes of shadow memory at start: it cannot live under a limit of
  // address space, and is only ever a test build.
  Limit(RLIMIT_AS, settings.memory_bytes);
#endif
  Limit(RLIMIT_FSIZE, settings.file_bytes);
  Limit(RLIMIT_NOFILE, 64);
  Limit(RLIMIT_CORE, 0);
  if (as_nobody) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(127);
  }
  execve(argv[0], argv, envp);
  _exit(127);
}

// Whether nobody may run the verifier and read what it needs: a child takes that user and looks.
bool NobodyCanRun(const PoolSettings& settings) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    if (access(settings.program.c_str(), X_OK) != 0) _exit(1);
    for (const std::filesystem::path& path : settings.readable) {
      if (access(path.c_str(), R_OK) != 0 && errno != ENOENT) _exit(1);  // absent is no bar
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

VerifierPool::VerifierPool(PoolSettings settings) : settings_(std::move(settings)) {
  // A worker that died leaves a pipe whose write would otherwise end the hall.
  signal(SIGPIPE, SIG_IGN);
  std::error_code error;
  std::filesystem::create_directories(settings_.scratch_root, error);
  if (error) {
    throw std::runtime_error("cannot make " + settings_.scratch_root.string() + ": " +
                             error.message());
  }
  landlock_abi_ = LandlockAbi();
  // Run as root, the workers play as nobody: they may pass through the root, never list it. A
  // verifier that nobody cannot reach (a build under a private home) runs as root only where
  // Landlock still keeps it from the hall's files.
  as_nobody_ = geteuid() == 0 && NobodyCanRun(settings_);
  if (geteuid() == 0 && !as_nobody_) {
    if (landlock_abi_ <= 0) {
      throw std::runtime_error("the user nobody cannot run " + settings_.program.string() +
                               ", and without Landlock a verifier run as root would reach the "
                               "hall's files");
    }
    std::fprintf(stderr,
                 "vorbalix-hall: the user nobody cannot run %s: the verifiers run as root, "
                 "confined by Landlock\n",
                 settings_.program.c_str());
  }
  if (as_nobody_) {
    using std::filesystem::perms;
    std::filesystem::permissions(settings_.scratch_root,
                                 perms::owner_all | perms::group_exec | perms::others_exec, error);
  }
  workers_.resize(static_cast<size_t>(std::max(1, settings_.workers)));
  for (Worker& worker : workers_) Start(worker);
}

VerifierPool::~VerifierPool() {
  for (Worker& worker : workers_) Stop(worker);
  std::error_code ignored;
  std::filesystem::remove_all(settings_.scratch_root, ignored);
}

bool VerifierPool::Start(Worker& worker) {
  worker.dir = settings_.scratch_root / ("worker-" + std::to_string(++started_));
  std::error_code error;
  std::filesystem::remove_all(worker.dir, error);
  if (!std::filesystem::create_directory(worker.dir, error)) return false;
  std::filesystem::permissions(worker.dir, std::filesystem::perms::owner_all, error);
  if (as_nobody_ && chown(worker.dir.c_str(), kNobody, kNobody) != 0) return false;

  const int ruleset =
      landlock_abi_ > 0 ? MakeRuleset(landlock_abi_, worker.dir, settings_.readable) : -1;
  if (landlock_abi_ > 0 && ruleset < 0) return false;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    if (ruleset >= 0) close(ruleset);
    return false;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    if (ruleset >= 0) close(ruleset);
    return false;
  }
  // Everything the child needs is made before the fork.
  std::string program = settings_.program.string();
  std::string mode = "--verify-stream";
  std::string tmpdir = "TMPDIR=" + worker.dir.string();
  std::string home = "HOME=" + worker.dir.string();
  std::string path = "PATH=/usr/bin:/bin";
  std::string lang = "LANG=C.UTF-8";
  char* argv[] = {program.data(), mode.data(), nullptr};
  char* envp[] = {tmpdir.data(), home.data(), path.data(), lang.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0)
    BecomeWorker(in[0], out[1], ruleset, worker.dir.c_str(), as_nobody_, settings_, argv, envp);
  if (ruleset >= 0) close(ruleset);
  close(in[0]);
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return false;
  }
  worker.pid = pid;
  worker.to = in[1];
  worker.from = out[0];
  fcntl(worker.to, F_SETFL, O_NONBLOCK);
  fcntl(worker.from, F_SETFL, O_NONBLOCK);
  worker.pending.clear();
  worker.replays = 0;
  return true;
}

void VerifierPool::Stop(Worker& worker) {
  if (worker.to >= 0) close(worker.to);
  if (worker.from >= 0) close(worker.from);
  worker.to = worker.from = -1;
  if (worker.pid > 0) {
    kill(worker.pid, SIGKILL);
    while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  worker.pid = -1;
  std::error_code ignored;
  if (!worker.dir.empty()) std::filesystem::remove_all(worker.dir, ignored);
}

VerifierPool::Worker& VerifierPool::Take() {
  std::unique_lock lock(mutex_);
  ++waiting_;
  freed_.wait(lock, [&] {
    for (const Worker& worker : workers_) {
      if (!worker.busy) return true;
    }
    return false;
  });
  --waiting_;
  for (Worker& worker : workers_) {
    if (!worker.busy) {
      worker.busy = true;
      return worker;
    }
  }
  throw std::logic_error("no free worker");
}

void VerifierPool::Give(Worker& worker) {
  {
    const std::lock_guard lock(mutex_);
    worker.busy = false;
  }
  freed_.notify_one();
}

bool VerifierPool::PlayOn(Worker& worker, std::string_view replay, std::string* line,
                          std::string* problem) {
  if (worker.pid < 0 && !Start(worker)) {
    *problem = "the verifier could not be started";
    return false;
  }
  const Clock::time_point deadline = Clock::now() + settings_.timeout;
  const std::string frame = std::to_string(replay.size()) + "\n" + std::string(replay);
  for (size_t sent = 0; sent < frame.size();) {
    if (!WaitFor(worker.to, POLLOUT, deadline)) {
      *problem = "the verifier took no replay in time";
      return false;
    }
    const ssize_t wrote = write(worker.to, frame.data() + sent, frame.size() - sent);
    if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
      *problem = "the verifier ended before it took the replay";
      return false;
    }
    if (wrote > 0) sent += static_cast<size_t>(wrote);
  }
  for (;;) {
    const size_t newline = worker.pending.find('\n');
    if (newline != std::string::npos) {
      *line = worker.pending.substr(0, newline);
      worker.pending.erase(0, newline + 1);
      return true;
    }
    if (worker.pending.size() > kLineLimit) {
      *problem = "the verifier wrote a line without end";
      return false;
    }
    if (!WaitFor(worker.from, POLLIN, deadline)) {
      *problem = "the verifier took longer than " +
                 std::to_string(settings_.timeout.count() / 1000) + " s";
      return false;
    }
    char buffer[4096];
    const ssize_t got = read(worker.from, buffer, sizeof buffer);
    if (got == 0) {
      *problem = "the verifier ended without an answer";
      return false;
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
      *problem = "the verifier's answer could not be read";
      return false;
    }
    if (got > 0) worker.pending.append(buffer, static_cast<size_t>(got));
  }
}

Verification VerifierPool::Verify(std::string_view replay) {
  {
    const std::lock_guard lock(mutex_);
    bool any_free = false;
    for (const Worker& worker : workers_) any_free = any_free || !worker.busy;
    if (!any_free && waiting_ >= settings_.queue_limit) {
      return {Verification::Outcome::kBusy, {}, "every verifier is busy"};
    }
  }
  Worker& worker = Take();
  Verification result;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (PlayOn(worker, replay, &result.line, &result.problem)) {
      result.outcome = Verification::Outcome::kAnswered;
      break;
    }
    const bool timed_out = result.problem.find("longer than") != std::string::npos;
    Stop(worker);
    {
      const std::lock_guard lock(mutex_);
      ++restarts_;
    }
    if (timed_out) break;
  }
  if (result.outcome == Verification::Outcome::kAnswered &&
      ++worker.replays >= settings_.replays_per_worker) {
    Stop(worker);
  }
  Give(worker);
  return result;
}

int VerifierPool::Restarts() const {
  const std::lock_guard lock(mutex_);
  return restarts_;
}

int VerifierPool::Waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_;
}

}  // namespace vorbalix::hall
