// The soak: many sessions of the real program, headless, each from a seed's script, in parallel.
// A session fails on a status other than 0, any output on stderr (sanitizer reports included),
// a run past its time limit, files of the wrong size or left half-written, a file the next start
// would call damaged, or a replay that does not come out the same. Failed sessions are kept with
// their script and starting files, and the way to replay them is printed.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "soak_script.h"

namespace vorbalix::soak {
namespace {

// Parse fills this from the command line and Main then makes the paths absolute. After that the
// workers share it by const reference, so it must not change while they run.
struct Config {
  std::string exe;      // the program under test (a sanitizer build, for the long runs)
  std::string counter;  // the frame-counting twin of the program
  fs::path data;        // the game's data files
  std::string level_tool;
  fs::path work;
  // Number of sessions asked for: the seeds run from first_seed to first_seed + games - 1.
  uint64_t games = 100;
  uint64_t first_seed = 1;
  // 0 makes Parse take the number of hardware threads.
  unsigned jobs = 0;
  double timeout_s = 120;  // wall-clock limit of one run
  double budget_s = 0;     // stop starting sessions after this long (0: no limit)
  unsigned chain = 8;      // sessions that share a worker's top.dat and games.dat
};

// levels.dat is missing from this list because it depends on the session's LevelSet; Furnish and
// KeepFailure handle it separately.
constexpr const char* kPictures[] = {"colors.dat", "palette.dat", "title.dat", "menu.dat",
                                     "list.dat",   "best.dat",    "help1.dat", "help2.dat",
                                     "help3.dat",  "help4.dat",   "help5.dat"};

// What the frame-counting twin saw happen in one session.
struct Counts {
  unsigned long long frames = 0, starts = 0, games = 0, levels = 0, completions = 0, saves = 0,
                     loads = 0, shows = 0, score_offers = 0;
  // True when the nine numbers were converted. The words and their order must match the line the
  // counter prints; on a mismatch part way, the fields before it are already filled in.
  bool Parse(const std::string& line) {
    return std::sscanf(line.c_str(),
                       "frames %llu starts %llu games %llu levels %llu completions %llu saves "
                       "%llu loads %llu shows %llu scoreoffers %llu",
                       &frames, &starts, &games, &levels, &completions, &saves, &loads, &shows,
                       &score_offers) == 9;
  }
};

// The workers add to these at the same time without a lock, hence the atomics. Main reads them for
// the report after joining the threads.
struct Totals {
  std::atomic<uint64_t> sessions{0}, failures{0}, virtual_ms{0}, names{0}, quits{0};
  std::atomic<uint64_t> frames{0}, starts{0}, games{0}, levels{0}, completions{0}, saves{0},
      loads{0}, shows{0}, score_offers{0};
  void Add(const Counts& c) {
    frames += c.frames;
    starts += c.starts;
    games += c.games;
    levels += c.levels;
    completions += c.completions;
    saves += c.saves;
    loads += c.loads;
    shows += c.shows;
    score_offers += c.score_offers;
  }
};

// Held while KeepFailure prints, so that the lines about one failed seed stay together when
// several workers fail at once.
std::mutex g_print;

bool Usage() {
  std::fputs(
      "usage: soak_runner --exe VORBALIX --counter FRAMECOUNT --data DIR --level-tool TOOL\n"
      "                   --work DIR [--games N] [--first-seed S] [--jobs J] [--timeout SEC]\n"
      "                   [--budget SEC] [--chain K]\n"
      "       soak_runner --script SEED    (prints the script of one seed)\n",
      stderr);
  // The value is for Parse, which passes it on so that Main ends with status 2.
  return false;
}

bool Parse(int argc, char** argv, Config* c) {
  // Options are read as key and value pairs; a last key without a value is not reached here and is
  // caught by the argc test below. The chain length is raised to at least 1, because Worker
  // multiplies its claim number by it and would stay at 0 for ever otherwise.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--exe")
      c->exe = value;
    else if (key == "--counter")
      c->counter = value;
    else if (key == "--data")
      c->data = value;
    else if (key == "--level-tool")
      c->level_tool = value;
    else if (key == "--work")
      c->work = value;
    else if (key == "--games")
      c->games = std::stoull(value);
    else if (key == "--first-seed")
      c->first_seed = std::stoull(value);
    else if (key == "--jobs")
      c->jobs = static_cast<unsigned>(std::stoul(value));
    else if (key == "--timeout")
      c->timeout_s = std::stod(value);
    else if (key == "--budget")
      c->budget_s = std::stod(value);
    else if (key == "--chain")
      c->chain = std::max(1u, static_cast<unsigned>(std::stoul(value)));
    else
      return Usage();
  }
  // The program name plus whole pairs makes argc odd, so an even argc means an option lacks its
  // value.
  if (argc % 2 == 0 || c->exe.empty() || c->counter.empty() || c->data.empty() ||
      c->level_tool.empty() || c->work.empty()) {
    return Usage();
  }
  // hardware_concurrency may return 0 when the number is not known; at least one worker has to
  // start.
  if (c->jobs == 0) c->jobs = std::max(1u, std::thread::hardware_concurrency());
  return true;
}

// The two small mazes packed with the level tool.
bool MakeFewDotsLevels(const Config& c, const fs::path& out) {
  const fs::path dir = c.work / "fewdots";
  fs::create_directories(dir);
  std::vector<std::string> argv = {c.level_tool, "pack"};
  for (int k = 0; k < 2; ++k) {
    const fs::path source = dir / ("maze" + std::to_string(k) + ".txt");
    WriteFile(source, kFewDotsMazes[k]);
    argv.push_back(source.string());
  }
  // The sources must already be on the command line, in the order of kFewDotsMazes; the output
  // option closes it.
  argv.insert(argv.end(), {"-o", out.string()});
  const ChildEnd end = RunChild(argv, dir, 60, "pack");
  if (!end.exited || end.status != 0) {
    std::fprintf(stderr, "soak: the level tool failed: %s\n", end.err.c_str());
    return false;
  }
  return true;
}

// Puts the session's data files into `dir`; top.dat and games.dat stay from earlier sessions.
void Furnish(const Config& c, const fs::path& dir, LevelSet levels, const fs::path& few_dots) {
  for (const char* name : kPictures) {
    fs::copy_file(c.data / name, dir / name, fs::copy_options::overwrite_existing);
  }
  std::error_code error;
  // The old file has to go first: kBuiltIn needs a directory without levels.dat, and the copies
  // below do not overwrite, so they would fail on the file an earlier session of the chain left.
  fs::remove(dir / "levels.dat", error);
  if (levels == LevelSet::kShipped) fs::copy_file(c.data / "levels.dat", dir / "levels.dat");
  if (levels == LevelSet::kFewDots) fs::copy_file(few_dots, dir / "levels.dat");
}

std::vector<std::string> FilesProblems(const fs::path& dir) {
  std::vector<std::string> problems;
  const auto sized = [&](const char* name, uintmax_t bytes) {
    std::error_code error;
    // The error_code form reports a missing file as a problem of the session instead of throwing
    // out of the worker thread, which would end the whole soak.
    const uintmax_t size = fs::file_size(dir / name, error);
    if (error || size != bytes) {
      problems.push_back(std::string(name) + " is " +
                         (error ? "missing" : std::to_string(size) + " bytes"));
    }
  };
  sized("top.dat", 240);
  // Five saved-game slots of 503 bytes: 5 * 503 = 2515.
  sized("games.dat", 2515);
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // ".damaged" and ".part-" count anywhere in the name, since more text may follow them; ".tmp"
    // and ".journal" count just at its end. So games.dat.part-7 is reported, and so is
    // top.dat.tmp.
    if (name.find(".damaged") != std::string::npos || name.ends_with(".tmp") ||
        name.ends_with(".journal") || name.find(".part-") != std::string::npos) {
      problems.push_back("left behind: " + name);
    }
  }
  return problems;
}

