// vorbalix-levels: packs, unpacks and checks levels.dat, and builds colors.dat from its source.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "levels/colorfile.h"
#include "levels/levelfile.h"

namespace {

using namespace vorbalix::levels;
namespace fs = std::filesystem;

constexpr int kMaxProblemsShown = 25;

void Usage() {
  std::cerr << "usage: vorbalix-levels pack SOURCE... -o levels.dat\n"
               "       vorbalix-levels unpack levels.dat -o DIR\n"
               "       vorbalix-levels check levels.dat\n"
               "       vorbalix-levels colors colors.txt -o colors.dat\n";
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // cppcheck-suppress invalidFunctionArg ; writing no bytes is valid: an empty file stays empty
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Prints the problems of one maze; returns how many there were.
size_t Report(const std::string& file, int maze, const std::string& title,
              const std::vector<Problem>& problems) {
  for (size_t i = 0; i < problems.size() && i < kMaxProblemsShown; ++i) {
    std::cerr << Describe(file, maze, title, problems[i]) << "\n";
  }
  if (problems.size() > kMaxProblemsShown) {
    std::cerr << Describe(file, maze, title,
                          {-1, -1,
                           "... and " + std::to_string(problems.size() - kMaxProblemsShown) +
                               " more problems"})
              << "\n";
  }
  return problems.size();
}

// Splits "ARGS... -o OUT"; false when the output is missing.
bool SplitOutput(const std::vector<std::string>& args, std::vector<std::string>* inputs,
                 std::string* output) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      *output = args[++i];
    } else {
      inputs->push_back(args[i]);
    }
  }
  return !output->empty() && !inputs->empty();
}

int Pack(const std::vector<std::string>& sources, const std::string& output) {
  std::string bytes;
  size_t failures = 0;
  for (size_t n = 0; n < sources.size(); ++n) {
    std::string text;
    if (!ReadFile(sources[n], &text)) {
      std::cerr << sources[n] << ": cannot be read\n";
      ++failures;
      continue;
    }
    const std::string name = fs::path(sources[n]).filename().string();
    Maze maze;
    std::vector<Problem> problems;
    if (ParseSource(text, &maze, &problems)) problems = CheckMaze(maze);
    if (Report(name, static_cast<int>(n + 1), maze.title, problems) > 0) {
      ++failures;
      continue;
    }
    const Record record = PackRecord(maze);
    bytes.append(record.begin(), record.end());
  }
  if (failures > 0) return 1;
  if (!WriteFile(output, bytes)) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
}

// The whole file's records, or a problem when its size is wrong.
bool ReadRecords(const std::string& path, std::vector<Record>* records) {
  std::string bytes;
  if (!ReadFile(path, &bytes)) {
    std::cerr << path << ": cannot be read\n";
    return false;
  }
  bool ok = true;
  if (bytes.empty() || bytes.size() % kRecordBytes != 0) {
    std::cerr << path << ": the size " << bytes.size()
              << " is not a non-zero multiple of 403 bytes (one maze record)\n";
    ok = false;
  }
  for (size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    Record record;
    std::copy_n(bytes.data() + at, kRecordBytes, record.begin());
    records->push_back(record);
  }
  return ok;
}

int Check(const std::string& path) {
  std::vector<Record> records;
  bool ok = ReadRecords(path, &records);
  for (size_t n = 0; n < records.size(); ++n) {
    if (Report(path, static_cast<int>(n + 1), "", CheckMaze(UnpackRecord(records[n]))) > 0) {
      ok = false;
    }
  }
  if (ok) std::cout << path << ": " << records.size() << " mazes, all good\n";
  return ok ? 0 : 1;
}

int Unpack(const std::string& path, const std::string& dir) {
  std::vector<Record> records;
  if (!ReadRecords(path, &records) && records.empty()) return 1;
  std::error_code error;
  fs::create_directories(dir, error);
  bool ok = true;
  for (size_t n = 0; n < records.size(); ++n) {
    Maze maze = UnpackRecord(records[n]);
    char name[32];
    std::snprintf(name, sizeof name, "%02zu-maze.txt", n + 1);
    maze.title = "Maze " + std::to_string(n + 1);
    std::string text;
    std::vector<Problem> problems;
    if (!FormatSource(maze, &text, &problems)) {
      Report(path, static_cast<int>(n + 1), "", problems);
      ok = false;
      continue;
    }
    if (!WriteFile((fs::path(dir) / name).string(), text)) {
      std::cerr << (fs::path(dir) / name).string() << ": cannot be written\n";
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

int Colors(const std::string& source, const std::string& output) {
  std::string text;
  if (!ReadFile(source, &text)) {
    std::cerr << source << ": cannot be read\n";
    return 1;
  }
  std::vector<std::string> problems;
  std::string bytes;
  if (!ParseColors(text, &bytes, &problems)) {
    for (const auto& p : problems) std::cerr << source << ": " << p << "\n";
    return 1;
  }
  if (!WriteFile(output, bytes)) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    Usage();
    return 2;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  std::vector<std::string> inputs;
  std::string output;
  if (command == "check" && args.size() == 1) return Check(args[0]);
  const bool split = SplitOutput(args, &inputs, &output);
  if (command == "pack" && split) return Pack(inputs, output);
  if (command == "unpack" && split && inputs.size() == 1) return Unpack(inputs[0], output);
  if (command == "colors" && split && inputs.size() == 1) return Colors(inputs[0], output);
  Usage();
  return 2;
}
