// The pool of verifier processes: start, frame a replay, read one line, kill and replace.
#include "hall/verifier_pool.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "hall/sandbox.h"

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

void Limit(int resource, uint64_t value) {
  const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  setrlimit(resource, &limit);
}

// What a child tells the hall through its report pipe when it cannot become a worker; a pipe
// that closes with nothing in it (at the exec) means it became one.
struct ChildFailure {
  int error = 0;
  bool in_namespaces = false;
  char step[120] = {};
};

// Everything a child needs, made by the hall before the fork.
struct ChildPlan {
  int in = -1, out = -1;  // its standard input and output
  int report = -1;        // closed at the exec
  int go = -1;            // namespaces: a byte once the hall has mapped the child's user
  const PrivateRoot* root = nullptr;  // namespaces: the root it moves into
  int landlock_abi = 0;
  bool as_nobody = false;  // without namespaces: take the user nobody
  const char* dir = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
};

[[noreturn]] void Report(const ChildPlan& plan, const char* step, int error, bool in_namespaces) {
  ChildFailure failure;
  failure.error = error;
  failure.in_namespaces = in_namespaces;
  std::strncpy(failure.step, step, sizeof failure.step - 1);
  (void)!write(plan.report, &failure, sizeof failure);
  _exit(127);
}

// Closes every descriptor from 3 on but `keep`; one by one where the kernel cannot close ranges.
void CloseAllBut(int keep) {
  const bool closed = (keep <= 3 || close_range(3, static_cast<unsigned>(keep) - 1, 0) == 0) &&
                      close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0;
  if (closed) return;
  rlimit open_files{};
  getrlimit(RLIMIT_NOFILE, &open_files);
  const rlim_t last = std::min<rlim_t>(open_files.rlim_max, rlim_t{1} << 20);
  for (rlim_t fd = 3; fd < last; ++fd) {
    if (static_cast<int>(fd) != keep) close(static_cast<int>(fd));
  }
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void BecomeWorker(const ChildPlan& plan, const PoolSettings& settings) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The hall's blocked and ignored signals would otherwise stay so in the verifier.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  if (dup2(plan.in, 0) < 0 || dup2(plan.out, 1) < 0) Report(plan, "dup2", errno, false);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 2);
  if (plan.root != nullptr) {
    char mapped = 0;
    if (read(plan.go, &mapped, 1) != 1) _exit(127);  // the hall gave up on this child
    // The inside user first: what the child makes in its root must belong to a mapped user. It
    // keeps its capabilities in the namespace until the exec.
    if (const int error = BecomeInsideUser(); error != 0) {
      Report(plan, "taking the inside user", error, true);
    }
    const char* step = "";
    if (const int error = plan.root->Enter(&step); error != 0) Report(plan, step, error, true);
  }
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  if (plan.landlock_abi > 0 &&
      !RestrictByLandlock(plan.landlock_abi, plan.dir, settings.readable)) {
    Report(plan, "Landlock", errno, false);
  }
  CloseAllBut(plan.report);
  if (chdir(plan.dir) != 0) Report(plan, plan.dir, errno, false);
  Limit(RLIMIT_CPU, settings.cpu_seconds);
#ifndef VORBALIX_SANITIZED
  // A sanitized build maps terabytes of shadow memory at start: it cannot live under a limit of
  // address space, and is only ever a test build.
  Limit(RLIMIT_AS, settings.memory_bytes);
#endif
  Limit(RLIMIT_FSIZE, settings.file_bytes);
  Limit(RLIMIT_NOFILE, 64);
  Limit(RLIMIT_CORE, 0);
  if (plan.as_nobody) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      Report(plan, "taking the user nobody", errno, false);
    }
  }
  execve(plan.argv[0], plan.argv, plan.envp);
  Report(plan, plan.argv[0], errno, false);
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

// A pipe whose ends are closed unless taken.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return read >= 0; }
  int TakeRead() { return std::exchange(read, -1); }
  int TakeWrite() { return std::exchange(write, -1); }
};

void Reap(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// What the child said before its exec, read until the pipe closes; false when it failed.
bool ReadReport(int report, ChildFailure* failure) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(failure);
  while (got < sizeof *failure) {
    if (!WaitFor(report, POLLIN, deadline)) {
      std::strncpy(failure->step, "starting (no exec within 10 s)", sizeof failure->step - 1);
      failure->error = ETIMEDOUT;
      return false;
    }
    const ssize_t n = read(report, bytes + got, sizeof *failure - got);
    if (n == 0) break;
    if (n < 0 && errno != EINTR && errno != EAGAIN) break;
    if (n > 0) got += static_cast<size_t>(n);
  }
  return got == 0;
}

}  // namespace

VerifierPool::VerifierPool(PoolSettings settings) : settings_(std::move(settings)) {
  // A worker that died leaves a pipe whose write would otherwise end the hall.
  signal(SIGPIPE, SIG_IGN);
  std::error_code error;
  std::filesystem::create_directories(settings_.scratch_root, error);
  root_mount_ = settings_.scratch_root / "root";
  if (!error) std::filesystem::create_directory(root_mount_, error);
  if (error) {
    throw std::runtime_error("cannot make " + settings_.scratch_root.string() + ": " +
                             error.message());
  }
  landlock_abi_ = settings_.landlock ? LandlockAbi() : 0;
  // Run as root, the workers play as nobody: they may pass through the root, never list it.
  as_nobody_ = geteuid() == 0 && NobodyCanRun(settings_);
  if (as_nobody_) {
    using std::filesystem::perms;
    std::filesystem::permissions(settings_.scratch_root,
                                 perms::owner_all | perms::group_exec | perms::others_exec, error);
  }
  workers_.resize(static_cast<size_t>(std::max(1, settings_.workers)));
  ChooseConfinement();
  for (Worker& worker : workers_) {
    if (worker.pid < 0) Start(worker);
  }
}

