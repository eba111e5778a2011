// Scenario tests of the program's entry: the title show, the main menu and its items, the quit
// question, driven by a script of keys with screenshots.
#include "game/entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "play_support.h"
#include "records/datafiles.h"

namespace vorbalix {
namespace {

constexpr uint8_t kTitleColor = 1;
constexpr uint8_t kMenuColor = 2;
constexpr uint8_t kMarkerColor = 5;

// The menu picture: one colour with the marker on item `item`, a row of margin above and below
// it inside the item's strip (x 79-100, rows 70 + 21n to 91 + 21n).
std::vector<uint8_t> MenuScreen(int item) {
  std::vector<uint8_t> screen(64000, kMenuColor);
  for (int y = 71 + 21 * item; y <= 90 + 21 * item; ++y) {
    for (int x = 80; x <= 99; ++x) screen[y * 320 + x] = kMarkerColor;
  }
  return screen;
}

std::vector<uint8_t> MenuPcx() {
  std::vector<uint8_t> out = testing::SolidPcx(kMenuColor);
  // Rebuilt row by row from the screen, one pixel per byte where it differs.
  std::vector<uint8_t> pcx(out.begin(), out.begin() + 128);
  const std::vector<uint8_t> screen = MenuScreen(0);
  for (int i = 0; i < 64000; ++i) {
    pcx.push_back(0xC1);
    pcx.push_back(screen[i]);
  }
  pcx.insert(pcx.end(), out.end() - 769, out.end());
  return pcx;
}

class EntryTest : public testing::PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    testing::WriteBytes("title.dat", testing::SolidPcx(kTitleColor));
    testing::WriteBytes("menu.dat", MenuPcx());
  }

  // Runs the program under `script` until it ends; true when it ended through Close_System.
  static bool RunProgram(const std::string& script) {
    StartWithScript(script.c_str());
    bool closed = false;
    try {
      VorbMain();
    } catch (const platform::RunEnded& end) {
      closed = end.status == 0 && platform::GetMode() != platform::kModeGraphics;
    }
    return closed;
  }

  static std::vector<uint8_t> Shot(const std::string& name) {
    std::vector<uint8_t> bytes = testing::ReadBytes(name);
    EXPECT_EQ(bytes.size(), 64000u + 768u) << name;
    bytes.resize(64000);
    return bytes;
  }

  static std::vector<uint8_t> ShotRegion(const std::vector<uint8_t>& shot, int x, int y, int w,
                                         int h) {
    std::vector<uint8_t> out;
    for (int r = y; r < y + h; ++r) {
      for (int c = x; c < x + w; ++c) out.push_back(shot[r * 320 + c]);
    }
    return out;
  }
};

TEST_F(EntryTest, TitleShowAlternatesUntilAKeyAndAKeyOnTheTitleIsDropped) {
  EXPECT_TRUE(
      RunProgram("@4000 shot title1\n"
                 "@12000 shot menu1\n"
                 "@20000 shot title2\n"
                 "@21000 x\n"  // on the title picture: ends the show and is dropped
                 "@22000 shot menu2\n"
                 "@23000 Esc\n"
                 "@23500 shot ask\n"
                 "@24000 Enter\n"));
  EXPECT_EQ(Shot("title1"), std::vector<uint8_t>(64000, kTitleColor));
  EXPECT_EQ(Shot("menu1"), MenuScreen(0));
  EXPECT_EQ(Shot("title2"), std::vector<uint8_t>(64000, kTitleColor));
  EXPECT_EQ(Shot("menu2"), MenuScreen(0));
  // "Закончить игру?": 15 characters in a window from (94, 76), the text 4 pixels inside.
  const std::vector<uint8_t> ask = Shot("ask");
  EXPECT_EQ(ShotRegion(ask, 98, 80, 120, 8),
            testing::PrintedText(98, 80, 120, 8, 14, CP866("Закончить игру?")));
  // The score file made at the start-up is on the disk.
  EXPECT_EQ(testing::ReadBytes("top.dat").size(), 240u);
}