struct Session {
  uint64_t seed;
  fs::path worker;
  std::string script;
  ScriptPlan plan;
  LevelSet levels;
  // RunChain reads these before the run changes the files. KeepFailure writes them back out, so a
  // replay can begin from the state that earlier seeds of the chain had built up.
  std::string before_top, before_games;  // the files the session started from ("" none)
};

void KeepFailure(const Config& c, const Session& s, const fs::path& few_dots,
                 const std::vector<std::string>& why) {
  // Main clears the failures directory at the start and a seed runs once per soak, so this
  // directory is new. The copies of levels.dat below rely on that, as they do not overwrite.
  const fs::path keep = c.work / "failures" / ("seed-" + std::to_string(s.seed));
  fs::create_directories(keep / "start");
  WriteFile(keep / "script.txt", s.script);
  for (const char* name : kPictures)
    fs::copy_file(c.data / name, keep / "start" / name, fs::copy_options::overwrite_existing);
  if (s.levels == LevelSet::kShipped)
    fs::copy_file(c.data / "levels.dat", keep / "start" / "levels.dat");
  // With kBuiltIn neither copy is made, and the missing file makes the replay use the built-in
  // maze too.
  if (s.levels == LevelSet::kFewDots) fs::copy_file(few_dots, keep / "start" / "levels.dat");
  if (!s.before_top.empty()) WriteFile(keep / "start" / "top.dat", s.before_top);
  if (!s.before_games.empty()) WriteFile(keep / "start" / "games.dat", s.before_games);
  // These may not exist if the run broke off early, so a failed copy is ignored and the rest of
  // the evidence is still kept.
  for (const char* out : {"exe.err", "exe.rec"}) {
    std::error_code error;
    fs::copy_file(s.worker / out, keep / out, fs::copy_options::overwrite_existing, error);
  }
  std::string reasons;
  for (const std::string& w : why) reasons += "# " + w + "\n";
  // The script copies start to replay and runs there, so start stays as it was and the replay can
  // be repeated. It changes directory first, which works because Main has made c.exe absolute.
  const std::string replay = "#!/bin/sh\n" + reasons +
                             "# Replays the session in a fresh copy of its starting files.\n"
                             "cd \"$(dirname \"$0\")\" && rm -rf replay && cp -r start replay &&\n"
                             "exec " +
                             c.exe +
                             " --headless --dir replay --script script.txt "
                             "--record replay.rec --screenshot replay.png\n";
  WriteFile(keep / "replay.sh", replay);
  fs::permissions(keep / "replay.sh", fs::perms::owner_all, fs::perm_options::add);
  // Taken after the copying, so that other workers wait for the printing alone.
  std::lock_guard lock(g_print);
  std::fprintf(stderr, "soak: seed %llu FAILED:\n", static_cast<unsigned long long>(s.seed));
  for (const std::string& w : why) std::fprintf(stderr, "  %s\n", w.c_str());
  std::fprintf(stderr, "  replay: sh %s\n", (keep / "replay.sh").c_str());
}

