// Tests of the play commands F1 (help), F2 (save) and F3 (load): the picture screens, the timers
// frozen across them, and the maze screen put back afterwards.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "game/frame.h"
#include "game/play.h"
#include "play_support.h"
#include "records/datafiles.h"
#include "state/timers.h"

namespace vorbalix {
namespace {

using testing::WaitInfo;

// A palette of its own, so that its return after a picture shows.
std::vector<uint8_t> GamePalette() {
  std::vector<uint8_t> rgb(768);
  for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>((i * 7) % 64);
  return rgb;
}

bool ScreenIs(uint8_t color) {
  for (int i = 0; i < 64000; ++i) {
    if (VideoBase[i] != color) return false;
  }
  return true;
}

class PlayCommandsTest : public testing::PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    testing::WriteBytes("palette.dat", GamePalette());
  }

  static std::array<int, kTimerCount> TimersLeft() {
    std::array<int, kTimerCount> out{};
    for (int k = 0; k < kTimerCount; ++k) {
      out[k] = -CountDelay(static_cast<int16_t>(TimerField(Party, k)));
    }
    return out;
  }

  // The boxes of the five actors, with a margin for one frame's steps.
  static std::vector<bool> ActorMask() {
    std::vector<bool> mask(64000, false);
    auto cover = [&](const Object& a) {
      for (int y = a.Y - 2; y < a.Y + 13; ++y) {
        for (int x = a.X - 2; x < a.X + 15; ++x) {
          if (x >= 0 && x < 320 && y >= 0 && y < 200) mask[y * 320 + x] = true;
        }
      }
    };
    cover(Man);
    for (const Object& m : Chap) cover(m);
    return mask;
  }

  // The pixels that differ between two screens outside the actors' boxes of either time.
  static int Differences(const std::vector<uint8_t>& a, const std::vector<bool>& mask_a,
                         const std::vector<uint8_t>& b, const std::vector<bool>& mask_b) {
    int out = 0;
    for (int i = 0; i < 64000; ++i) out += !mask_a[i] && !mask_b[i] && a[i] != b[i];
    return out;
  }

  static void ExpectGamePalette() {
    const uint8_t* display = platform::TheMachine().display_palette();
    const std::vector<uint8_t> rgb = GamePalette();
    for (int i = 0; i < 768; ++i) {
      const int entry = i / 3;
      if (entry == 131 || entry == 133 || entry == 135) continue;
      ASSERT_EQ(display[i], rgb[i]) << "entry " << entry;
    }
  }

  // Plays until frame `at`, presses `key`, and checks the frame after the command: the timers
  // as they were, the maze screen and the game palette back. `during` answers the command's
  // screens (every wait while it runs) and `input` its key waits.
  void RunCommand(platform::Keystroke key, std::function<void(platform::Machine&)> during,
                  std::function<void(platform::Machine&)> input) {
    int frames = 0;
    bool in_command = false;
    std::array<int, kTimerCount> left{};
    std::vector<uint8_t> screen;
    std::vector<bool> mask;
    StartPlayer(
        [&](platform::Machine& m, const WaitInfo& w) {
          if (!testing::IsFramePause(w)) {
            if (in_command && during) during(m);
            return;
          }
          ++frames;
          if (frames == 30) {
            left = TimersLeft();
            screen.assign(VideoBase, VideoBase + 64000);
            mask = ActorMask();
            m.PushKey(key);
            in_command = true;
          } else if (frames == 31) {
            in_command = false;
            const std::array<int, kTimerCount> after = TimersLeft();
            for (int k = 0; k < kTimerCount; ++k) {
              if (left[k] > 1) {
                EXPECT_NEAR(after[k], left[k], 1) << "timer " << k;
              }
            }
            EXPECT_EQ(Differences(screen, mask, {VideoBase, VideoBase + 64000}, ActorMask()), 0);
            ExpectGamePalette();
            throw platform::RunEnded{0};
          }
        },
        std::move(input));
    EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
    EXPECT_EQ(frames, 31);
  }
};

TEST_F(PlayCommandsTest, HelpShowsThePagesAndPutsTheGameBack) {
  for (int page = 1; page <= 5; ++page) {
    testing::WriteBytes("help" + std::to_string(page) + ".dat",
                        testing::SolidPcx(static_cast<uint8_t>(page)));
  }
  std::vector<int> pages;
  RunCommand(testing::keys::kF1,
             [&](platform::Machine& m) {
               for (uint8_t page = 1; page <= 5; ++page) {
                 if ((pages.empty() || pages.back() != page) && ScreenIs(page)) {
                   pages.push_back(page);
                   // Enter turns to the second page, Esc leaves there.
                   m.PushKey(page == 1 ? testing::keys::kEnter : testing::keys::kEsc);
                 }
               }
             },
             {});
  EXPECT_EQ(pages, (std::vector<int>{1, 2}));
}

