// The verifier in the process: what a verification costs the disk, and that it leaves the game's
// own file handling as it found it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "app_support.h"
#include "game/entry.h"
#include "game/program_state.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "replay/keeper.h"
#include "replay/verify.h"

namespace vorbalix::replay {
namespace {

namespace fs = std::filesystem;

int g_syncs = 0;
int CountingSync(int) {
  ++g_syncs;
  return 0;
}

// Goes into `dir` for the life of the object.
class InDir {
 public:
  explicit InDir(const fs::path& dir) : back_(fs::current_path()) { fs::current_path(dir); }
  ~InDir() { fs::current_path(back_); }

 private:
  fs::path back_;
};

// Plays a short game in `dir` (a new game, turns, given up, a name typed into the table) as the
// game does with its keeper, and returns the replay it kept.
std::string KeptReplayOfOneGame(const fs::path& dir) {
  for (const char* name : kDataFileNames)
    fs::copy_file(fs::path(VORBALIX_DATA_DIR) / name, dir / name);
  const InDir inside(dir);
  platform::Script script;
  platform::ScriptError error;
  EXPECT_TRUE(platform::ParseScript(
      "seed 11\ndate 2027-01-03\n@100 Enter\n@300 Enter\n+4500 Left\n+2000 Up\n+9000 Esc\n"
      "+500 Enter\n+2000 \"Vasya\"\n+300 Enter\n+2000 Enter\n",
      &script, &error));
  ResetProgramState();
  {
    const Keeper keeper("test", VORBALIX_DATA_DIR);
    platform::MachineOptions options;
    options.seed = *script.seed;
    options.date = *script.date;
    options.max_us = kMaxVirtualUs;
    options.record = true;  // the keeper writes the keys as the run took them
    platform::headless::Start(options, script);
    try {
      VorbMain();
    } catch (const platform::RunEnded&) {
    }
  }
  ResetProgramState();
  std::set<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(dir / kKeptDir)) kept.insert(entry.path());
  EXPECT_EQ(kept.size(), 1u);
  return kept.empty() ? std::string() : testing::ReadFile(*kept.begin());
}

// The game syncs the score table it writes; the verification of the same game, whose files are
// thrown away, syncs nothing, and the game's syncs are as they were once it is done.
TEST(Verifier, ScratchFilesAreNeverSynced) {
  g_syncs = 0;
  platform::FileSyncer = CountingSync;
  const std::string bytes = KeptReplayOfOneGame(testing::FreshDir("verifier_syncs"));
  EXPECT_GT(g_syncs, 0) << "the game's own table entry is synced";
  ASSERT_FALSE(bytes.empty());

  Verifier verifier({"test", VORBALIX_DATA_DIR, [] { return platform::headless::MakeBackend(); }});
  g_syncs = 0;
  const Verdict verdict = verifier.Verify(bytes);
  EXPECT_EQ(verdict.status, 0) << verdict.error;
  ASSERT_EQ(verdict.games.size(), 1u);
  EXPECT_TRUE(verdict.games[0].entered_table);
  EXPECT_EQ(g_syncs, 0);
  EXPECT_TRUE(platform::SyncFd(-1));
  EXPECT_EQ(g_syncs, 1) << "the game's syncer is back after the verification";
  platform::FileSyncer = fsync;
}

}  // namespace
}  // namespace vorbalix::replay