// Runs the same script twice, first with the program and then with its frame-counting twin, in two
// directories that start out alike. It gathers the reasons for failure instead of stopping at the
// first; an empty result means the session passed. The twin also fills `counts`.
std::vector<std::string> RunOne(const Config& c, Session& s, Totals& totals, Counts* counts) {
  std::vector<std::string> why;
  const fs::path exe_dir = s.worker / "exe", twin_dir = s.worker / "twin";
  WriteFile(s.worker / "script.txt", s.script);
  // `tag` keeps the two runs' recordings apart: exe.rec and twin.rec.
  const auto run = [&](const std::string& program, const fs::path& dir, const char* tag) {
    return RunChild({program, "--headless", "--dir", dir.string(), "--script",
                     (s.worker / "script.txt").string(), "--record",
                     (s.worker / (std::string(tag) + ".rec")).string()},
                    s.worker, c.timeout_s, tag);
  };
  const ChildEnd exe = run(c.exe, exe_dir, "exe");
  if (exe.timed_out || !exe.exited || exe.status != 0)
    why.push_back("the program: " + Describe(exe));
  // A sanitizer report is itself stderr text, so it is looked for first and the raw text is added
  // just when there is none, cut to 300 bytes.
  if (const auto report = SanitizerReport(exe.err))
    why.push_back("sanitizer: " + *report);
  else if (!exe.err.empty())
    why.push_back("stderr: " + exe.err.substr(0, 300));
  for (const std::string& p : FilesProblems(exe_dir)) why.push_back(p);

  const ChildEnd twin = run(c.counter, twin_dir, "twin");
  // Parse does double duty: it checks the twin's output and stores the numbers. If the twin did
  // not exit, it is not called and the counts stay 0.
  if (!twin.exited || !counts->Parse(twin.out)) {
    why.push_back("the frame counter: " + Describe(twin));
  }
  const auto exe_end = RecordedEndUs(s.worker / "exe.rec");
  const auto twin_end = RecordedEndUs(s.worker / "twin.rec");
  if (!exe_end) why.push_back("no recording of the run");
  // Both runs had the same keys and starting files, so even one microsecond of difference counts
  // as a failure.
  if (exe_end && twin_end && *exe_end != *twin_end) {
    why.push_back("the replay ended at another time: " + std::to_string(*exe_end) + " us and " +
                  std::to_string(*twin_end) + " us");
  }
  for (const char* name : {"top.dat", "games.dat"}) {
    if (ReadFile(exe_dir / name) != ReadFile(twin_dir / name)) {
      why.push_back(std::string("the replay left another ") + name);
    }
  }
  // Microseconds to milliseconds, rounded down: 2500900 us adds 2500.
  if (exe_end) totals.virtual_ms += *exe_end / 1000;
  return why;
}

