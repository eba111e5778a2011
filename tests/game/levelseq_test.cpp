// Tests of the level sequence: mazes and colour sets in turn, the completion screen, the faster
// tempo every tenth level, the built-in maze without a level file, the count-down, the black-out.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dialog/keyboard.h"
#include "game/frame.h"
#include "game/play.h"
#include "platform/cp866.h"
#include "play_support.h"
#include "records/datafiles.h"
#include "records/scores.h"
#include "state/timers.h"

namespace vorbalix {
namespace {

using testing::WaitInfo;

struct LevelSeen {
  uint32_t level, maze, colors;
  int16_t maze_mark;   // Ports[5] of the maze record played
  uint8_t color_mark;  // the first byte of the colour set in force
  int16_t tempo;
  bool operator==(const LevelSeen&) const = default;
};

class LevelSequenceTest : public testing::PlayTest {
 protected:
  // Mazes without dots (or the built-in one), told apart by their last tunnel value, and
  // colour sets told apart by their first byte.
  static void WriteFiles(int mazes, int color_sets, bool dots = false) {
    std::vector<uint8_t> levels;
    for (int k = 1; k <= mazes; ++k) {
      const std::vector<uint8_t> record =
          testing::LevelRecord(dots ? kBuiltInMaze : testing::MazeWithDots({}),
                               {0, 0, 0, 0, 0, static_cast<int16_t>(k)});
      levels.insert(levels.end(), record.begin(), record.end());
    }
    if (mazes > 0) testing::WriteBytes("levels.dat", levels);
    std::vector<uint8_t> colors;
    for (int k = 1; k <= color_sets; ++k) {
      for (int b = 0; b < 9; ++b) colors.push_back(static_cast<uint8_t>(b == 0 ? k : 20 + b));
    }
    if (color_sets > 0) testing::WriteBytes("colors.dat", colors);
    OpenFiles();
  }

