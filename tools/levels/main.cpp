// vorbalix-levels: packs, unpacks and checks levels.dat, and builds colors.dat from its source.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "levels/colorfile.h"
#include "mazesrc/levelfile.h"
#include "platform/files.h"

namespace {

using namespace vorbalix::mazesrc;
using vorbalix::kRows;
using vorbalix::leveltool::ParseColors;
namespace fs = std::filesystem;

// Turns maze sources into records and back, checks records against the rules, and builds the
// colour file. main splits the command line into Args and hands it to one command function, whose
// result becomes the exit status. The commands take their main input through ReadInput, which
// bounds its size, and send files out through WriteOutput; both tell their own failures on stderr,
// so callers only count them or return. Output is written only after all the input has been read
// and parsed.
constexpr int kOk = 0;
constexpr int kProblems = 1;
constexpr int kBadUsage = 2;

constexpr const char* kHelp =
    R"(usage: vorbalix-levels pack SOURCE... -o levels.dat
       vorbalix-levels unpack levels.dat -o DIR [--force] [--sources DIR]
       vorbalix-levels check levels.dat
       vorbalix-levels colors colors.txt -o colors.dat
       vorbalix-levels --help | --version

pack     packs the maze sources, one maze a file, in the order given; every wall
         piece is chosen from the walls beside it. A source that breaks a rule
         is told with all its problems, as FILE:LINE:COLUMN, and nothing is
         written.
unpack   writes one source a maze into DIR, NN-maze.txt; a maze that is the same
         as a source in DIR or in the --sources DIR keeps that source's title
         and name. Files already there (a link too) are kept unless --force
         is given, which replaces them; nothing is written through a link.
check    checks every maze against every rule the game relies on and names the
         maze, the row and column (counted from 0, as in the tunnel lines) and
         the rule of each problem.
colors   builds the wall colour sets from their source: one line a set, a name
         and nine values 0-63.

A maze source: a line "title: NAME", 17 lines of 23 characters (# wall, . dot,
o pill, space or _ empty, = den, door and closed areas, < > tunnel mouths in
the columns 0 and 22), then up to three lines "tunnel LEFT-ROW RIGHT-ROW".
Rows are counted from 0 at the top, columns from 0 at the left. The den is row
7, columns 10-12; its door is row 6, column 11, and the cell above it is open;
the hero starts at row 9, column 11.

Exit status: 0; 1 when a file breaks a rule or cannot be read or written; 2
for a bad command line.
)";

int Usage(const std::string& message) {
  std::cerr << "vorbalix-levels: " << message << "\nTry 'vorbalix-levels --help'.\n";
  return kBadUsage;
}

// No maze or colour source comes near this; nor does a levels.dat (41,000 mazes).
constexpr size_t kMaxSourceBytes = size_t{1} << 20;
constexpr size_t kMaxLevelsBytes = size_t{16} << 20;

// The whole of a regular file of at most `limit` bytes, or why not: a device or a pipe is never
// read, and no file is read past the limit whatever it holds.
bool ReadFile(const std::string& path, size_t limit, std::string* out, std::string* why) {
  switch (platform::ReadFileCapped(path.c_str(), limit, out)) {
    case platform::ReadResult::kRead:
      return true;
    case platform::ReadResult::kTooLarge:
      *why = "larger than " + std::to_string(limit >> 20) + " MiB, not a file of the game";
      return false;
    case platform::ReadResult::kMissing:
    // The reason is taken from errno, so no call that may change it can be put between the read
    // and this line.
    case platform::ReadResult::kFailed:
      *why = platform::FileFault(errno);
      return false;
  }
  return false;
}

// ReadFile, telling on stderr what kept the file from being read.
bool ReadInput(const std::string& path, size_t limit, std::string* out) {
  std::string why;
  if (ReadFile(path, limit, out, &why)) return true;
  std::cerr << path << ": cannot be read: " << why << "\n";
  return false;
}

// Replaces `path` with `bytes` (a link there is replaced, its target never written), or makes
// it only where nothing is, not even a dangling link; tells on stderr when that cannot be done.
bool WriteOutput(const std::string& path, const std::string& bytes, bool replace) {
  const bool written = replace ? platform::WriteFileSafely(path.c_str(), bytes.data(), bytes.size())
                               : platform::WriteNewFile(path.c_str(), bytes.data(), bytes.size());
  if (!written) std::cerr << path << ": cannot be written: " << platform::FileFault(errno) << "\n";
  return written;
}

