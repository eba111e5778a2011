// Test support for the program's tests: scratch directories, files, and runs of the executable.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch_files.h"

namespace vorbalix::testing {

namespace fs = std::filesystem;

// An empty directory of the test's own under the test temporary directory.
inline fs::path FreshDir(const std::string& name) {
  return ScratchDir("app_" + name);
}

struct Exit {
  int status = -1;
  std::string out, err;
};

// Runs `program` in `dir` with `args`, with a home of its own there (and no XDG directories)
// so that nothing else is touched; its standard output and error go to out.txt and err.txt in
// `dir`. With a timeout in seconds a run that does not end by then is killed (status 124).
inline Exit RunProgramIn(const std::string& program, const fs::path& dir, const std::string& args,
                         int timeout_s = 0) {
  const std::string limit = timeout_s > 0 ? "timeout -k 5 " + std::to_string(timeout_s) + " " : "";
  const std::string command = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                              "' XDG_DATA_HOME= XDG_CONFIG_HOME= " + limit + "'" + program + "' " +
                              args + " >out.txt 2>err.txt </dev/null";
  const int raw = std::system(command.c_str());
  Exit exit;
  exit.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  exit.out = ReadFile(dir / "out.txt");
  exit.err = ReadFile(dir / "err.txt");
  return exit;
}

// The game itself, run as RunProgramIn does.
inline Exit RunExe(const fs::path& dir, const std::string& args, int timeout_s = 0) {
  return RunProgramIn(VORBALIX_EXE, dir, args, timeout_s);
}

}  // namespace vorbalix::testing
