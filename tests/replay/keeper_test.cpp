// What replays/ keeps: names that sort by time and show the score, the table's games for good,
// the 100 most recent of the rest, nothing else touched.
#include "replay/keeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/shipped_data.h"

namespace vorbalix::replay {
namespace {

namespace fs = std::filesystem;

TEST(Keeper, NamesSortByTimeAndShowTheScore) {
  std::tm at{};
  at.tm_year = 127;
  at.tm_mon = 0;
  at.tm_mday = 3;
  at.tm_hour = 9;
  at.tm_min = 5;
  at.tm_sec = 7;
  GameFacts facts;
  facts.score = 12345;
  EXPECT_EQ(KeptName(at, 42, facts), "2027-01-03_09-05-07.042_score-12345.replay");
  facts.entered_table = true;
  EXPECT_EQ(KeptName(at, 42, facts), "2027-01-03_09-05-07.042_score-12345_table.replay");
  facts.entered_table = false;
  facts.point = CheckPoint::kCompletion;
  EXPECT_EQ(KeptName(at, 999, facts), "2027-01-03_09-05-07.999_score-12345_completed.replay");
}

TEST(Keeper, PruningSparesTheTableAndTheMostRecent) {
  const fs::path dir = fs::path(::testing::TempDir()) / "keeper_prune";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto name = [](int k, const char* mark) {
    char text[64];
    std::snprintf(text, sizeof text, "2027-01-03_10-00-%02d.%03d_score-%d%s.replay", k / 1000,
                  k % 1000, k, mark);
    return std::string(text);
  };
  for (int k = 0; k < 130; ++k) std::ofstream(dir / name(k, k % 10 == 0 ? "_table" : "")) << k;
  std::ofstream(dir / "notes.txt") << "the player's own";
  fs::create_directories(dir / "old.replay");  // not a replay file: left alone
  PruneKept(dir, 100);
  for (int k = 0; k < 130; ++k) {
    const bool table = k % 10 == 0;
    EXPECT_EQ(fs::exists(dir / name(k, table ? "_table" : "")), table || k >= 30) << k;
  }
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
  EXPECT_TRUE(fs::exists(dir / "old.replay"));
  fs::remove_all(dir);
}

// A replay names every data file the game ships, and no other.
TEST(Keeper, ReplaysNameTheShippedDataFiles) {
  std::set<std::string> shipped(app::kDataFiles.begin(), app::kDataFiles.end());
  std::set<std::string> named(kDataFileNames.begin(), kDataFileNames.end());
  EXPECT_EQ(named, shipped);
}

}  // namespace
}  // namespace vorbalix::replay