std::string Mazes(size_t count) {
  return std::to_string(count) + (count == 1 ? " maze" : " mazes");
}

// The command line of one command: its inputs, -o OUT and the flags it knows.
struct Args {
  std::vector<std::string> inputs;
  std::string output;
  bool force = false;
  std::string sources;
};

// Options may stand before, between or after the inputs: "a.txt -o levels.dat b.txt" gives the
// inputs a.txt and b.txt. An option with a value takes the next argument whatever it looks like,
// and a repeated one replaces the earlier value. A lone "-" counts as an input. Whether the number
// of inputs is right is left to each command.
bool SplitArgs(const std::vector<std::string>& args, bool unpack, Args* out, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Without a following argument, -o matches no option branch and ends in the error below, which
    // then mentions the missing value.
    const bool has_value = i + 1 < args.size();
    if (a == "-o" && has_value) {
      out->output = args[++i];
    } else if (unpack && a == "--force") {
      out->force = true;
    } else if (unpack && a == "--sources" && has_value) {
      out->sources = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      *error =
          "'" + a + "' is not an option here" + (has_value ? "" : " (or its value is missing)");
      return false;
    } else {
      out->inputs.push_back(a);
    }
  }
  return true;
}

// The problems of a source: those of reading it, then, when all its rows are there, those of
// the checker, leaving out the cells the reading has already told of.
std::vector<Problem> SourceProblems(const std::string& text, Maze* maze, SourceLines* lines) {
  std::vector<Problem> problems;
  ParseSource(text, maze, &problems, lines);
  // A row's entry is its line number in the file, or 0 when the row was not found. With the last
  // row absent the maze is incomplete, and the checker would only add problems that follow from
  // that.
  if (lines->rows[kRows - 1] == 0) return problems;
  // The copy stays fixed while problems grows in the loop, so the checker's findings are held only
  // against those of the reading, not against each other.
  const std::vector<Problem> read = problems;
  for (const Problem& p : CheckMaze(*maze)) {
    // A reading problem without a column covers its whole row: one at row 4, column -1 hides all
    // the checker's findings in row 4, while one at row 4, column 10 hides just that cell.
    // Findings that belong to no row are always kept.
    const bool told = std::any_of(read.begin(), read.end(), [&p](const Problem& r) {
      return p.row >= 0 && r.row == p.row && (r.col < 0 || r.col == p.col);
    });
    if (!told) problems.push_back(p);
  }
  // From the top of the file down; problems of no line at the end.
  const auto line_of = [lines](const Problem& p) {
    // Problems in the grid are placed by the line their row stands on, the others by their own
    // line. Those with neither get a number larger than any real line, which sorts them last.
    const int line = p.row >= 0 ? lines->rows[p.row] : p.line;
    return line > 0 ? line : 1 << 30;
  };
  // The stable sort keeps problems of one line in the order found: those of the reading first,
  // then those of the checker.
  std::stable_sort(problems.begin(), problems.end(),
                   [&](const Problem& a, const Problem& b) { return line_of(a) < line_of(b); });
  return problems;
}

// Goes on through the remaining sources after a failure, so that one run tells the problems of all
// of them. Records are appended in the order of the arguments, and a single failure keeps the
// output from being touched, since leaving a maze out would shift the number of every later one.
int Pack(const Args& args) {
  if (args.inputs.empty() || args.output.empty()) return Usage("pack needs SOURCE... -o FILE");
  std::string bytes;
  size_t failures = 0;
  for (size_t n = 0; n < args.inputs.size(); ++n) {
    const std::string& source = args.inputs[n];
    std::string text;
    if (!ReadInput(source, kMaxSourceBytes, &text)) {
      ++failures;
      continue;
    }
    Maze maze;
    SourceLines lines;
    const std::vector<Problem> problems = SourceProblems(text, &maze, &lines);
    for (const Problem& p : problems) {
      std::cerr << DescribeInSource(source, static_cast<int>(n + 1), maze.title, p, lines) << "\n";
    }
    if (!problems.empty()) {
      ++failures;
      continue;
    }
    const Record record = PackRecord(maze);
    bytes.append(record.begin(), record.end());
  }
  if (failures > 0) {
    std::cerr << args.output << ": not written: " << failures << " of " << args.inputs.size()
              << " sources have problems\n";
    return kProblems;
  }
  if (!WriteOutput(args.output, bytes, true)) return kProblems;
  std::cout << args.output << ": " << Mazes(args.inputs.size()) << "\n";
  return kOk;
}

