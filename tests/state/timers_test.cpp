// Tests of the game timers: deadlines on the wrapping tick clock, freezing, and the pause.
#include "state/timers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "headless_test.h"
#include "platform/platform.h"
#include "state/party.h"

namespace vorbalix {
namespace {

class TimersTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    saved_ = Party;
    Party = PartyRecord{};
    Party.Tempo = 18;
  }
  void TearDown() override { Party = saved_; }

  static void StartAtTick(uint16_t tick) {
    platform::MachineOptions options;
    options.tick = tick;
    StartWithScript("", options);
  }
  // Lets virtual time pass until the clock shows `tick`.
  static void WaitForTick(uint16_t tick) {
    while (platform::Ticks() != tick) platform::Delay(1);
  }

 private:
  PartyRecord saved_{};
};

struct DelayCase {
  int16_t tempo;
  int16_t seconds;
  uint16_t ticks;  // expected distance of the deadline from the clock
};

TEST_F(TimersTest, InitDelayCountsTempoTicksPerSecondPlusOnePerTen) {
  constexpr std::array<DelayCase, 8> kCases = {{
      {18, 12, 217},
      {12, 12, 145},
      {18, 0, 0},
      {18, 9, 162},
      {18, 10, 181},
      {18, 75, 1357},
      {0, 12, 13},  // a damaged record: one tick per second, no division by zero later
      {-7, 12, 13},
  }};
  StartAtTick(1000);
  for (const DelayCase& c : kCases) {
    Party.Tempo = c.tempo;
    EXPECT_EQ(InitDelay(c.seconds), static_cast<uint16_t>(Clock() + c.ticks))
        << "tempo " << c.tempo << " seconds " << c.seconds;
  }
}

TEST_F(TimersTest, TicksPerSecondIsTempoOrOne) {
  constexpr std::array<std::pair<int16_t, int16_t>, 5> kCases = {
      {{18, 18}, {12, 12}, {1, 1}, {0, 1}, {-32768, 1}}};
  for (const auto& [tempo, expected] : kCases) {
    Party.Tempo = tempo;
    EXPECT_EQ(TicksPerSecond(), expected) << tempo;
  }
}

TEST_F(TimersTest, ZeroSecondsFireOnTheFirstCheckAfterTheNextTick) {
  StartAtTick(500);
  const uint16_t deadline = InitDelay(0);
  EXPECT_EQ(deadline, Clock());
  EXPECT_EQ(CountDelay(static_cast<int16_t>(deadline)), 0);
  WaitForTick(501);
  EXPECT_EQ(CountDelay(static_cast<int16_t>(deadline)), 1);
}

TEST_F(TimersTest, DeadlineAcrossTheClockWrapStaysPendingUntilItPasses) {
  StartAtTick(65500);
  Party.Tempo = 18;
  const uint16_t deadline = InitDelay(11);  // 199 ticks: 65500 + 199 wraps to 163
  EXPECT_EQ(deadline, 163);
  const auto d = static_cast<int16_t>(164);  // 200 ticks from the start
  EXPECT_EQ(CountDelay(d), -200);
  WaitForTick(65535);
  EXPECT_EQ(CountDelay(d), -165);
  WaitForTick(0);
  EXPECT_EQ(CountDelay(d), -164);
  WaitForTick(164);
  EXPECT_EQ(CountDelay(d), 0);
  WaitForTick(165);
  EXPECT_EQ(CountDelay(d), 1);
}

TEST_F(TimersTest, DeadlineOlderThanHalfTheClockReadsAsPendingAgain) {
  StartAtTick(40000);
  EXPECT_EQ(CountDelay(static_cast<int16_t>(40000 - 32767)), 32767);
  EXPECT_EQ(CountDelay(static_cast<int16_t>(40000 - 32768)), -32768);
}

