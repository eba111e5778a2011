// Test support for the hall: the real vorbalix-hall process on a free port of 127.0.0.1, a real
// PostgreSQL cluster of the test's own, and replays of games the real program played.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/hashing.h"
#include "scratch_files.h"

namespace vorbalix::hall::testing {

namespace fs = std::filesystem;
using nlohmann::json;

// A hall that closes a connection while a test still writes to it must not end the test.
inline const bool kPipesIgnored = (signal(SIGPIPE, SIG_IGN), true);

using vorbalix::testing::ReadFile;

inline fs::path FreshDir(const std::string& name) {
  return vorbalix::testing::ScratchDir("hall_" + name);
}

inline std::string ShippedSha(const char* name) {
  return platform::Sha256Hex(ReadFile(fs::path(VORBALIX_BINARY_DIR) / "data" / name));
}

// One game played by the real program, headless, from a script: a new game, after its
// count-down (keys during it are not taken) `turns` more turns of the hero, given up with Esc, the
// name typed into the score table. Different seeds are different games.
struct Game {
  int seed = 1;
  int turns = 2;
  std::string name = "Вася";
  std::string date = "2027-01-03";
  bool other_colors = false;     // a colors.dat of one colour changed: other data files
  bool then_short_game = false;  // then a second game, given up at once, by "Bob"