// The whole file's records, or a problem when its size is wrong.
bool ReadRecords(const std::string& path, std::vector<Record>* records) {
  std::string bytes;
  if (!ReadInput(path, kMaxLevelsBytes, &bytes)) return false;
  bool ok = true;
  if (bytes.empty() || bytes.size() % kRecordBytes != 0) {
    std::cerr << path << ": the size " << bytes.size()
              << " is not a non-zero multiple of 403 bytes (one maze record)\n";
    ok = false;
  }
  // Whole records are collected even when the size is wrong. With records of 403 bytes, a file of
  // 1000 bytes gives two, from offsets 0 and 403, and its last 194 bytes are left out.
  for (size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    Record record;
    std::copy_n(bytes.data() + at, kRecordBytes, record.begin());
    records->push_back(record);
  }
  return ok;
}

// A wrong file size does not stop the check: the whole records that could be read are still
// examined, but the result is then a failure even if each of them is good.
int Check(const Args& args) {
  if (args.inputs.size() != 1 || !args.output.empty()) return Usage("check needs one FILE");
  const std::string& path = args.inputs[0];
  std::vector<Record> records;
  bool ok = ReadRecords(path, &records);
  size_t bad = 0;
  for (size_t n = 0; n < records.size(); ++n) {
    const std::vector<Problem> problems = CheckMaze(UnpackRecord(records[n]));
    for (const Problem& p : problems) {
      std::cerr << Describe(path, static_cast<int>(n + 1), "", p) << "\n";
    }
    // Adds 1 for a maze with problems, however many it has, so bad counts mazes and not problems.
    bad += !problems.empty();
  }
  if (ok && bad == 0) {
    std::cout << path << ": " << Mazes(records.size()) << ", all good\n";
    return kOk;
  }
  if (bad > 0)
    std::cerr << path << ": " << bad << " of " << Mazes(records.size()) << " break a rule\n";
  return kProblems;
}

// A source found beside the output or in --sources: its title and its name without "NN-".
struct Known {
  std::string title;
  std::string name;
};

// The sources in `dirs` that read without problems, by the record they pack into.
std::map<Record, Known> KnownSources(const std::vector<std::string>& dirs) {
  std::map<Record, Known> known;
  for (const std::string& dir : dirs) {
    std::error_code error;
    // An empty name means that --sources was not given, and the output directory may not exist
    // yet; neither is an error.
    if (dir.empty() || !fs::is_directory(dir, error)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      if (entry.path().extension() == ".txt") files.push_back(entry.path());
    }
    // Directory iteration has no fixed order. Sorting makes the choice between sources of the same
    // maze come out alike on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::string text;
      Maze maze;
      std::vector<Problem> problems;
      std::string why;
      // A file that cannot be read or parsed is passed over without a message, since all it could
      // have offered is a title and a name.
      if (!ReadFile(file.string(), kMaxSourceBytes, &text, &why) ||
          !ParseSource(text, &maze, &problems))
        continue;
      std::string name = file.stem().string();
      size_t digits = 0;
      while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) {
        ++digits;
      }
      // Takes off the number that Unpack puts in front, which would otherwise pile up with each
      // round of unpacking. "07-harbour" becomes "harbour", "3d-maze" and "1984" stay as they are,
      // and "12-" becomes empty, for which "maze" is used below.
      if (digits > 0 && digits < name.size() && name[digits] == '-') name.erase(0, digits + 1);
      // emplace keeps the entry already there, so among sources that pack into the same record the
      // first one wins: an earlier directory before a later one, then the lower file name.
      known.emplace(PackRecord(maze), Known{maze.title, name.empty() ? "maze" : name});
    }
  }
  return known;
}