TEST_F(EntryTest, KeyPressedOnTheMenuPictureOfTheShowReachesTheMenu) {
  EXPECT_TRUE(
      RunProgram("@10000 Down\n"
                 "@11000 shot menu\n"
                 "@12000 Esc\n"
                 "@12500 Enter\n"));
  EXPECT_EQ(Shot("menu"), MenuScreen(1));
}

TEST_F(EntryTest, CursorKeysMoveTheMarkerWithinTheFourItems) {
  EXPECT_TRUE(
      RunProgram("@1000 x\n"
                 "@2000 Up\n"  // on the first item: nothing
                 "@2500 shot top\n"
                 "@3000 Down\n"
                 "@3200 Down\n"
                 "@3300 shot second\n"
                 "@3400 Down\n"
                 "@3600 Down\n"  // on the last item: nothing
                 "@4000 shot last\n"
                 "@4500 Enter\n"  // quit?
                 "@5000 Esc\n"    // no: the menu stays on the last item
                 "@5500 shot stays\n"
                 "@6000 Up\n"
                 "@6500 shot third\n"
                 "@7000 Esc\n"
                 "@7500 Enter\n"));
  EXPECT_EQ(Shot("top"), MenuScreen(0));
  EXPECT_EQ(Shot("second"), MenuScreen(2));
  EXPECT_EQ(Shot("last"), MenuScreen(3));
  EXPECT_EQ(Shot("stays"), MenuScreen(3));
  EXPECT_EQ(Shot("third"), MenuScreen(2));
}

TEST_F(EntryTest, HelpFromAnyItemReturnsToTheFirstItem) {
  // Without the help pictures the show asks about the first; Esc leaves it.
  EXPECT_TRUE(
      RunProgram("@1000 x\n"
                 "@2000 Down\n"
                 "@2500 F1\n"
                 "@3000 shot question\n"
                 "@3500 Esc\n"
                 "@4000 shot menu\n"
                 "@5000 Esc\n"
                 "@5500 Enter\n"));
  const std::vector<uint8_t> question = Shot("question");
  EXPECT_EQ(ShotRegion(question, 102, 80, 112, 8),
            testing::PrintedText(102, 80, 112, 8, 14, "help1.dat    !"));
  EXPECT_EQ(Shot("menu"), MenuScreen(0));
}

TEST_F(EntryTest, BestScoresReturnToTheMenuWithTheMarkerOnTheFirstItem) {
  testing::WriteBytes("best.dat", testing::SolidPcx(3));
  EXPECT_TRUE(
      RunProgram("@1000 x\n"
                 "@2000 Down\n"
                 "@2500 Enter\n"  // the best scores, shown until a key
                 "@3000 shot table\n"
                 "@3500 x\n"
                 "@4000 shot menu\n"
                 "@4500 Down\n"  // from the first item to the second
                 "@5000 shot second\n"
                 "@6000 Esc\n"
                 "@6500 Enter\n"));
  EXPECT_EQ(Shot("table")[0], 3);
  EXPECT_EQ(Shot("menu"), MenuScreen(0));
  EXPECT_EQ(Shot("second"), MenuScreen(1));
}

