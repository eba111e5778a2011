// Small helpers the window and program benchmarks share: clocks, processes, figures.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

inline int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

inline void SleepMs(double ms) {
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ms * 1000)));
}

// The value below which `share` (0..1) of the values lie; 0 for none.
inline double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
  return values[at];
}

inline double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / values.size();
}

inline std::string Fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// One row of the figures table; bench/run.sh adds the command that printed it.
inline void Figure(const std::string& what, const std::string& value, const std::string& target,
                   const std::string& baseline) {
  std::printf("figure: %s | %s | %s | %s\n", what.c_str(), value.c_str(), target.c_str(),
              baseline.empty() ? "—" : baseline.c_str());
  std::fflush(stdout);
}

// Seconds on a processor of every live thread of a process (/proc/PID/task/*/schedstat, in ns).
inline double ProcessCpuSeconds(pid_t pid) {
  double ns = 0;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "schedstat");
    double on_cpu = 0;
    if (stat >> on_cpu) ns += on_cpu;
  }
  return ns * 1e-9;
}

inline double SelfCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A field of /proc/PID/status in kB ("VmHWM", "VmRSS"); -1 when absent.
inline long StatusKb(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  return -1;
}

// The X server's pid from XVFB_PID (bench/run.sh sets it), or 0.
inline pid_t XServerPid() {
  const char* pid = std::getenv("XVFB_PID");
  return pid != nullptr ? static_cast<pid_t>(std::atoi(pid)) : 0;
}

// A child process, ended by its pid when the object goes.
class Child {
 public:
  // `env` entries ("NAME=value") are added to this process's environment; `stdin_fd` (if not -1)
  // becomes its standard input, and its output goes to /dev/null unless `quiet` is false.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
             int stdin_fd = -1, bool quiet = true) {
    std::vector<std::string> environment;
    // The variables given replace the inherited ones of the same name.
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string inherited = *e;
      bool replaced = false;
      for (const std::string& v : env)
        replaced = replaced || inherited.compare(0, v.find('=') + 1, v, 0, v.find('=') + 1) == 0;
      if (!replaced) environment.push_back(inherited);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp, argv;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    if (quiet) {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    started_ns_ = NowNs();
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  pid_t pid() const { return pid_; }
  int64_t started_ns() const { return started_ns_; }

  // Ends the child with SIGTERM (the game's normal exit path); its resource use, or zeros.
  rusage Stop() {
    rusage usage{};
    if (pid_ <= 0) return usage;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300; ++i) {
      if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        pid_ = -1;
        return usage;
      }
      SleepMs(10);
    }
    kill(pid_, SIGKILL);
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    return usage;
  }

  // Waits for the child to end by itself; its resource use.
  rusage Wait(int* status) {
    rusage usage{};
    if (pid_ > 0) wait4(pid_, status, 0, &usage);
    pid_ = -1;
    return usage;
  }

  ~Child() { Stop(); }

 private:
  pid_t pid_ = -1;
  int64_t started_ns_ = 0;
};

}  // namespace bench