  // Plays Draw, noting each level at its first frame, until `last` has been seen.
  std::vector<LevelSeen> PlayLevels(uint32_t last, std::vector<uint32_t>* completions) {
    std::vector<LevelSeen> seen;
    StartPlayer(
        [&](platform::Machine&, const WaitInfo& w) {
          if (!testing::IsFramePause(w)) return;
          seen.push_back(
              {Party.LevelNo, Party.MazeNo, Party.ColorSetNo, Ports[5], Colors[0], Party.Tempo});
          if (Party.LevelNo == last) throw platform::RunEnded{0};
        },
        [&](platform::Machine& m) {
          // The completion screen waits for a key once its prompt shows.
          EXPECT_EQ(testing::Region(30, 180, 144, 8),
                    testing::PrintedText(30, 180, 144, 8, 14, CP866("Нажмите клавишу...")));
          if (completions != nullptr) completions->push_back(Party.LevelNo);
          m.PushKey(testing::keys::kEnter);
        });
    EXPECT_TRUE(RunToEnd([] { Draw(); }));
    return seen;
  }
};

TEST_F(LevelSequenceTest, MazesAndColourSetsGoInTurnWithTheCompletionScreenAfterTheLastMaze) {
  WriteFiles(5, 3);
  ASSERT_EQ(LevelsFile, 1);
  ASSERT_EQ(Levels, 5u);
  std::vector<uint32_t> completions;
  const std::vector<LevelSeen> seen = PlayLevels(12, &completions);
  std::vector<LevelSeen> expected;
  for (uint32_t level = 1; level <= 12; ++level) {
    const uint32_t maze = (level - 1) % 5 + 1;
    const uint32_t colors = (level - 1) % 3 + 1;
    expected.push_back({level, maze, colors, static_cast<int16_t>(maze),
                        static_cast<uint8_t>(colors), static_cast<int16_t>(level < 10 ? 18 : 17)});
  }
  EXPECT_EQ(seen, expected);
  // Shown once, when level 5 (the last maze) was cleared.
  EXPECT_EQ(completions, (std::vector<uint32_t>{5}));
}

TEST_F(LevelSequenceTest, TempoStepsDownEveryTenthLevelButNotBelowTwelve) {
  WriteFiles(5, 0);
  Party.LevelNo = 48;  // as after loading a game: beyond the last maze, no completion screen
  Party.Tempo = 14;
  std::vector<uint32_t> completions;
  const std::vector<LevelSeen> seen = PlayLevels(71, &completions);
  ASSERT_EQ(seen.size(), 24u);
  for (const LevelSeen& s : seen) {
    const int16_t tempo = s.level < 50 ? 14 : s.level < 60 ? 13 : 12;
    EXPECT_EQ(s.tempo, tempo) << "level " << s.level;
    EXPECT_EQ(s.colors, 1u) << "without colour sets the number stays 1";
  }
  EXPECT_TRUE(completions.empty());
}

TEST_F(LevelSequenceTest, WithoutALevelFileTheBuiltInMazeIsPlayedOnceAndQuietly) {
  WriteFiles(0, 3);  // a colour file alone changes nothing
  ASSERT_EQ(LevelsFile, 0);
  const std::array<uint8_t, kCells> maze = testing::MazeWithDots({});
  std::copy(maze.begin(), maze.end(), Level);
  int frames = 0;
  StartPlayer([&](platform::Machine&, const WaitInfo& w) { frames += testing::IsFramePause(w); });
  EXPECT_FALSE(RunToEnd([] { Draw(); }));  // returns, asking nothing
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(Party.LevelNo, 1u);
  EXPECT_TRUE(std::equal(kBuiltInColors, kBuiltInColors + 9, Colors));
}

TEST_F(LevelSequenceTest, AbandonedGameOffersTheScoreTable) {
  WriteFiles(5, 0, /*dots=*/true);
  testing::WriteBytes("best.dat", testing::SolidPcx(4));
  ASSERT_EQ(ScoreFile, 1);
  Party.Score = 777;
  int frames = 0;
  StartPlayer(
      [&](platform::Machine& m, const WaitInfo& w) {
        if (!testing::IsFramePause(w)) return;
        if (++frames == 3) m.PushKey(testing::keys::kEsc);
      },
      [](platform::Machine& m) { m.PushKey(testing::keys::kEnter); });
  EXPECT_FALSE(RunToEnd([] { Draw(); }));
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(Best[0].Points, 777u);
  EXPECT_EQ(Best[0].LevelReached, 1u);
}

TEST_F(LevelSequenceTest, CountDownRunsThreeGameSecondsWithTheTimersFrozenAndEatsKeys) {
  uint16_t first_digit_tick = 0;
  int pushed = 0;
  StartPlayer([&](platform::Machine& m, const WaitInfo& w) {
    if (w.stop_on_key && pushed < 3) {
      m.PushKey(testing::keys::kUp);
      ++pushed;
    }
    if (first_digit_tick == 0 &&
        testing::Region(157, 89, 8, 8) == testing::PrintedText(157, 89, 8, 8, 11, "2")) {
      first_digit_tick = m.TicksAt(m.now_us());
    }
  });
  const uint16_t start = Clock();
  Party.FruitTimer = static_cast<uint16_t>(start + 500);
  Party.EffectTimer = static_cast<uint16_t>(start - 5);  // run out: stays run out
  StartLevel();
  const uint16_t end = Clock();
  EXPECT_EQ(pushed, 3);
  EXPECT_EQ(Hit_Key(), 0);
  // Nothing during the first tick; the loop ends at its deadline, then one tone of Tempo ms.
  EXPECT_EQ(static_cast<uint16_t>(first_digit_tick - start), 1);
  EXPECT_EQ(static_cast<uint16_t>(end - start), 54);
  EXPECT_EQ(static_cast<uint16_t>(Party.FruitTimer - end), 500);
  EXPECT_GT(CountDelay(static_cast<int16_t>(Party.EffectTimer)), 0);
  // The tones: 300 Hz and 3000 Hz, Tempo milliseconds each.
  std::vector<uint32_t> tones;
  for (const platform::SoundEvent& e : platform::TheMachine().sound_log()) {
    if (e.hz != 0) tones.push_back(e.hz);
  }
  EXPECT_EQ(tones, (std::vector<uint32_t>{300, 3000}));
}

// The count-down started at several ticks (one just before the clock wraps) and at several
// points within a tick: each digit stays for its share of the three game seconds, the first one
// a tick after the start, and the closing note sounds at the deadline tick itself.
TEST_F(LevelSequenceTest, CountDownShowsEachDigitForItsGameSecondAndEndsAtTheDeadlineTick) {
  struct Case {
    int16_t tempo;
    std::array<int, 3> ticks_of_2_1_0;
  };
  const Case cases[] = {{18, {18, 18, 17}}, {12, {12, 12, 11}}};
  for (const Case& c : cases) {
    for (const uint16_t start_tick : {uint16_t{0}, uint16_t{1000}, uint16_t{65520}}) {
      for (const uint32_t into_tick_ms : {0u, 1u, 20u, 37u, 54u}) {
        SCOPED_TRACE(::testing::Message() << "Tempo " << c.tempo << ", tick " << start_tick << " + "
                                          << into_tick_ms << " ms");
        platform::MachineOptions options;
        options.tick = start_tick;
        std::array<std::vector<uint8_t>, 3> digits;
        std::array<std::vector<uint16_t>, 3> shown;  // the ticks at which each digit was seen
        StartPlayer(
            [&](platform::Machine& m, const WaitInfo& w) {
              if (!w.stop_on_key) return;
              const std::vector<uint8_t> den = testing::Region(157, 89, 8, 8);
              const uint16_t tick = m.TicksAt(m.now_us());
              for (int d = 0; d < 3; ++d) {
                if (den != digits[d]) continue;
                if (shown[d].empty() || shown[d].back() != tick) shown[d].push_back(tick);
              }
            },
            {}, options);
        Party.Tempo = c.tempo;
        for (int d = 0; d < 3; ++d) {
          digits[d] = testing::PrintedText(157, 89, 8, 8, 11, std::to_string(d).c_str());
        }
        platform::Delay(into_tick_ms);
        const uint16_t start = machine().TicksAt(machine().now_us());
        StartLevel();
        for (int d = 0; d < 3; ++d) {
          EXPECT_EQ(shown[d].size(), static_cast<size_t>(c.ticks_of_2_1_0[2 - d])) << "digit " << d;
        }
        ASSERT_FALSE(shown[2].empty());
        EXPECT_EQ(static_cast<uint16_t>(shown[2].front() - start), 1);
        uint64_t go_us = 0;
        for (const platform::SoundEvent& e : machine().sound_log()) {
          if (e.hz == 3000) go_us = e.at_us;
        }
        EXPECT_EQ(static_cast<uint16_t>(machine().TicksAt(go_us) - start), 3 * c.tempo);
      }
    }
  }
}

TEST_F(LevelSequenceTest, BlackOutDarkensTwoHundredEntriesAndThrowsKeysAway) {
  setallpalette();
  platform::TheMachine().PushKey(testing::keys::kEsc);
  const uint64_t before = platform::TheMachine().now_us();
  EndLevel();
  EXPECT_EQ(platform::TheMachine().now_us() - before, 50'000u);
  const uint8_t* display = platform::TheMachine().display_palette();
  for (int i = 0; i < 600; ++i) ASSERT_EQ(display[i], 0) << "entry " << i / 3;
  for (int i = 600; i < 768; ++i) ASSERT_EQ(display[i], Table[i]) << "entry " << i / 3;
  EXPECT_EQ(Hit_Key(), 0);
}

}  // namespace
}  // namespace vorbalix
