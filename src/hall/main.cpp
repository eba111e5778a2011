// vorbalix-hall: the hall of fame, a score server whose every entry is proven by its replay.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/gamedir.h"
#include "hall/options.h"
#include "hall/send.h"
#include "hall/server.h"

namespace {

namespace fs = std::filesystem;
using namespace vorbalix;

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

int Fail(const std::string& message, int status = kFailed) {
  std::fprintf(stderr, "vorbalix-hall: %s\n", message.c_str());
  return status;
}

// The game page beside the program: the web build of the clone (build/web/site next to
// build/release/src/), else the installed one beside the data.
fs::path DefaultSite(const fs::path& exe) {
  fs::path clone = exe.parent_path().parent_path().parent_path() / "web" / "site";
  if (fs::exists(clone / "index.html")) return clone;
  for (const fs::path& data : app::DataDirsFor(exe)) {
    if (fs::exists(data / "site" / "index.html")) return data / "site";
  }
  return {};
}

bool LoadBoards(const hall::HallOptions& o, const fs::path& exe, hall::Boards* boards,
                std::string* error) {
  const fs::path data = o.data ? fs::path(*o.data) : app::DataDirInUse(app::DataDirsFor(exe));
  if (data.empty()) {
    *error = "no levels.dat beside the program: give the shipped data with --data DIR";
    return false;
  }
  const std::optional<hall::Board> shipped = hall::ShippedBoard(data, error);
  if (!shipped || !boards->Add(*shipped, error)) return false;
  for (const std::string& text : o.tables) {
    const std::optional<hall::Board> board = hall::ParseBoard(text, error);
    if (!board || !boards->Add(*board, error)) return false;
  }
  return !o.tables_file || hall::ReadBoardsFile(*o.tables_file, boards, error);
}

fs::path MakeScratchRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vorbalix-hall.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// SIGTERM, SIGINT and SIGHUP stop the server from a thread of their own, so that a request being
// answered is finished and the workers are ended.
std::thread StopOnSignal(hall::Server& server) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  return std::thread([stop, &server] {
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
  });
}

void BlockStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

int Serve(const hall::HallOptions& o) {
  const fs::path exe = app::OwnExecutable();
  hall::Boards boards;
  std::string error;
  if (!LoadBoards(o, exe, &boards, &error)) return Fail(error, kBadUsage);
  hall::ServerSettings server_settings;
  if (!hall::SplitListen(o.listen, &server_settings.host, &server_settings.port)) {
    return Fail("'" + o.listen + "' is not ADDRESS:PORT", kBadUsage);
  }
  server_settings.site = o.site ? fs::path(*o.site) : DefaultSite(exe);
  server_settings.submissions_per_second = o.rate;
  server_settings.submission_burst = o.burst;
  server_settings.trusted_proxies = o.trusted_proxies;
  hall::PoolSettings pool_settings;
  pool_settings.program = o.verifier ? fs::path(*o.verifier) : exe.parent_path() / "vorbalix";
  if (access(pool_settings.program.c_str(), X_OK) != 0) {
    return Fail("no verifier program " + pool_settings.program.string(), kBadUsage);
  }
  pool_settings.program = fs::absolute(pool_settings.program);
  // The verifier's directory and its data, and the hall's (a verifier wrapper may run the game
  // beside the hall).
  for (const fs::path& program : {pool_settings.program, exe}) {
    pool_settings.readable.push_back(program.parent_path());
    for (const fs::path& data : app::DataDirsFor(program)) pool_settings.readable.push_back(data);
    // A build tree's data is found by the CMakeCache.txt beside it (DataDirsFor): a verifier's
    // private root shows that file alone of the tree.
    const fs::path build_tree_mark = program.parent_path().parent_path() / "CMakeCache.txt";
    if (fs::is_regular_file(build_tree_mark)) pool_settings.readable.push_back(build_tree_mark);
  }
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  pool_settings.workers = o.workers > 0 ? o.workers : cores;
  pool_settings.timeout = std::chrono::seconds(o.verify_timeout_s);
  pool_settings.queue_limit = o.queue;
  // VORBALIX_HALL_WITHOUT=landlock or =namespaces: a switch for tests and operators that turns off
  // one of the verifiers' confinements and nothing else (see vorbalix-hall(8)).
  if (const char* without = std::getenv("VORBALIX_HALL_WITHOUT"); without && *without) {
    const std::string what = without;
    if (what != "landlock" && what != "namespaces") {
      return Fail("VORBALIX_HALL_WITHOUT is '" + what + "', not landlock or namespaces", kBadUsage);
    }
    pool_settings.landlock = what != "landlock";
    pool_settings.namespaces = what != "namespaces";
  }
  server_settings.threads = std::max(64, pool_settings.workers * 4);
  const std::string database =
      !o.database.empty()
          ? o.database
          : hall::DefaultDatabaseFile(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (database.empty()) return Fail("no home directory: name the database with --database");
  pool_settings.scratch_root = MakeScratchRoot();
  if (pool_settings.scratch_root.empty()) return Fail("cannot make a scratch directory");

  BlockStopSignals();
  try {
    const std::unique_ptr<hall::Storage> storage =
        hall::OpenStorage(database, static_cast<size_t>(o.database_connections));
    hall::VerifierPool pool(pool_settings);
    hall::Server server(server_settings, *storage, pool, boards);
    const int port = server.Bind();
    if (port < 0) return Fail("cannot listen on " + o.listen);
    std::fprintf(stderr, "vorbalix-hall: listening on http://%s:%d/ (%s, %d verifiers of %s, %s)\n",
                 server_settings.host.c_str(), port,
                 hall::IsPostgresUrl(database) ? "PostgreSQL" : database.c_str(),
                 pool_settings.workers, pool_settings.program.c_str(), pool.Confinement().c_str());
    if (server_settings.site.empty()) {
      std::fprintf(stderr, "vorbalix-hall: no game page found; give one with --site DIR\n");
    }
    std::thread stopper = StopOnSignal(server);
    stopper.detach();
    return server.Listen() ? 0 : kFailed;
  } catch (const hall::StorageError& failure) {
    return Fail(failure.what());
  } catch (const std::runtime_error& failure) {
    return Fail(failure.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A peer that closes its connection is told by the write's error, never by a signal.
  signal(SIGPIPE, SIG_IGN);
  const hall::ParsedHallOptions parsed = hall::ParseHallOptions(argc, argv, VORBALIX_VERSION);
  if (parsed.exit_status >= 0) return parsed.exit_status;
  const hall::HallOptions& o = parsed.options;
  if (o.send) return hall::SendReplay(o.send_replay, o.send_url, o.send_name);
  return Serve(o);
}
