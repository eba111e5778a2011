// The game directory: --dir, the current directory with levels.dat, the per-user directory and
// how it is filled without touching what is there.
#include "app/gamedir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorbalix::app {
namespace {

namespace fs = std::filesystem;

// Builds small directory trees on disk and checks which one ChooseGameDir picks and what it leaves
// in it. The fixture gives a test a scratch root; Dir, Write and DataDir lay out the current, user
// and source directories there, and a GameDirPlaces carries them into the call, so the machine's
// real home stays out of it. DataDir stamps its directory's name into each file, and reading a
// copy back with Read therefore tells which source it came from. The upgrade test calls
// ChooseGameDir repeatedly on one user directory, where the manifest of one call decides what the
// next may replace. The last tests check how paths are derived from the environment values and the
// program's place.
class GameDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::path(::testing::TempDir()) /
        ("gamedir_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was killed skips TearDown, so leftovers under the same test name are cleared
    // before the root is made.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Dir(const std::string& name) {
    fs::create_directories(root_ / name);
    return root_ / name;
  }
  // The parent directory must exist already, and an existing file is truncated. The temporary
  // stream closes at the end of the statement, so the text is on disk before the next call looks.
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  static std::string Read(const fs::path& file) {
    // A missing file reads as an empty string, so a comparison with non-empty text fails for it as
    // well.
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A data directory holding every data file, each saying where it came from.
  fs::path DataDir(const std::string& name) {
    const fs::path dir = Dir(name);
    // DataDir("installed") writes "installed:levels.dat" into levels.dat, for example.
    for (const char* file : kDataFiles) Write(dir / file, name + ":" + file);
    return dir;
  }

  fs::path root_;
};

TEST_F(GameDirTest, DirOptionIsMadeAndUsedAsItIs) {
  // The user directory is named but not made, so that its absence afterwards proves it was left
  // alone.
  GameDirPlaces places{Dir("cwd"), root_ / "user", {DataDir("installed")}};
  GameDir chosen;
  std::string message;
  // Neither a nor b exists yet, so the whole chain has to be made.
  const fs::path wanted = root_ / "a" / "b" / "game";
  ASSERT_TRUE(ChooseGameDir(wanted.string(), places, &chosen, &message)) << message;
  EXPECT_EQ(chosen.path, wanted);
  EXPECT_TRUE(fs::is_directory(wanted));
  // A source with levels.dat is at hand, yet a directory given by option is not filled from it.
  EXPECT_TRUE(fs::is_empty(wanted));
  EXPECT_FALSE(fs::exists(root_ / "user"));

  // A regular file stands where the directory should be, which has to end in false and a message.
  Write(root_ / "file", "");
  EXPECT_FALSE(ChooseGameDir((root_ / "file").string(), places, &chosen, &message));
  EXPECT_NE(message.find("cannot use the directory"), std::string::npos) << message;
}

TEST_F(GameDirTest, CurrentDirectoryWithLevelsIsUsed) {
  const fs::path cwd = Dir("cwd");
  Write(cwd / "levels.dat", "mine");
  GameDirPlaces places{cwd, root_ / "user", {DataDir("installed")}};
  GameDir chosen;
  std::string message;
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  EXPECT_EQ(chosen.path, cwd);
  EXPECT_FALSE(fs::exists(root_ / "user"));
  EXPECT_EQ(Read(cwd / "levels.dat"), "mine");
}

TEST_F(GameDirTest, UserDirectoryIsFilledFromTheFirstSourceWithLevels) {
  const fs::path user = root_ / "share" / "vorbalix";
  const fs::path no_levels = Dir("installed");
  // This source has a palette but no levels.dat. It must be passed over as a whole: palette.dat
  // too is expected from build, not mixed in from here.
  Write(no_levels / "palette.dat", "installed palette");
  GameDirPlaces places{Dir("cwd"), user, {no_levels, DataDir("build"), DataDir("third")}};
  GameDir chosen;
  std::string message;
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  EXPECT_EQ(chosen.path, user);
  EXPECT_TRUE(chosen.notes.empty());
  for (const char* file : kDataFiles) EXPECT_EQ(Read(user / file), std::string("build:") + file);
  EXPECT_FALSE(fs::exists(user / "top.dat"));
  // The data files and what they were as shipped.
  EXPECT_EQ(std::distance(fs::directory_iterator(user), fs::directory_iterator()), 13);
  EXPECT_TRUE(fs::is_regular_file(user / kShippedManifest));
}

TEST_F(GameDirTest, FillingNeverOverwritesAPlayersFiles) {
  const fs::path user = Dir("user");
  Write(user / "top.dat", "scores");
  Write(user / "games.dat", "saves");
  // Unlike top.dat and games.dat, menu.dat is one of kDataFiles, so here the fill meets a file it
  // would otherwise copy.
  Write(user / "menu.dat", "own menu");
  GameDirPlaces places{Dir("cwd"), user, {DataDir("installed")}};
  GameDir chosen;
  std::string message;
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  EXPECT_EQ(Read(user / "levels.dat"), "installed:levels.dat");
  EXPECT_EQ(Read(user / "menu.dat"), "own menu");
  EXPECT_EQ(Read(user / "top.dat"), "scores");
  EXPECT_EQ(Read(user / "games.dat"), "saves");
  Write(user / "levels.dat", "edited mazes");
  std::vector<std::string> notes;
  // FillGameDir returns the names it copied. Nothing is missing and the edited levels.dat no
  // longer matches what was shipped, so the list is empty.
  EXPECT_TRUE(FillGameDir(user, root_ / "installed", &notes).empty());
  EXPECT_EQ(Read(user / "levels.dat"), "edited mazes");
  fs::remove(user / "help3.dat");
  EXPECT_EQ(FillGameDir(user, root_ / "installed", &notes), std::vector<std::string>{"help3.dat"});
  EXPECT_TRUE(notes.empty());
}

// An upgrade: version 2 is installed over version 1. A copy still as version 1 shipped it is
// renewed; a file the player changed or put there, a link, the scores and saves stay.
TEST_F(GameDirTest, AnUpgradeRenewsTheCopiesThePlayerNeverChanged) {
  const fs::path user = root_ / "user";
  const fs::path first = DataDir("version1");
  GameDirPlaces places{Dir("cwd"), user, {first}};
  GameDir chosen;
  std::string message;
  // The first call fills the directory and records version 1 in the manifest; the changes below
  // are measured against that.
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  Write(user / "levels.dat", "the player's own mazes");
  Write(user / "top.dat", "scores");
  Write(user / "games.dat", "saves");
  fs::remove(user / "help1.dat");
  // The link's target does not exist. A check that follows links would take help1.dat for missing
  // and copy over it.
  fs::create_symlink(root_ / "elsewhere", user / "help1.dat");
  fs::remove(user / "help2.dat");  // deleted: copied again, from the new version

  const fs::path second = DataDir("version2");
  // Even a source that ships its own top.dat must not replace the player's scores.
  Write(second / "top.dat", "shipped scores");
  places.sources = {second};
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  EXPECT_EQ(Read(user / "levels.dat"), "the player's own mazes");
  EXPECT_EQ(Read(user / "top.dat"), "scores");
  EXPECT_EQ(Read(user / "games.dat"), "saves");
  EXPECT_TRUE(fs::is_symlink(user / "help1.dat"));
  for (const char* file : kDataFiles) {
    if (std::string(file) == "levels.dat" || std::string(file) == "help1.dat") continue;
    EXPECT_EQ(Read(user / file), std::string("version2:") + file);
  }
  // One note covers the whole upgrade and lists the renewed files, joined by commas.
  ASSERT_EQ(chosen.notes.size(), 1u);
  EXPECT_NE(chosen.notes[0].find("colors.dat, palette.dat"), std::string::npos) << chosen.notes[0];
  EXPECT_EQ(chosen.notes[0].find("levels.dat"), std::string::npos) << chosen.notes[0];

  // The player's mazes stay through the next upgrade too; the rest follows it again.
  const fs::path third = DataDir("version3");
  // This passes only if the last upgrade recorded version 2 for the files it copied, including
  // help2.dat, without taking the player's levels.dat for a shipped copy.
  places.sources = {third};
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  EXPECT_EQ(Read(user / "levels.dat"), "the player's own mazes");
  EXPECT_EQ(Read(user / "menu.dat"), "version3:menu.dat");
  EXPECT_EQ(Read(user / "help2.dat"), "version3:help2.dat");
  // Nothing new: nothing is written, not even the manifest.
  const auto stamp = fs::last_write_time(user / kShippedManifest);
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  EXPECT_TRUE(chosen.notes.empty());
  EXPECT_EQ(fs::last_write_time(user / kShippedManifest), stamp);
}

TEST_F(GameDirTest, WithoutDataOrUserDirectoryTheGameStillRuns) {
  const fs::path cwd = Dir("cwd");
  GameDirPlaces places{cwd, root_ / "user", {root_ / "nowhere"}};
  GameDir chosen;
  std::string message;
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  EXPECT_EQ(chosen.path, root_ / "user");
  ASSERT_EQ(chosen.notes.size(), 1u);
  EXPECT_NE(chosen.notes[0].find("no game data found"), std::string::npos);

  // No directory can be made below a regular file, so the choice falls back to the current
  // directory.
  Write(root_ / "blocked", "");
  places.user = root_ / "blocked" / "vorbalix";
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  EXPECT_EQ(chosen.path, cwd);
  // The same GameDir is passed again, so a count of one also shows that the earlier note was
  // dropped.
  ASSERT_EQ(chosen.notes.size(), 1u);
  EXPECT_NE(chosen.notes[0].find("cannot make"), std::string::npos);

  // An empty path stands for having no user directory, which is what UserGameDir returns without a
  // home.
  places.user.clear();
  ASSERT_TRUE(ChooseGameDir(std::nullopt, places, &chosen, &message));
  EXPECT_EQ(chosen.path, cwd);
}

TEST(GameDir, UserDirectoryFollowsXdgDataHome) {
  const struct {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data", "/home/a", "/data/vorbalix"},
      {nullptr, "/home/a", "/home/a/.local/share/vorbalix"},
      {"", "/home/a", "/home/a/.local/share/vorbalix"},
      {"relative/dir", "/home/a", "/home/a/.local/share/vorbalix"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  // Only an absolute XDG value counts; unset, empty and relative ones fall back to the home
  // directory, and without a home the result is empty.
  for (const auto& c : cases) {
    EXPECT_EQ(UserGameDir(c.xdg, c.home), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(GameDir, SettingsFileFollowsXdgConfigHome) {
  const struct {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/conf", "/home/a", "/conf/vorbalix/vorbalix.conf"},
      {nullptr, "/home/a", "/home/a/.config/vorbalix/vorbalix.conf"},
      {"", "/home/a", "/home/a/.config/vorbalix/vorbalix.conf"},
      {"relative", "/home/a", "/home/a/.config/vorbalix/vorbalix.conf"},
      {nullptr, nullptr, ""},
  };
  // The same rules hold here, but the result names the file itself, not its directory.
  for (const auto& c : cases) {
    EXPECT_EQ(UserConfigFile(c.xdg, c.home), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST_F(GameDirTest, DataIsFoundFromTheProgramsOwnPlace) {
  // An installation under any prefix, in either layout: share/vorbalix beside bin/, and
  // share/games/vorbalix beside games/.
  EXPECT_EQ(DataDirsFor("/opt/v/bin/vorbalix"),
            (std::vector<fs::path>{"/opt/v/share/vorbalix", "/opt/v/share/games/vorbalix"}));
  EXPECT_EQ(DataDirsFor("/usr/games/vorbalix").at(1), fs::path("/usr/share/games/vorbalix"));
  EXPECT_TRUE(DataDirsFor("").empty());
  // A build tree is known by its CMakeCache.txt; its data are in data/.
  Write(Dir("build") / "CMakeCache.txt", "");
  const auto in_build = DataDirsFor(root_ / "build" / "src" / "vorbalix");
  // The two installed layouts come first, and the build tree's data directory is added as the
  // third.
  ASSERT_EQ(in_build.size(), 3u);
  EXPECT_EQ(in_build[2], root_ / "build" / "data");
  // The first that holds levels.dat is the one in use.
  const fs::path games = DataDir("tree/share/games/vorbalix");
  // This directory has levels.dat too, but tree has no CMakeCache.txt, so it is not among the
  // candidates.
  DataDir("tree/data");
  EXPECT_EQ(DataDirInUse(DataDirsFor(root_ / "tree" / "games" / "vorbalix")), games);
  EXPECT_EQ(DataDirInUse({root_ / "nothing"}), fs::path());
}

TEST_F(GameDirTest, GameDirForChoosesAsChooseGameDirDoesButMakesNothing) {
  GameDirPlaces places{Dir("cwd"), root_ / "user", {DataDir("installed")}};
  // A relative option is resolved against the current directory in places, not that of the test
  // process.
  EXPECT_EQ(GameDirFor(std::string("sub"), places), root_ / "cwd" / "sub");
  EXPECT_EQ(GameDirFor(std::string("/abs"), places), fs::path("/abs"));
  EXPECT_EQ(GameDirFor(std::nullopt, places), root_ / "user");
  EXPECT_FALSE(fs::exists(root_ / "user"));
  EXPECT_FALSE(fs::exists(root_ / "cwd" / "sub"));
  // The same call now gives another answer, because levels.dat makes the current directory win
  // over the user's.
  Write(root_ / "cwd" / "levels.dat", "x");
  EXPECT_EQ(GameDirFor(std::nullopt, places), root_ / "cwd");
  EXPECT_NE(WhereText("/g", "", "").find("data directory: (none found"), std::string::npos);
}

}  // namespace
}  // namespace vorbalix::app