int Unpack(const Args& args) {
  if (args.inputs.size() != 1 || args.output.empty()) {
    return Usage("unpack needs one FILE and -o DIR");
  }
  std::error_code error;
  // KnownSources skips a directory it does not find, so a mistyped --sources would lose the titles
  // without a word if it were not caught here.
  if (!args.sources.empty() && !fs::is_directory(args.sources, error)) {
    return Usage("--sources " + args.sources + " is not a directory");
  }
  const std::string& path = args.inputs[0];
  std::vector<Record> records;
  if (!ReadRecords(path, &records) && records.empty()) return kProblems;
  // The sources in the output directory are read before any is replaced, so titles given there
  // survive a run with --force. The --sources directory comes first and so has precedence.
  const std::map<Record, Known> known = KnownSources({args.sources, args.output});
  // Every file is named, made and checked against what is there before the first is written.
  struct Out {
    fs::path file;
    std::string text;
  };
  std::vector<Out> outs;
  bool ok = true;
  size_t titled = 0;
  for (size_t n = 0; n < records.size(); ++n) {
    Maze maze = UnpackRecord(records[n]);
    std::string name = "maze";
    maze.title = "Maze " + std::to_string(n + 1);
    if (const auto it = known.find(records[n]); it != known.end()) {
      maze.title = it->second.title;
      name = it->second.name;
      ++titled;
    }
    // Room for the 20 digits of the largest 64-bit number, the dash and the closing zero.
    char number[24];
    // The number keeps the names distinct even when several mazes are called "maze". It is padded
    // to two digits: the 7th maze gets "07-", the 100th "100-".
    std::snprintf(number, sizeof number, "%02zu-", n + 1);
    std::string text;
    std::vector<Problem> problems;
    // A maze that cannot be put into source form is told and left out. The others keep the numbers
    // of their place in the file, so a gap shows in the names, and the exit status becomes 1.
    if (!FormatSource(maze, &text, &problems)) {
      for (const Problem& p : problems) {
        std::cerr << Describe(path, static_cast<int>(n + 1), "", p) << "\n";
      }
      ok = false;
      continue;
    }
    outs.push_back({fs::path(args.output) / (number + name + ".txt"), text});
  }
  if (!args.force) {
    // Goes through all the files before giving up, so that every one in the way is listed at once.
    bool there = false;
    for (const Out& out : outs) {
      std::error_code error;
      // A link counts as there, even one to nothing: it is never written through.
      if (!fs::exists(fs::symlink_status(out.file, error))) continue;
      std::cerr << out.file.string() << ": is there already\n";
      there = true;
    }
    if (there) {
      std::cerr << "vorbalix-levels: nothing written; give --force to overwrite\n";
      return kProblems;
    }
  }
  // The error is not looked at here: if the directory could not be made, the writes below fail and
  // tell the reason.
  fs::create_directories(args.output, error);
  for (const Out& out : outs) {
    // Without --force this makes new files only, so a file that has appeared since the check above
    // is still kept. A failed write does not stop the remaining ones.
    if (!WriteOutput(out.file.string(), out.text, args.force)) ok = false;
  }
  std::cout << args.output << ": " << Mazes(outs.size()) << " written, " << titled
            << " with the title of their source\n";
  return ok ? kOk : kProblems;
}

int Colors(const Args& args) {
  if (args.inputs.size() != 1 || args.output.empty()) {
    return Usage("colors needs one SOURCE and -o FILE");
  }
  const std::string& source = args.inputs[0];
  std::string text;
  if (!ReadInput(source, kMaxSourceBytes, &text)) return kProblems;
  std::vector<std::string> problems;
  std::string bytes;
  // On failure bytes may already hold the sets of the good lines, so it must not be written. Each
  // problem comes with its line number, and only the file's name is put in front.
  if (!ParseColors(text, &bytes, &problems)) {
    for (const auto& p : problems) std::cerr << source << ": " << p << "\n";
    return kProblems;
  }
  if (!WriteOutput(args.output, bytes, true)) return kProblems;
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> all(argv + 1, argv + argc);
  if (all.size() == 1 && (all[0] == "--help" || all[0] == "-h")) {
    std::cout << kHelp;
    return kOk;
  }
  if (all.size() == 1 && all[0] == "--version") {
    std::cout << "vorbalix-levels " << VORBALIX_VERSION << "\n";
    return kOk;
  }
  if (all.empty()) return Usage("give a command: pack, unpack, check or colors");
  const std::string& command = all[0];
  const std::vector<std::string> rest(all.begin() + 1, all.end());
  Args args;
  std::string error;
  // The options are split before the command's name is checked, and only "unpack" turns on its two
  // extra flags. So "pak --force" is told about the option, not about the misspelt command.
  if (!SplitArgs(rest, command == "unpack", &args, &error)) return Usage(error);
  if (command == "pack") return Pack(args);
  if (command == "unpack") return Unpack(args);
  if (command == "check") return Check(args);
  if (command == "colors") return Colors(args);
  return Usage("'" + command + "' is not a command: pack, unpack, check or colors");
}