// Sessions go in chains of `chain` seeds that share a directory, so that later sessions load
// what earlier ones saved; a chain is always the same seeds, whatever the number of jobs.
void RunChain(const Config& c, const fs::path& worker, uint64_t first, uint64_t count,
              Totals& totals, const fs::path& few_dots) {
  fs::remove_all(worker);  // a fresh directory: the game makes top.dat and games.dat
  fs::create_directories(worker / "exe");
  fs::create_directories(worker / "twin");
  for (uint64_t seed = first; seed < first + count; ++seed) {
    // The seed alone decides the level set and the script. The top.dat and games.dat it meets
    // depend on the seeds before it in the chain, which is why they are saved below.
    Session s{seed, worker, "", {}, LevelSetFor(seed), "", ""};
    s.script = SoakScript(s.seed, &s.plan);
    // Must come before RunOne, which changes both files. The exe directory can stand for the
    // twin's as well: both start empty, and the chain goes on only after RunOne has found the two
    // files equal in both.
    s.before_top = ReadFile(worker / "exe" / "top.dat");
    s.before_games = ReadFile(worker / "exe" / "games.dat");
    Furnish(c, worker / "exe", s.levels, few_dots);
    Furnish(c, worker / "twin", s.levels, few_dots);
    Counts counts;
    const std::vector<std::string> why = RunOne(c, s, totals, &counts);
    ++totals.sessions;
    // Added for failed sessions too, with whatever the twin managed to report.
    totals.Add(counts);
    totals.quits += s.plan.quits;
    // The table is written only after a name has been entered.
    totals.names += ReadFile(worker / "exe" / "top.dat") != s.before_top;
    if (!why.empty()) {
      ++totals.failures;
      KeepFailure(c, s, few_dots, why);
      // The seeds skipped here are not counted as sessions, so after a failure the final report
      // can show fewer sessions than were asked for.
      return;  // the rest of the chain would start from a broken state
    }
  }
}

