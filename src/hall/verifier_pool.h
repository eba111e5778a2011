// The pool of verifiers: long-lived `vorbalix --verify-stream` children, each playing one replay
// at a time in a scratch directory of its own under limits, restarted when one dies or hangs.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorbalix::hall {

struct PoolSettings {
  std::filesystem::path program;  // the verifier, run as PROGRAM --verify-stream
  int workers = 2;
  // A replay's verification may take this long on the wall clock; then the worker is killed.
  std::chrono::milliseconds timeout{30000};
  // Processor seconds of one worker's whole life (RLIMIT_CPU), and the replays it plays before a
  // fresh one takes its place, so that the limit stays a limit per replay in effect.
  unsigned cpu_seconds = 300;
  int replays_per_worker = 500;
  uint64_t memory_bytes = uint64_t{1} << 30;  // RLIMIT_AS of a worker
  uint64_t file_bytes = uint64_t{64} << 20;   // RLIMIT_FSIZE: the largest file it may write
  // Submissions that may wait for a worker beyond those being played; more are turned away.
  int queue_limit = 64;
  std::filesystem::path scratch_root;  // the workers' directories are made inside it
  // What a worker may read and run besides the system's programs and libraries (the verifier's
  // own directory, the data files, a file the verifier looks for); nothing else is open to it, and
  // only its scratch directory is writable.
  std::vector<std::filesystem::path> readable;
  // The confinements the hall may use, each where the kernel offers it: Landlock's rules, and a
  // root of the worker's own in new user, mount, network and PID namespaces. Turning one off (a
  // switch for tests and for operators who must) leaves the other and every limit as they are.
  bool landlock = true;
  bool namespaces = true;
};

struct Verification {
  enum class Outcome { kAnswered, kBusy, kFailed } outcome = Outcome::kFailed;
  std::string line;     // on kAnswered: the verifier's JSON line
  std::string problem;  // on kFailed: what happened to the worker
};

class VerifierPool {
 public:
  // Starts the workers; throws std::runtime_error when the scratch root cannot be made, or when
  // the hall is root and nothing can keep a worker from its files.
  explicit VerifierPool(PoolSettings settings);
  ~VerifierPool();
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  // Plays `replay` on a free worker (waiting for one, unless the queue is full) and returns its
  // answer line. A worker that dies, writes no line or takes longer than the timeout is killed,
  // and a fresh one takes its place; a death before any answer is retried once on the fresh one.
  Verification Verify(std::string_view replay);

  int Restarts() const;
  // How the workers are confined, for the hall's first line: "confined by Landlock and
  // namespaces", "... by namespaces", "... by Landlock", or "unconfined".
  std::string Confinement() const;
  int Waiting() const;

 private:
  struct Worker {
    pid_t pid = -1;
    int to = -1;          // its standard input
    int from = -1;        // its standard output
    std::string pending;  // bytes read after the last line
    std::filesystem::path dir;
    int replays = 0;
    bool busy = false;
  };

  struct StartFailure {
    std::string what;
    bool in_namespaces = false;  // the kernel refused the namespaces or the root in them
  };
  bool Start(Worker& worker, StartFailure* failure = nullptr);
  // The fork, and the handshake in which the child says it reached the verifier's exec.
  bool Spawn(Worker& worker, StartFailure* failure);
  bool Handshake(pid_t child, int report, int go, StartFailure* failure) const;
  // Where the first worker showed whether namespaces can be made; false (with a line on standard
  // error when they were wanted) when they cannot. Throws when nothing would confine a root hall.
  void ChooseConfinement();
  void Stop(Worker& worker);
  Worker& Take();
  void Give(Worker& worker);
  // One replay on one worker; false when the worker failed (it is stopped then).
  bool PlayOn(Worker& worker, std::string_view replay, std::string* line, std::string* problem);

  PoolSettings settings_;
  std::vector<Worker> workers_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  int waiting_ = 0;
  int restarts_ = 0;
  std::atomic<uint64_t> started_{0};
  int landlock_abi_ = 0;
  bool namespaces_ = false;  // each worker in namespaces of its own, with a root of its own
  bool as_nobody_ = false;   // the workers give up root for the user nobody
  std::filesystem::path root_mount_;  // where a worker mounts its root, in its mount namespace
};

}  // namespace vorbalix::hall