TEST_F(PlayCommandsTest, HelpWithoutItsPicturesAsksAndPutsTheGameBack) {
  int questions = 0;
  RunCommand(testing::keys::kF1, {}, [&](platform::Machine& m) {
    // "Нет файла", the name and "!", "Продолжить?": three lines in a window of 14 characters.
    ++questions;
    EXPECT_EQ(testing::Region(102, 80, 112, 8),
              testing::PrintedText(102, 80, 112, 8, 14, "help1.dat    !"));
    m.PushKey(testing::keys::kEsc);
  });
  EXPECT_EQ(questions, 1);
}

TEST_F(PlayCommandsTest, SaveWritesTheGameIntoTheChosenSlot) {
  testing::WriteBytes("list.dat", testing::SolidPcx(3));
  OpenFiles();
  ASSERT_EQ(GamesFile, 1);
  uint32_t score = 0;
  int16_t dots = 0;
  int keys = 0;
  RunCommand(testing::keys::kF2, {}, [&](platform::Machine& m) {
    // The list, then the name editor: Enter on both keeps slot 1 and its name.
    ++keys;
    if (keys == 1) {
      EXPECT_EQ(VideoBase[0], 3);
    }
    score = Party.Score;
    dots = Party.DotsLeft;
    m.PushKey(testing::keys::kEnter);
  });
  EXPECT_EQ(keys, 2);
  CloseFiles();
  const std::vector<uint8_t> games = testing::ReadBytes("games.dat");
  ASSERT_EQ(games.size(), 2515u);
  const PartyRecord saved = UnpackParty(games.data() + 451);
  EXPECT_EQ(saved.Score, score);
  EXPECT_EQ(saved.DotsLeft, dots);
  EXPECT_EQ(saved.Lives, 3);
}

TEST_F(PlayCommandsTest, SaveWithoutTheListPicturePutsTheGameBackAndWritesNothing) {
  OpenFiles();
  ASSERT_EQ(GamesFile, 1);
  RunCommand(testing::keys::kF2, {}, {});
  CloseFiles();
  const std::vector<uint8_t> games = testing::ReadBytes("games.dat");
  ASSERT_EQ(games.size(), 2515u);
  EXPECT_EQ(games[0], 'V');  // still "Void"
  EXPECT_EQ(UnpackParty(games.data() + 451).DotsLeft, 182);
}

TEST_F(PlayCommandsTest, LoadLeftWithEscapeStillSetsTheNextExtraLife) {
  testing::WriteBytes("list.dat", testing::SolidPcx(3));
  OpenFiles();
  Party.Score = 20000;  // the life set-up's score display gives the life for 10000
  RunCommand(testing::keys::kF3, {}, [](platform::Machine& m) { m.PushKey(testing::keys::kEsc); });
  // The score, 20000 and a few dots, lies below 30000: the next life comes there.
  EXPECT_EQ(BonusScore, 30000u);
  EXPECT_LT(Party.Score, 30000u);
}

TEST_F(PlayCommandsTest, LoadBringsBackASavedGameAndRunsTheCountDown) {
  testing::WriteBytes("list.dat", testing::SolidPcx(3));
  OpenFiles();
  ASSERT_EQ(GamesFile, 1);
  int frames = 0;
  Object hero_saved{};
  uint32_t score_saved = 0;
  int16_t dots_saved = 0;
  int count_downs = 0;
  bool checked = false;
  StartPlayer(
      [&](platform::Machine& m, const WaitInfo& w) {
        if (w.tone_hz == 300) ++count_downs;
        if (!testing::IsFramePause(w)) return;
        ++frames;
        if (frames == 20) {
          m.PushKey(testing::keys::kF2);
          hero_saved = Man;
          score_saved = Party.Score;
          dots_saved = Party.DotsLeft;
        }
        if (frames == 60) m.PushKey(testing::keys::kF3);
        if (frames == 61) {
          // The loaded hero stood where the saved one did; the frame since moved him one step.
          EXPECT_EQ(count_downs, 2);
          EXPECT_EQ(std::abs(Man.X - hero_saved.X) + std::abs(Man.Y - hero_saved.Y), 1);
          EXPECT_EQ(Party.Score - score_saved, 5u * (dots_saved - Party.DotsLeft));
          EXPECT_LE(dots_saved - Party.DotsLeft, 1);
          EXPECT_EQ(BonusScore, 10000u);
          checked = true;
          throw platform::RunEnded{0};
        }
      },
      [](platform::Machine& m) { m.PushKey(testing::keys::kEnter); });
  EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace vorbalix