TEST_F(TimersTest, FreezeAndThawAcrossAMinuteKeepsTheTimeLeft) {
  StartAtTick(65000);  // the minute's pause crosses the wrap of the clock
  const uint16_t now = Clock();
  Party.ReleaseTimer = static_cast<uint16_t>(now + 100);
  Party.FrightTimer = static_cast<uint16_t>(now + 5);
  Party.BonusTimer = static_cast<uint16_t>(now - 10);  // run out already
  Party.FruitTimer = now;                              // due this very tick: counts as run out
  Party.EffectTimer = static_cast<uint16_t>(now + 30000);
  FixTime();
  EXPECT_EQ(Clock(), now);
  const std::array<int16_t, kTimerCount> kLeft = {100, 5, 0, 0, 30000};
  for (int k = 0; k < kTimerCount; ++k) EXPECT_EQ(SaveTime[k], kLeft[k]) << k;
  EXPECT_EQ(Party.ReleaseTimer, static_cast<uint16_t>(now + 100)) << "deadlines are not changed";

  platform::Delay(60000);
  FreeTime();
  const uint16_t later = Clock();
  EXPECT_GT(static_cast<uint16_t>(later - now), 1090);
  EXPECT_EQ(Party.ReleaseTimer, static_cast<uint16_t>(later + 100));
  EXPECT_EQ(CountDelay(static_cast<int16_t>(Party.ReleaseTimer)), -100);
  EXPECT_EQ(CountDelay(static_cast<int16_t>(Party.FrightTimer)), -5);
  EXPECT_EQ(CountDelay(static_cast<int16_t>(Party.EffectTimer)), -30000);
  // Timers that had run out keep their old deadlines and stay run out.
  EXPECT_EQ(Party.BonusTimer, static_cast<uint16_t>(now - 10));
  EXPECT_EQ(Party.FruitTimer, now);
  EXPECT_GT(CountDelay(static_cast<int16_t>(Party.BonusTimer)), 0);
  EXPECT_GT(CountDelay(static_cast<int16_t>(Party.FruitTimer)), 0);
}

TEST_F(TimersTest, ThawFromStoredTicksLeftAsALoadedGameDoes) {
  StartAtTick(7);
  const std::array<int16_t, kTimerCount> kLeft = {0, 300, 0, 12, 1};
  for (int k = 0; k < kTimerCount; ++k) {
    TimerField(Party, k) = 0;
    SaveTime[k] = kLeft[k];
  }
  FreeTime();
  const std::array<uint16_t, kTimerCount> kExpected = {0, 307, 0, 19, 8};
  for (int k = 0; k < kTimerCount; ++k) EXPECT_EQ(TimerField(Party, k), kExpected[k]) << k;
}

TEST_F(TimersTest, PauseWaitsForAKeyWithTheTimersFrozenAndLeavesItUnread) {
  // 'a' is typed before the pause and thrown away; 'b' ends it a virtual minute later.
  StartWithScript("@100 a\n@60000 b\n");
  platform::Delay(200);
  ASSERT_TRUE(platform::KeyWaiting());
  const uint16_t before = Clock();
  Party.FrightTimer = static_cast<uint16_t>(before + 150);
  Party.BonusTimer = static_cast<uint16_t>(before - 1);
  PauseGame();
  platform::Delay(1);  // a wait ends the polling, so the reads below do not move the clock
  const uint16_t after = Clock();
  EXPECT_GT(static_cast<uint16_t>(after - before), 1000) << "the pause lasted until the key came";
  EXPECT_EQ(CountDelay(static_cast<int16_t>(Party.FrightTimer)), -150);
  EXPECT_GT(CountDelay(static_cast<int16_t>(Party.BonusTimer)), 0);
  ASSERT_TRUE(platform::KeyWaiting());
  EXPECT_EQ(platform::ReadKey().chr, 'b');
  EXPECT_FALSE(platform::KeyWaiting());
}

TEST_F(TimersTest, PauseIsShownBesideThePictureAndNotOnIt) {
  StartWithScript("@60000 b\n");
  uint8_t* const screen = platform::FrameBuffer();
  std::fill(screen, screen + platform::kScreenBytes, uint8_t{9});
  PauseGame();
  // "Пауза" in the window's title for as long as the pause lasted, then nothing.
  EXPECT_EQ(machine().status_log(), (std::vector<std::string>{"Пауза", ""}));
  EXPECT_GE(machine().now_us(), 60'000'000u);
  EXPECT_TRUE(
      std::all_of(screen, screen + platform::kScreenBytes, [](uint8_t p) { return p == 9; }));
}

TEST_F(TimersTest, PauseWithNoKeyToComeEndsTheHeadlessRun) {
  EXPECT_TRUE(RunToEnd([] { PauseGame(); }));
}

}  // namespace
}  // namespace vorbalix
