// Running the game's executable as a child process: bounded in time, its stderr kept, killable.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorbalix::soak {

namespace fs = std::filesystem;

struct ChildEnd {
  bool exited = false;     // ended through exit(), with `status`
  int status = -1;         // exit status when `exited`
  int signal = 0;          // the signal that ended it, when not `exited`
  bool timed_out = false;  // killed by us at the time limit
  double wall_s = 0;
  std::string out;  // what it wrote to stdout
  std::string err;  // what it wrote to stderr
};

// A started child: its stdout and stderr go to files in `dir`, its working directory is `dir`.
struct Child {
  pid_t pid = -1;
  fs::path out_file;
  fs::path err_file;
  double started = 0;
};

// Starts `argv` (argv[0] the executable's path) in `dir`. The sanitizers are told to report to
// stderr and to end the process with a status of their own on any report.
Child StartChild(const std::vector<std::string>& argv, const fs::path& dir,
                 const std::string& tag = "child");

// Waits for the child; after `timeout_s` seconds it is killed (SIGKILL) and counted timed out.
ChildEnd WaitChild(const Child& child, double timeout_s);

// StartChild and WaitChild in one.
ChildEnd RunChild(const std::vector<std::string>& argv, const fs::path& dir, double timeout_s,
                  const std::string& tag = "child");

// The first line of a sanitizer's report in `err` (AddressSanitizer, LeakSanitizer,
// UndefinedBehaviorSanitizer, "runtime error:"), or nothing.
std::optional<std::string> SanitizerReport(const std::string& err);

// One line saying how the child ended: "status 0", "signal 9", "timed out after 60 s".
std::string Describe(const ChildEnd& end);

// Seconds on a monotonic clock.
double Now();

std::string ReadFile(const fs::path& file);
bool WriteFile(const fs::path& file, const std::string& bytes);

// The virtual time at which a run ended, from its --record script (the "end" event), in µs.
std::optional<uint64_t> RecordedEndUs(const fs::path& record);

}  // namespace vorbalix::soak
