// The verifier in the process: what a verification costs the disk, and that it leaves the game's
// own file handling as it found it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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
// game does with its keeper, and returns the replay it kept. `tamper` changes the directory
// first.
std::string KeptReplayOfOneGame(const fs::path& dir,
                                const std::function<void(const fs::path&)>& tamper = {}) {
  for (const char* name : kDataFileNames)
    fs::copy_file(fs::path(VORBALIX_DATA_DIR) / name, dir / name);
  if (tamper) tamper(dir);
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

// The score table's picture with another last palette byte.
void OtherTablePicture(const fs::path& dir) {
  std::string table = testing::ReadFile(dir / "best.dat");
  table.back() = 0x15;
  fs::remove(dir / "best.dat");
  testing::WriteFile(dir / "best.dat", table);
}

// Runs share the shipped data files, never what a replay carries: a replay on another score table
// picture and one on the shipped data both verify, in either order, again and again.
TEST(Verifier, CarriedDataStaysInItsOwnRun) {
  const std::string shipped = KeptReplayOfOneGame(testing::FreshDir("verifier_shipped"));
  const std::string carried =
      KeptReplayOfOneGame(testing::FreshDir("verifier_carried"), OtherTablePicture);
  // The carried one names the picture by its digest and its bytes, past the digest's 64 digits.
  const size_t line = carried.find("data best.dat ");
  ASSERT_NE(line, std::string::npos);
  ASSERT_GT(carried.find('\n', line) - line, std::string("data best.dat ").size() + 64 + 1);
  // The picture is on the screen at the game's check point: its digest tells the two apart.
  const auto digest = [](const std::string& replay) {
    return replay.substr(replay.find(" digest ", replay.find("\ncheck 0 ")));
  };
  ASSERT_NE(digest(shipped), digest(carried));
  Verifier verifier({"test", VORBALIX_DATA_DIR, [] { return platform::headless::MakeBackend(); }});
  for (const std::string* replay : {&carried, &shipped, &carried, &shipped}) {
    const Verdict verdict = verifier.Verify(*replay);
    EXPECT_EQ(verdict.status, 0) << (replay == &carried ? "carried " : "shipped ") << verdict.error;
  }
}

// Each run finds only what its replay gives: no score table left by the run before where the
// replay had a directory in its place, no picture where the replay found none.
TEST(Verifier, ARunFindsNothingTheRunBeforeLeft) {
  const std::string shipped = KeptReplayOfOneGame(testing::FreshDir("verifier_plain"));
  const std::string unusable =
      KeptReplayOfOneGame(testing::FreshDir("verifier_unusable"),
                          [](const fs::path& dir) { fs::create_directory(dir / "top.dat"); });
  const std::string missing =
      KeptReplayOfOneGame(testing::FreshDir("verifier_missing"),
                          [](const fs::path& dir) { fs::remove(dir / "best.dat"); });
  ASSERT_NE(unusable.find("\nfile top.dat unusable\n"), std::string::npos);
  ASSERT_NE(missing.find("\ndata best.dat missing\n"), std::string::npos);
  Verifier verifier({"test", VORBALIX_DATA_DIR, [] { return platform::headless::MakeBackend(); }});
  const std::pair<const char*, const std::string*> runs[] = {
      {"shipped", &shipped}, {"unusable", &unusable}, {"shipped", &shipped},  {"missing", &missing},
      {"missing", &missing}, {"shipped", &shipped},   {"unusable", &unusable}};
  for (const auto& [what, replay] : runs) {
    const Verdict verdict = verifier.Verify(*replay);
    EXPECT_EQ(verdict.status, 0) << what << ": " << verdict.error;
  }
}

}  // namespace
}  // namespace vorbalix::replay