  std::string Script() const {
    static constexpr const char* kWays[] = {"Left", "Up", "Right", "Down"};
    std::string script = "seed " + std::to_string(seed) + "\ndate " + date +
                         "\n@100 Enter\n@300 Enter\n+2700 Left\n";
    for (int k = 0; k < turns; ++k) {
      script += '+';
      script += std::to_string(700 + (seed * 131 + k * 57) % 900);
      script += ' ';
      script += kWays[(seed + k) % 4];
      script += '\n';
    }
    script += "+1000 Esc\n+500 Enter\n+1000 \"" + name + "\"\n+300 Enter\n+1000 Enter\n";
    if (then_short_game) {
      script += "+1000 Enter\n+2700 Esc\n+500 Enter\n+1000 \"Bob\"\n+300 Enter\n+1000 Enter\n";
    }
    return script;
  }
};

// The newest replay the game kept of a run of `script` in replays/ of a fresh game directory (of
// its last game), on the shipped data but for colors.dat changed in one colour when
// `other_colors`, and levels.dat packed from the maze source `maze` when given; empty on failure.
inline std::string PlayedScript(const std::string& script, bool other_colors = false,
                                const std::string& maze = "");

inline std::string PlayedReplay(const Game& game) {
  return PlayedScript(game.Script(), game.other_colors);
}

inline std::string PlayedScript(const std::string& script, bool other_colors,
                                const std::string& maze) {
  static std::atomic<int> runs{0};
  const fs::path dir = FreshDir("game_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
  for (const auto& file : fs::directory_iterator(fs::path(VORBALIX_BINARY_DIR) / "data")) {
    if (file.path().extension() == ".dat") {
      fs::copy_file(file.path(), dir / file.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
  if (other_colors) {
    std::string colors = ReadFile(dir / "colors.dat");
    colors.back() = static_cast<char>(colors.back() ^ 1);
    std::ofstream(dir / "colors.dat", std::ios::binary | std::ios::trunc) << colors;
  }
  std::string pack = "true";
  if (!maze.empty()) {
    std::ofstream(dir / "maze.txt") << maze;
    pack = std::string("'") + VORBALIX_LEVEL_TOOL + "' pack maze.txt -o levels.dat";
  }
  std::ofstream(dir / "play.txt") << script;
  const std::string command = "cd '" + dir.string() + "' && " + pack + " >/dev/null && HOME='" +
                              dir.string() + "' XDG_DATA_HOME= XDG_CONFIG_HOME= timeout 60 '" +
                              VORBALIX_EXE +
                              "' --headless --dir . --script play.txt >/dev/null 2>&1 </dev/null";
  std::string replay;
  if (std::system(command.c_str()) == 0) {
    std::error_code error;
    fs::path newest;
    for (const auto& kept : fs::directory_iterator(dir / "replays", error)) {
      newest = std::max(newest, kept.path());
    }
    if (!newest.empty()) replay = ReadFile(newest);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return replay;
}

// `count` different games (seeds first, first + 1, ...), played eight at a time.
inline std::vector<std::string> PlayedReplays(int count, int first = 1, int turns = 2) {
  // Eight players at once: a game is a process start and some 20 ms of play.
  std::vector<std::string> replays(static_cast<size_t>(count));
  std::atomic<int> next{0};
  std::vector<std::thread> players;
  for (int t = 0; t < 8; ++t) {
    players.emplace_back([&] {
      for (int k = next++; k < count; k = next++) {
        replays[static_cast<size_t>(k)] = PlayedReplay(Game{first + k, turns});
      }
    });
  }
  for (std::thread& player : players) player.join();
  return replays;
}

// A field of the replay's last check line ("score" gives "90").
inline std::string CheckField(const std::string& replay, const std::string& field) {
  const size_t check = replay.rfind("\ncheck ");
  const size_t at = replay.find(" " + field + " ", check);
  if (check == std::string::npos || at == std::string::npos) return {};
  const size_t begin = at + field.size() + 2;
  return replay.substr(begin, replay.find_first_of(" \n", begin) - begin);
}

inline long long ScoreOf(const std::string& replay) {
  return std::stoll(CheckField(replay, "score"));
}

// The replay with the first `from` replaced by `to` (the test's forgery).
inline std::string Edited(std::string replay, const std::string& from, const std::string& to) {
  const size_t at = replay.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) replay.replace(at, from.size(), to);
  return replay;
}

// A replay that the misbehaving stand-in verifier (standin_verifier.cpp) acts on: "hang",
// "crash", "garbage", "slow MS".
inline std::string Misbehaving(const std::string& replay, const std::string& how) {
  return replay + "# standin: " + how + "\n";
}

// The hall as a child process; its standard error is gathered for the test to read.
class HallProcess {
 public:
  HallProcess() = default;
  HallProcess(const HallProcess&) = delete;
  HallProcess& operator=(const HallProcess&) = delete;
  ~HallProcess() { Kill(SIGKILL); }

  // Starts the hall on the database with more arguments (the real verifier beside it, unless
  // they name another) and more NAME=VALUE in its environment; false when it did not say it
  // listens within 20 s (its error output is in Log() then).
  bool Start(const std::string& database, std::vector<std::string> args = {},
             std::vector<std::string> environment = {}) {
    {
      const std::lock_guard lock(mutex_);
      log_.clear();
      ended_ = false;
      port_ = 0;
    }
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return false;
    std::vector<std::string> all = {
        VORBALIX_HALL_EXE, "--listen", "127.0.0.1:0", "--database", database,
        "--site",          "",         "--workers",   "2"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;  // the test's own come first: the first of a name is the one read
    for (std::string& more : environment) envp.push_back(more.data());
    for (char** name = environ; *name != nullptr; ++name) envp.push_back(*name);
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(err[1], 2);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(err[1]);
    err_ = err[0];
    reader_ = std::thread([this] { Gather(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        const std::lock_guard lock(mutex_);
        const size_t at = log_.find("listening on http://127.0.0.1:");
        if (at != std::string::npos) {
          port_ = std::atoi(log_.c_str() + at + 30);
          return port_ > 0;
        }
        if (ended_) return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Sends `signal` and waits for the end; the exit status, or -1.
  int Kill(int signal) {
    int status = -1;
    if (pid_ > 0) {
      kill(pid_, signal);
      int raw = 0;
      waitpid(pid_, &raw, 0);
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    if (err_ >= 0) close(err_);
    err_ = -1;
    return status;
  }

  // Waits for the hall to end by itself (for a start that must fail).
  int Wait() {
    int raw = 0;
    waitpid(pid_, &raw, 0);
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  int port() const { return port_; }
  std::string Log() {
    const std::lock_guard lock(mutex_);
    return log_;
  }

  // Whether `text` reaches the log within `seconds`: the hall's stderr is read by a thread of its
  // own, so a line the hall wrote before it answered may come in after the answer.
  bool LogShows(const std::string& text, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (Log().find(text) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(60);
    return client;
  }

 private:
  void Gather() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(err_, buffer, sizeof buffer);
      if (got <= 0) break;
      const std::lock_guard lock(mutex_);
      log_.append(buffer, static_cast<size_t>(got));
    }
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }

  pid_t pid_ = -1;
  int err_ = -1;
  int port_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::string log_;
  bool ended_ = false;
};

// A private PostgreSQL cluster in a scratch directory, run by `nobody` (initdb refuses root), on
// a Unix socket only. Started once for the test program; Url(name) makes a fresh database.
class PostgresCluster {
 public:
  static PostgresCluster& Shared() {
    static PostgresCluster cluster;
    return cluster;
  }

  // Empty when Debian's postgresql package is absent or the cluster could not start, with why.
  const std::string& Problem() const { return problem_; }

  std::string Url(const std::string& database) {
    const std::string command = Bin("psql") + " -h " + dir_.string() + " -p 55432 -U hall -q " +
                                "-d postgres -c 'CREATE DATABASE " + database + "' >/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return "postgresql://hall@/" + database + "?host=" + dir_.string() + "&port=55432";
  }

  ~PostgresCluster() {
    if (started_) {
      std::system(("runuser -u nobody -- " + Bin("pg_ctl") + " -D " + dir_.string() +
                   "/data -m immediate -w stop >/dev/null 2>&1")
                      .c_str());
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

 private:
  PostgresCluster() {
    for (const char* version : {"17", "16", "15", "14", "13"}) {
      const fs::path bin = fs::path("/usr/lib/postgresql") / version / "bin";
      if (fs::exists(bin / "initdb")) {
        bin_ = bin;
        break;
      }
    }
    if (bin_.empty()) {
      problem_ = "Debian's postgresql package is not installed";
      return;
    }
    // A short path: a Unix socket's name is at most 107 bytes.
    char pattern[] = "/tmp/vorbalix-pg.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      problem_ = "no scratch directory";
      return;
    }
    dir_ = pattern;
    const std::string as_nobody = "runuser -u nobody -- ";
    const std::string quiet = " >" + dir_.string() + "/setup.log 2>&1";
    const bool root = geteuid() == 0;
    if (root) std::system(("chown nobody " + dir_.string()).c_str());
    const std::string run = root ? as_nobody : "";
    if (std::system(
            (run + Bin("initdb") + " -D " + dir_.string() + "/data -A trust -U hall" + quiet)
                .c_str()) != 0 ||
        std::system((run + Bin("pg_ctl") + " -D " + dir_.string() + "/data -o \"-k " +
                     dir_.string() + " -p 55432 -c listen_addresses='' -c fsync=on\" -l " +
                     dir_.string() + "/log -w start" + quiet)
                        .c_str()) != 0) {
      problem_ = "the private PostgreSQL cluster did not start: " + ReadFile(dir_ / "setup.log");
      return;
    }
    started_ = true;
  }

  std::string Bin(const char* name) const { return (bin_ / name).string(); }

 public:
  // Runs `sql` in `database` of the cluster; false when psql fails.
  bool Run(const std::string& database, const std::string& sql) const {
    const fs::path file = dir_ / ("run_" + database + ".sql");
    std::ofstream(file) << sql;
    return std::system((Bin("psql") + " -h " + dir_.string() + " -p 55432 -U hall -q " +
                        "-v ON_ERROR_STOP=1 -d " + database + " -f " + file.string() +
                        " >/dev/null")
                           .c_str()) == 0;
  }

 private:
  fs::path bin_, dir_;
  std::string problem_;
  bool started_ = false;
};

// The storage a test runs on: "sqlite" or "postgres".
inline std::string DatabaseFor(const std::string& engine, const std::string& name) {
  if (engine == "sqlite") return (FreshDir(name) / "hall.sqlite").string();
  PostgresCluster& cluster = PostgresCluster::Shared();
  if (!cluster.Problem().empty()) return {};
  return cluster.Url(name);
}

#define VORBALIX_SKIP_WITHOUT_DATABASE(engine, database)                                           \
  if ((database).empty()) {                                                                        \
    GTEST_SKIP() << "no PostgreSQL for the hall's tests: " << PostgresCluster::Shared().Problem(); \
  }

}  // namespace vorbalix::hall::testing