void Worker(const Config& c, unsigned index, std::atomic<uint64_t>& next_chain, Totals& totals,
            const fs::path& few_dots, double started) {
  // One directory per worker index, so no two threads touch the same game files.
  const fs::path worker = c.work / ("worker-" + std::to_string(index));
  for (;;) {
    // The atomic increment hands each chain to one worker. With chain 8, 20 games and first seed
    // 1, k is 0, 8 and 16, for seeds 1-8, 9-16 and 17-20; the next claim gives 24 and ends the
    // worker.
    const uint64_t k = next_chain++ * c.chain;
    // The budget is checked between chains, so a chain already begun runs to its end and the soak
    // can last longer than budget_s.
    if (k >= c.games || (c.budget_s > 0 && Now() - started > c.budget_s)) return;
    RunChain(c, worker, c.first_seed + k, std::min<uint64_t>(c.chain, c.games - k), totals,
             few_dots);
  }
}

// Returns 0 when sessions ran and none failed, 1 when one failed, none ran or the level tool
// failed, and 2 for a bad command line.
int Main(int argc, char** argv) {
  // Tested before Parse, which does not know --script and requires the options of a full run.
  if (argc == 3 && std::strcmp(argv[1], "--script") == 0) {
    ScriptPlan plan;
    std::fputs(SoakScript(std::stoull(argv[2]), &plan).c_str(), stdout);
    return 0;
  }
  Config c;
  if (!Parse(argc, argv, &c)) return 2;
  // Relative paths would stop working in replay.sh, which changes directory before it starts the
  // program. A bare program name is taken from the current directory, not looked up in PATH.
  c.exe = fs::absolute(c.exe).string();
  c.counter = fs::absolute(c.counter).string();
  c.data = fs::absolute(c.data);
  c.level_tool = fs::absolute(c.level_tool).string();
  fs::create_directories(c.work);
  c.work = fs::absolute(c.work);
  // Failures kept by an earlier soak in the same work directory are deleted here; copy them
  // elsewhere first if they are still needed.
  fs::remove_all(c.work / "failures");
  const fs::path few_dots = c.work / "fewdots.dat";
  // Built once before the threads start; afterwards the workers just copy from it.
  if (!MakeFewDotsLevels(c, few_dots)) return 1;

  Totals totals;
  std::atomic<uint64_t> next{0};
  const double started = Now();
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < c.jobs; ++j) {
    // std::thread copies its arguments, and the atomics cannot be copied, hence the reference
    // wrappers. The objects are locals of Main, which joins the threads before they go away.
    workers.emplace_back(Worker, std::cref(c), j, std::ref(next), std::ref(totals),
                         std::cref(few_dots), started);
  }
  for (std::thread& t : workers) t.join();

  const double wall = Now() - started;
  // Gives printf the exact type that %llu expects, as uint64_t is another type on some platforms.
  const auto n = [](const std::atomic<uint64_t>& v) {
    return static_cast<unsigned long long>(v.load());
  };
  std::printf(
      "soak: %llu sessions (seeds from %llu), %llu failed, in %.0f s with %u jobs\n"
      "soak: %llu games, %llu levels, %llu completion screens, %llu saves, %llu loads, "
      "%llu picture shows, %llu score-table offers, %llu sessions with a name entered, "
      "%llu scripted to quit\n"
      "soak: %llu frames (Tempo pauses of the frame loop), %llu count-downs, %.1f hours of "
      "virtual time\n",
      n(totals.sessions), static_cast<unsigned long long>(c.first_seed), n(totals.failures), wall,
      c.jobs, n(totals.games), n(totals.levels), n(totals.completions), n(totals.saves),
      n(totals.loads), n(totals.shows), n(totals.score_offers), n(totals.names), n(totals.quits),
      n(totals.frames), n(totals.starts), static_cast<double>(totals.virtual_ms.load()) / 3.6e6);
  if (totals.failures > 0) {
    std::printf("soak: failures kept in %s\n", (c.work / "failures").c_str());
    return 1;
  }
  // A soak that ran nothing, as with --games 0, counts as failed so that it cannot pass for a good
  // result.
  return totals.sessions > 0 ? 0 : 1;
}

}  // namespace
}  // namespace vorbalix::soak

int main(int argc, char** argv) {
  return vorbalix::soak::Main(argc, argv);
}
