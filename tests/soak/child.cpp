// Running the game's executable as a child process: bounded in time, its stderr kept, killable.
#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

#include "platform/script.h"

namespace vorbalix::soak {

// Runs a program in a directory of its own and reports how it ended. Starting forks a child whose
// output goes to two files; waiting polls it against a time limit, then reads those files back
// into the result. The remaining functions interpret that result: they pick a sanitizer's line out
// of stderr, put the ending into words, or find the end time in a recorded script. The clock here
// is monotonic, so changes to the system time do not disturb the limit.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string ReadFile(const fs::path& file) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing first flushes the buffer, so a write that fails only then still shows in fail().
  out.close();
  return !out.fail();
}

namespace {

// The environment of a child: ours, with the sanitizers told to fail loudly (leaks count as
// reports) and a home of its own so that nothing of the user's is touched.
std::vector<std::string> ChildEnvironment(const fs::path& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("ASAN_OPTIONS=") || entry.starts_with("UBSAN_OPTIONS=") ||
        entry.starts_with("LSAN_OPTIONS=") || entry.starts_with("HOME=") ||
        entry.starts_with("XDG_DATA_HOME=")) {
      // The inherited values are dropped, not just followed by ours, because a lookup may stop at
      // the first of two entries with one name.
      continue;
    }
    env.emplace_back(entry);
  }
  env.push_back("ASAN_OPTIONS=detect_leaks=1:exitcode=86:abort_on_error=0");
  env.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=87");
  env.push_back("LSAN_OPTIONS=exitcode=88");
  // Absolute, because the child changes its working directory before the program starts.
  env.push_back("HOME=" + fs::absolute(dir).string());
  return env;
}

// The pointers lead into the strings' own buffers, so `strings` must outlive the result and stay
// unchanged. The closing null is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Child StartChild(const std::vector<std::string>& argv, const fs::path& dir,
                 const std::string& tag) {
  Child child;
  child.out_file = dir / (tag + ".out");
  child.err_file = dir / (tag + ".err");
  // Everything the child needs is made before the fork: after it, only system calls.
  const std::string dir_name = dir.string();
  const std::string out_name = child.out_file.string();
  const std::string err_name = child.err_file.string();
  std::vector<std::string> arg_strings = argv;
  std::vector<std::string> env_strings = ChildEnvironment(dir);
  const std::vector<char*> args = Pointers(arg_strings);
  const std::vector<char*> env = Pointers(env_strings);
  child.started = Now();
  child.pid = fork();
  if (child.pid == 0) {
    if (chdir(dir_name.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(args[0], args.data(), env.data());
    // Reached only when execve fails, since on success it does not return.
    _exit(127);
  }
  return child;
}

ChildEnd WaitChild(const Child& child, double timeout_s) {
  ChildEnd end;
  int raw = 0;
  // A failed fork leaves pid at -1, which waitpid would take to mean any child.
  if (child.pid < 0) return end;
  for (;;) {
    const pid_t done = waitpid(child.pid, &raw, WNOHANG);
    if (done == child.pid) break;
    if (done < 0 && errno != EINTR) break;
    // The limit counts from the start of the child, not from this call.
    if (Now() - child.started > timeout_s) {
      kill(child.pid, SIGKILL);
      // This wait blocks until the killed child is reaped, and fills `raw` with its final status.
      waitpid(child.pid, &raw, 0);
      end.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  end.wall_s = Now() - child.started;
  end.exited = WIFEXITED(raw);
  end.status = end.exited ? WEXITSTATUS(raw) : -1;
  end.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  end.out = ReadFile(child.out_file);
  end.err = ReadFile(child.err_file);
  return end;
}

ChildEnd RunChild(const std::vector<std::string>& argv, const fs::path& dir, double timeout_s,
                  const std::string& tag) {
  return WaitChild(StartChild(argv, dir, tag), timeout_s);
}

std::optional<std::string> SanitizerReport(const std::string& err) {
  constexpr std::array<const char*, 5> kMarks = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                                 "UndefinedBehaviorSanitizer",
                                                 "runtime error:", "SUMMARY: "};
  // The order of the marks decides, not their place in the text. With "a\nb runtime error: c\n"
  // the mark is at 4 and the newline before it at 1, so the line from 2 is returned whole: "b
  // runtime error: c".
  for (const char* mark : kMarks) {
    const size_t at = err.find(mark);
    if (at == std::string::npos) continue;
    const size_t begin = err.rfind('\n', at);
    const size_t from = begin == std::string::npos ? 0 : begin + 1;
    return err.substr(from, err.find('\n', at) - from);
  }
  return std::nullopt;
}

std::string Describe(const ChildEnd& end) {
  // Tested first, because a child killed at the limit normally also carries signal 9.
  if (end.timed_out) return "timed out after " + std::to_string(end.wall_s) + " s";
  if (end.exited) return "status " + std::to_string(end.status);
  return "signal " + std::to_string(end.signal);
}

std::optional<uint64_t> RecordedEndUs(const fs::path& record) {
  platform::Script script;
  platform::ScriptError error;
  if (!platform::ParseScript(ReadFile(record), &script, &error)) return std::nullopt;
  // Searched from the back, so the last end event counts if there are several.
  for (auto it = script.events.rbegin(); it != script.events.rend(); ++it) {
    if (it->kind == platform::EventKind::kEnd) return it->at_us;
  }
  return std::nullopt;
}

}  // namespace vorbalix::soak