TEST_F(EntryTest, SecondGameOfARunKeepsTheTempoAndTheSoundSetting) {
  // The first game turns the sound off and has sped up to Tempo 15 (as after its tenth level);
  // the second game of the run plays silent frames of 15 ms.
  std::vector<testing::WaitInfo> second;
  bool sped_up = false;
  platform::Script script;
  platform::ScriptError error;
  ASSERT_TRUE(platform::ParseScript(
      "@1000 x\n@3000 Enter\n@6000 s\n@9500 Esc\n@10000 Enter\n"  // first game, abandoned
      "@12000 Enter\n@17000 Esc\n@17500 Enter\n"                  // second game
      "@19000 Esc\n@19500 Enter\n",
      &script, &error));
  testing::InstallPlayer(
      [&](platform::Machine&, const testing::WaitInfo& w) {
        if (!sped_up && w.from_us > 3'000'000 && testing::IsFramePause(w)) {
          Party.Tempo = 15;
          sped_up = true;
        }
        if (w.from_us > 12'000'000 && w.until_us < 17'000'000 && !w.stop_on_key) {
          second.push_back(w);
        }
      },
      {}, {}, std::move(script));
  bool closed = false;
  try {
    VorbMain();
  } catch (const platform::RunEnded& end) {
    closed = end.status == 0;
  }
  EXPECT_TRUE(closed);
  ASSERT_TRUE(sped_up);
  int frames = 0;
  for (const testing::WaitInfo& w : second) {
    EXPECT_EQ(w.tone_hz, 0u) << "a tone at " << w.from_us << " us with the sound off";
    EXPECT_NE(w.until_us - w.from_us, 18'000u) << "a pause of the start tempo";
    frames += w.until_us - w.from_us == 15'000u;
  }
  EXPECT_GT(frames, 100);
  EXPECT_EQ(Party.Tempo, 15);
  EXPECT_EQ(Party.SoundOn, 0);
}

TEST_F(EntryTest, NewGameIsPlayedAndTheMenuComesBack) {
  EXPECT_TRUE(
      RunProgram("@1000 x\n"
                 "@2000 Down\n"
                 "@2500 Up\n"
                 "@3000 Enter\n"  // new game: the built-in maze
                 "@9000 shot game\n"
                 "@9500 Esc\n"
                 "@10000 Enter\n"  // abandoned: no score table picture, back to the menu
                 "@12000 shot menu\n"
                 "@13000 Esc\n"
                 "@13500 Enter\n"));
  const std::vector<uint8_t> game = Shot("game");
  // The maze's top-left corner and the walls beside it.
  EXPECT_EQ(ShotRegion(game, 10, 12, 13, 11), testing::SpritePixels(12, 10, SPR_WALL_CORNER));
  EXPECT_EQ(ShotRegion(game, 23, 12, 13, 11), testing::SpritePixels(12, 23, SPR_WALL_HORZ));
  EXPECT_EQ(Shot("menu"), MenuScreen(0));
  EXPECT_EQ(Party.Tempo, 18);
  EXPECT_EQ(Party.SoundOn, 1);
  EXPECT_GT(Party.Score, 0u);
}

TEST_F(EntryTest, WithoutALevelFileEveryNewGameStartsOnTheWholeBuiltInMaze) {
  // The first game eats dots for five seconds and is abandoned; the second must not start on
  // what the first left: both count-downs show the same screen.
  EXPECT_TRUE(
      RunProgram("@1000 x\n"
                 "@3000 Enter\n"
                 "@4000 shot first\n"
                 "@9500 Esc\n"
                 "@10000 Enter\n"
                 "@12000 Enter\n"
                 "@13000 shot second\n"
                 "@17000 Esc\n"
                 "@17500 Enter\n"
                 "@19000 Esc\n"
                 "@19500 Enter\n"));
  EXPECT_GT(Party.Score, 0u);  // the first game did eat
  // The monsters bob in the den (x 127-191, y 78-109) from their own phase; the rest is alike.
  const auto outside_den = [](std::vector<uint8_t> shot) {
    for (int y = 78; y < 110; ++y) std::fill_n(shot.begin() + y * 320 + 127, 65, 0);
    return shot;
  };
  EXPECT_EQ(outside_den(Shot("second")), outside_den(Shot("first")));
}

TEST_F(EntryTest, NewGameSetupResetsOnlyTheGameCounters) {
  Party.MazeNo = 4;
  Party.LevelNo = 20;
  Party.ColorSetNo = 3;
  Party.Lives = 0;
  Party.Bombs = 7;
  Party.Score = 12345;
  Party.Tempo = 16;
  Party.SoundOn = 0;
  Party.DotsLeft = 9;
  BonusScore = 20000;
  NewGameSetup();
  EXPECT_EQ(Party.MazeNo, 1u);
  EXPECT_EQ(Party.LevelNo, 1u);
  EXPECT_EQ(Party.ColorSetNo, 1u);
  EXPECT_EQ(Party.Lives, 3);
  EXPECT_EQ(Party.Bombs, 0);
  EXPECT_EQ(Party.Score, 0u);
  EXPECT_EQ(BonusScore, 10000u);
  EXPECT_EQ(Party.Tempo, 16);
  EXPECT_EQ(Party.SoundOn, 0);
  EXPECT_EQ(Party.DotsLeft, 9);
}

}  // namespace
}  // namespace vorbalix
