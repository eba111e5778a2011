// The automatic player's scripts: a seed always gives the same script, every script is one the
// program accepts, and together they use the whole command set.
#include "soak_script.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/script.h"

namespace vorbalix::soak {
namespace {

TEST(SoakScript, SameSeedSameScriptOtherSeedOther) {
  ScriptPlan a, b, c;
  EXPECT_EQ(SoakScript(42, &a), SoakScript(42, &b));
  EXPECT_NE(SoakScript(42, &a), SoakScript(43, &c));
  EXPECT_EQ(a.last_ms, b.last_ms);
}

TEST(SoakScript, EveryScriptParsesAndTheSeedsCoverTheCommandSet) {
  std::set<std::pair<uint8_t, uint8_t>> keys;
  int quits = 0, saves = 0, loads = 0, games = 0;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    ScriptPlan plan;
    const std::string text = SoakScript(seed, &plan);
    platform::Script script;
    platform::ScriptError error;
    ASSERT_TRUE(platform::ParseScript(text, &script, &error))
        << "seed " << seed << " line " << error.line << ": " << error.message;
    ASSERT_TRUE(script.seed && script.date && script.tick) << seed;
    ASSERT_FALSE(script.events.empty());
    EXPECT_EQ(script.events.back().at_us, plan.last_ms * 1000) << seed;
    for (const platform::ScriptEvent& e : script.events) keys.insert({e.key.scan, e.key.chr});
    quits += plan.quits;
    saves += plan.saves;
    loads += plan.loads;
    games += plan.new_games;
  }
  const std::pair<uint8_t, uint8_t> wanted[] = {
      {0x4B, 0},    {0x4D, 0},    {0x48, 0},    {0x50, 0},  // the turns
      {0x39, ' '},  {0x19, 'p'},  {0x19, 'P'},  {0, 0xA7},  // Space, pause (p P з)
      {0x1F, 's'},  {0, 0x9B},                              // sound (s Ы)
      {0x3B, 0},    {0x3C, 0},    {0x3D, 0},                // F1 F2 F3
      {0x01, 0x1B}, {0x1C, 0x0D}, {0x0E, 0x08},             // Esc Enter Backspace
      {0, 0xF0},    {0, 0xF1},    {0x0B, '0'},              // Ё ё 0 in names
  };
  for (const auto& key : wanted) {
    EXPECT_TRUE(keys.count(key)) << std::hex << int{key.first} << " " << int{key.second};
  }
  EXPECT_GT(quits, 150);
  EXPECT_GT(saves, 300);
  EXPECT_GT(loads, 300);
  EXPECT_GT(games, 600);
}

TEST(SoakScript, SeedsShareTheLevelSets) {
  int counts[3] = {};
  for (uint64_t seed = 0; seed < 100; ++seed) ++counts[static_cast<int>(LevelSetFor(seed))];
  for (const int n : counts) EXPECT_GE(n, 20);
}

}  // namespace
}  // namespace vorbalix::soak