void VerifierPool::ChooseConfinement() {
  std::string refused = "switched off";
  namespaces_ = settings_.namespaces;
  StartFailure failure;
  if (namespaces_ && !Start(workers_.front(), &failure) && failure.in_namespaces) {
    namespaces_ = false;
    refused = failure.what;
  }
  const bool root = geteuid() == 0;
  const std::string landlock = settings_.landlock ? "not in this kernel" : "switched off";
  if (!namespaces_ && landlock_abi_ <= 0) {
    const std::string neither = "neither Landlock (" + landlock + ") nor user namespaces (" +
                                refused + ") can confine the verifiers";
    // As nobody, a verifier could still read every file the world may read: the database too.
    if (root) throw std::runtime_error(neither + ": a hall run as root does not start so");
    std::fprintf(stderr, "vorbalix-hall: %s: they run as this user, with only their limits\n",
                 neither.c_str());
    return;
  }
  if (root && !as_nobody_) {
    std::fprintf(stderr,
                 "vorbalix-hall: the user nobody cannot run %s: the verifiers run as root, %s\n",
                 settings_.program.c_str(), Confinement().c_str());
  }
  if (settings_.namespaces && !namespaces_) {
    std::fprintf(stderr, "vorbalix-hall: no user namespaces for the verifiers (%s): %s alone\n",
                 refused.c_str(), Confinement().c_str());
  }
}

std::string VerifierPool::Confinement() const {
  if (landlock_abi_ > 0 && namespaces_) return "confined by Landlock and namespaces";
  if (namespaces_) return "confined by namespaces";
  if (landlock_abi_ > 0) return "confined by Landlock";
  return "unconfined";
}

VerifierPool::~VerifierPool() {
  for (Worker& worker : workers_) Stop(worker);
  std::error_code ignored;
  std::filesystem::remove_all(settings_.scratch_root, ignored);
}

bool VerifierPool::Start(Worker& worker, StartFailure* failure) {
  StartFailure ignored;
  if (failure == nullptr) failure = &ignored;
  worker.dir = settings_.scratch_root / ("worker-" + std::to_string(++started_));
  std::error_code error;
  std::filesystem::remove_all(worker.dir, error);
  if (!std::filesystem::create_directory(worker.dir, error)) {
    failure->what = "cannot make " + worker.dir.string();
    return false;
  }
  std::filesystem::permissions(worker.dir, std::filesystem::perms::owner_all, error);
  if (as_nobody_ && chown(worker.dir.c_str(), kNobody, kNobody) != 0) {
    failure->what = "cannot give " + worker.dir.string() + " to nobody";
  } else if (Spawn(worker, failure)) {
    return true;
  }
  std::filesystem::remove_all(worker.dir, error);
  return false;
}

bool VerifierPool::Spawn(Worker& worker, StartFailure* failure) {
  Pipe in, out, report, go;
  if (!in.ok() || !out.ok() || !report.ok() || !go.ok()) {
    failure->what = "no pipes for the verifier";
    return false;
  }
  // Everything the child needs is made before the fork.
  const std::optional<PrivateRoot> root =
      namespaces_
          ? std::optional<PrivateRoot>(std::in_place, root_mount_, settings_.readable, worker.dir)
          : std::nullopt;
  std::string program = settings_.program.string();
  std::string mode = "--verify-stream";
  std::string tmpdir = "TMPDIR=" + worker.dir.string();
  std::string home = "HOME=" + worker.dir.string();
  std::string path = "PATH=/usr/bin:/bin";
  std::string lang = "LANG=C.UTF-8";
  char* argv[] = {program.data(), mode.data(), nullptr};
  char* envp[] = {tmpdir.data(), home.data(), path.data(), lang.data(), nullptr};
  const ChildPlan plan{.in = in.read,
                       .out = out.write,
                       .report = report.write,
                       .go = go.read,
                       .root = root ? &*root : nullptr,
                       .landlock_abi = landlock_abi_,
                       .as_nobody = as_nobody_ && !namespaces_,
                       .dir = worker.dir.c_str(),
                       .argv = argv,
                       .envp = envp};
  const pid_t pid = namespaces_ ? ForkIntoNamespaces() : fork();
  if (pid == 0) BecomeWorker(plan, settings_);
  if (pid < 0) {
    failure->what = std::string(namespaces_ ? "new namespaces: " : "fork: ") + std::strerror(errno);
    failure->in_namespaces = namespaces_;
    return false;
  }
  close(report.TakeWrite());
  if (!Handshake(pid, report.read, go.write, failure)) {
    Reap(pid);
    return false;
  }
  worker.pid = pid;
  worker.to = in.TakeWrite();
  worker.from = out.TakeRead();
  fcntl(worker.to, F_SETFL, O_NONBLOCK);
  fcntl(worker.from, F_SETFL, O_NONBLOCK);
  worker.pending.clear();
  worker.replays = 0;
  return true;
}

bool VerifierPool::Handshake(pid_t child, int report, int go, StartFailure* failure) const {
  if (namespaces_) {
    const uid_t uid = as_nobody_ ? kNobody : geteuid();
    const gid_t gid = as_nobody_ ? kNobody : getegid();
    if (!MapInsideUser(child, uid, gid, &failure->what)) {
      failure->in_namespaces = true;
      return false;
    }
    const char mapped = 1;
    (void)!write(go, &mapped, 1);
  }
  ChildFailure said;
  if (ReadReport(report, &said)) return true;
  failure->what = std::string(said.step) + ": " + std::strerror(said.error);
  failure->in_namespaces = said.in_namespaces;
  return false;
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
