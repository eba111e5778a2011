// What the fuzz targets share: a private working directory, the game's files, a fresh game.
#include "harness.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "game/program_state.h"
#include "platform/headless/headless.h"
#include "records/datafiles.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "state/maze.h"

namespace vorbalix::fuzz {

namespace {

// Filled by EnterWorkDir once the directory exists; while it is empty, RemoveWorkDir has nothing
// to delete.
std::string g_work_dir;

// libFuzzer's flags whose value is a path (a comma list for seed_inputs).
constexpr std::array<std::string_view, 9> kPathFlags = {
    "-artifact_prefix=",    "-exact_artifact_path=", "-dict=",
    "-merge_control_file=", "-features_dir=",        "-mutation_graph_file=",
    "-data_flow_trace=",    "-stop_file=",           "-seed_inputs="};

// Joins without tidying: from /w, "corpus" becomes "/w/corpus" and "../c" becomes "/w/../c". An
// empty path stays empty, so a flag given without a value keeps that meaning.
std::string Absolute(const std::string& cwd, std::string_view path) {
  if (path.empty() || path[0] == '/') return std::string(path);
  return cwd + "/" + std::string(path);
}

std::string AbsoluteList(const std::string& cwd, std::string_view list) {
  // A leading @ names a file that holds the list; the sign is kept in front and only the file's
  // own path is changed.
  if (!list.empty() && list[0] == '@') return "@" + Absolute(cwd, list.substr(1));
  std::string out;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (!out.empty()) out += ',';
    out += Absolute(cwd, list.substr(0, comma));
    // The last item has no comma after it: substr has taken all that was left, and removing the
    // same length ends the loop. From /w, "a,/b" comes out as "/w/a,/b".
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return out;
}

// An argument without a dash is taken as a path, such as a corpus directory. A flag outside
// kPathFlags, such as -runs=100, passes through unchanged.
std::string AbsoluteArg(const std::string& cwd, std::string_view arg) {
  if (arg.empty() || arg[0] != '-') return Absolute(cwd, arg);
  for (const std::string_view flag : kPathFlags) {
    if (arg.substr(0, flag.size()) != flag) continue;
    const std::string_view value = arg.substr(flag.size());
    return std::string(flag) +
           (flag == "-seed_inputs=" ? AbsoluteList(cwd, value) : Absolute(cwd, value));
  }
  return std::string(arg);
}

// Registered with atexit, so it runs on a normal exit but not after abort. Errors are dropped, as
// nothing could act on them by then.
void RemoveWorkDir() {
  if (g_work_dir.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(g_work_dir, ignored);
}

std::string TempRoot() {
  // A memory file system makes the game's fsyncs cheap.
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  // A relative TMPDIR is passed over: g_work_dir is used again after chdir, when a relative path
  // would point elsewhere.
  return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

// The working directories of runs that died without their exit (a crash ends with _Exit):
// "vorbalix-fuzz-TARGET-PID-XXXXXX" whose process is gone.
void RemoveDeadWorkDirs(const std::string& root) {
  std::error_code error;
  // With an error code passed in, a root that cannot be opened gives an empty walk instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vorbalix-fuzz-", 0) != 0) continue;
    const size_t last = name.rfind('-');
    // The process number lies between the last two dashes: in "vorbalix-fuzz-games-4312-a1B2c3" it
    // is 4312. Searching from the end lets a target's name hold dashes too.
    const size_t before =
        last == std::string::npos || last == 0 ? std::string::npos : name.rfind('-', last - 1);
    if (before == std::string::npos) continue;
    const std::string pid_text = name.substr(before + 1, last - before - 1);
    // Names of another form are left alone; "vorbalix-fuzz-abc" yields "fuzz" here, which is no
    // number.
    if (pid_text.empty() || pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    // Signal 0 only asks whether the process exists. A refusal for lack of permission also means
    // that it does, so nothing but ESRCH lets the directory be deleted.
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// Empties whatever directory is current, so EnterWorkDir must have run first. The directory itself
// stays, because the process is working in it.
void ClearWorkDir() {
  DIR* dir = opendir(".");
  if (dir == nullptr) Fail("cannot read the working directory");
  // The names are gathered before anything is deleted, so the directory does not change while
  // readdir walks it.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    std::error_code ignored;
    std::filesystem::remove_all(name, ignored);
  }
}

}  // namespace

void EnterWorkDir(int* argc, char*** argv, const char* target) {
  char cwd_buffer[4096];
  // Taken before chdir below: the relative paths on the command line are meant from here.
  if (getcwd(cwd_buffer, sizeof cwd_buffer) == nullptr) Fail("getcwd");
  const std::string cwd = cwd_buffer;

  // The new command line lives for the whole run.
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  bool artifacts_placed = false;
  for (int i = 0; i < *argc; ++i) {
    const std::string_view arg = (*argv)[i];
    args.push_back(i == 0 ? std::string(arg) : AbsoluteArg(cwd, arg));
    // Either flag shows that the user has chosen a place for crashes, and the default prefix is
    // then not added.
    artifacts_placed = artifacts_placed || arg.rfind("-artifact_prefix=", 0) == 0 ||
                       arg.rfind("-exact_artifact_path=", 0) == 0;
  }
  // Crashes land where the fuzzer was started, not in the working directory that goes at exit.
  if (!artifacts_placed) args.insert(args.begin() + 1, "-artifact_prefix=" + cwd + "/");
  // Pointers are taken only when args is complete, since a later push_back or insert could move
  // the strings and leave them dangling.
  for (std::string& arg : args) pointers.push_back(arg.data());
  // argv ends with a null pointer by convention; argc is taken from args and so does not count it.
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();

  const std::string root = TempRoot();
  RemoveDeadWorkDirs(root);
  // The process number in the name is what lets a later run's RemoveDeadWorkDirs tell whether the
  // owner is still alive.
  std::string pattern =
      root + "/vorbalix-fuzz-" + target + "-" + std::to_string(getpid()) + "-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  g_work_dir = pattern;
  if (chdir(g_work_dir.c_str()) != 0) Fail("chdir");
  std::atexit(RemoveWorkDir);
}

// Deletes the files already in the working directory, so a target writes its data files after this
// call, not before.
void FreshRun(platform::MachineOptions options, platform::Script script) {
  ResetProgramState();
  ClearWorkDir();
  // Replaces any date the caller set, so that an input behaves the same on whatever day it is
  // replayed.
  options.date = {5, 3, 2001};
  platform::ClearStopRequest();
  platform::headless::Start(options, std::move(script));
  // The mode a fresh program finds and remembers.
  savemode(1);
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) Fail(name);
  // An empty input still creates the file; fwrite is skipped because the data pointer may then be
  // null.
  if (size > 0 && std::fwrite(data, 1, size, file) != size) Fail(name);
  // Buffered bytes may reach the file only at fclose, so a failed write can show up as late as
  // here.
  if (std::fclose(file) != 0) Fail(name);
}

void WriteFile(const char* name, const Bytes& bytes) {
  WriteFile(name, bytes.data(), bytes.size());
}

platform::Script Parse(const std::string& text) {
  platform::Script script;
  platform::ScriptError error;
  if (!platform::ParseScript(text, &script, &error)) {
    std::fprintf(stderr, "line %d: %s\n", error.line, error.message.c_str());
    Fail("the target's own script does not parse");
  }
  return script;
}

void PushKeys(const std::vector<platform::Keystroke>& keys) {
  for (const platform::Keystroke key : keys) {
    if (!platform::TheMachine().PushKey(key)) Fail("keyboard buffer full");
  }
}

std::vector<platform::Keystroke> Typed(const char* utf8) {
  const auto keys = platform::KeysFromText(utf8);
  if (!keys) Fail("a text that cannot be typed");
  return *keys;
}

// abort skips the atexit handlers, so the working directory stays until a later run finds this
// process gone.
void Fail(const char* what) {
  std::fprintf(stderr, "vorbalix fuzz: %s\n", what);
  std::abort();
}

// Builds the 128-byte PCX header, the run-length pixels and the palette behind them. `rows` must
// be 1 to 256, as only the low byte of the last row's number is written.
Bytes SolidPicture(uint8_t color, int rows) {
  Bytes file(128, 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  // Two-byte fields have their low byte first: the last column, 319, is stored as 0x3F, 0x01.
  file[8] = 319 & 0xFF;
  file[9] = 319 >> 8;
  file[10] = static_cast<uint8_t>(rows - 1);
  file[65] = 1;
  file[66] = 320 & 0xFF;
  file[67] = 320 >> 8;
  // 40-pixel runs, eight to a scan line.
  for (int run = 0; run < platform::kScreenWidth * rows / 40; ++run) {
    // The two top bits mark a run and the low six hold its length, at most 63. The byte after it
    // is taken as the colour whatever its value. Eight rows of 320 pixels make 64 runs.
    file.push_back(0xC0 | 40);
    file.push_back(color);
  }
  // This byte announces the 256-colour palette, whose 768 bytes must be the last in the file.
  file.push_back(0x0C);
  // The game's components run from 0 to 63 and a PCX palette's to 255, so each is multiplied by
  // four: 63 becomes 252.
  for (const uint8_t component : kDefaultPalette) file.push_back(uint8_t(component << 2));
  return file;
}

Bytes DefaultPaletteFile() {
  // Unlike the palette in SolidPicture, these components stay unshifted, as the game keeps them in
  // Table.
  return Bytes(kDefaultPalette, kDefaultPalette + 768);
}

// Nine bytes make a set, three colours of three components, so these 27 bytes count as three sets.
Bytes ValidColors() {
  return {20, 0,  20, 27, 0,  27, 34, 0,  34,   // the built-in purple
          0,  40, 0,  0,  50, 0,  0,  60, 0,    // greens
          50, 30, 0,  56, 40, 0,  63, 52, 10};  // golds
}

Bytes ValidLevels() {
  Bytes record(kBuiltInMaze.begin(), kBuiltInMaze.end());
  // Brings the maze to the full record length, since levels.dat is made of records of one fixed
  // size.
  record.resize(kLevelRecordBytes, 0);  // no tunnels
  Bytes file = record;
  file.insert(file.end(), record.begin(), record.end());
  return file;
}

}  // namespace vorbalix::fuzz
