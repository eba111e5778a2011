// SIGTERM ends the real program at once through its normal exit: in the title show, in play and
// at a name entry that waits for a lock another program holds, in the window and headless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "game_dir.h"

namespace vorbalix::soak {
namespace {

const std::string kExe = VORBALIX_EXE;
const fs::path kData = fs::path(VORBALIX_BINARY_DIR) / "data";

// Title ended, a new game, its count-down and a little play; then Esc, "Прервать игру?" yes
// and the score table's name "Vasya", Enter: the name is entered 6.9 s into the run.
constexpr const char* kPlay = "seed 11\ndate 2001-03-05\n@1000 Space\n@2000 Enter\n";
constexpr const char* kName = "@5500 Esc\n+300 Enter\n+800 \"Vasya\"\n+300 Enter\n";

class Stop : public ::testing::Test {
 protected:
  static fs::path Base() {
    return fs::path(::testing::TempDir()) / "stop" / ("pid-" + std::to_string(getpid()));
  }
  static void TearDownTestSuite() { fs::remove_all(Base()); }
  void SetUp() override {
    // The window on SDL's dummy driver: real time and real waits, nothing on a screen.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // A game directory with the shipped files and the top.dat of a first start.
  static fs::path StartedDir(const std::string& name) {
    const fs::path dir = FreshDir(Base(), name);
    Furnish(kData, dir);
    const ChildEnd end = RunScript(kExe, dir, "date 2001-03-05\n@100 end\n");
    EXPECT_TRUE(end.exited && end.status == 0) << Describe(end) << end.err;
    return dir;
  }

  // Starts the script in `dir`, in the window or headless, sends SIGTERM after `after_s` seconds
  // and expects the run to end within half a second, with status 0 and its recording written
  // (the outputs come after the game's files are closed, as at any normal end).
  static void ExpectEndsAtOnce(const fs::path& dir, const std::string& script, bool window,
                               double after_s) {
    const fs::path record = dir.parent_path() / (dir.filename().string() + ".rec");
    const fs::path script_file = dir.parent_path() / (dir.filename().string() + ".script.txt");
    fs::remove(record);
    ASSERT_TRUE(WriteFile(script_file, script));
    std::vector<std::string> argv = {
        kExe, "--dir", dir.string(), "--script", script_file.string(), "--record", record.string()};
    if (!window) argv.insert(argv.begin() + 1, "--headless");
    const Child child = StartChild(argv, dir.parent_path(), dir.filename().string());
    std::this_thread::sleep_for(std::chrono::duration<double>(after_s));
    const double signalled = Now();
    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    const ChildEnd end = WaitChild(child, after_s + 10);
    const double took = child.started + end.wall_s - signalled;
    EXPECT_FALSE(end.timed_out) << "SIGTERM did not end the run";
    EXPECT_TRUE(end.exited) << Describe(end) << end.err;
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_LT(took, 0.5) << "seconds from SIGTERM to the end";
    EXPECT_TRUE(fs::exists(record)) << "no recording: the run did not end its normal way";
    EXPECT_FALSE(fs::exists(dir / "top.dat.tmp"));
  }
};

// Another program holds the lock on top.dat all the while.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& file) : fd_(open(file.c_str(), O_RDWR)) {
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { close(fd_); }

 private:
  int fd_;
};

TEST_F(Stop, HeadlessAtANameEntryWaitingForALock) {
  const fs::path dir = StartedDir("headless");
  const std::string before = ReadFile(dir / "top.dat");
  {
    HeldLock held(dir / "top.dat");
    ExpectEndsAtOnce(dir, std::string(kPlay) + kName, false, 1.0);
  }
  EXPECT_EQ(ReadFile(dir / "top.dat"), before);
}

TEST_F(Stop, WindowInTheTitleShowInPlayAndAtANameEntryWaitingForALock) {
  const fs::path dir = StartedDir("window");
  {
    SCOPED_TRACE("the title show");
    ExpectEndsAtOnce(dir, "seed 11\n", true, 0.8);
  }
  {
    SCOPED_TRACE("play");
    ExpectEndsAtOnce(dir, kPlay, true, 4.0);
  }
  SCOPED_TRACE("a name entry");
  HeldLock held(dir / "top.dat");
  ExpectEndsAtOnce(dir, std::string(kPlay) + kName, true, 7.8);
}

}  // namespace
}  // namespace vorbalix::soak
