// Tests of the slideshow: keys in both modes, page timing, missing and unreadable pictures with
// their questions, and Tempo kept.
#include "slideshow/slideshow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog/keyboard.h"
#include "headless_test.h"
#include "platform/cp866.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "screen_support.h"
#include "state/party.h"
#include "test_pictures.h"

namespace vorbalix {
namespace {

using testing::Pixel;

// A 320 x 200 picture of one colour, without a palette of its own.
std::vector<uint8_t> PlainPicture(uint8_t colour) {
  return testing::SolidPcxOf(colour);
}

const char* const kMain[] = {"title.dat", "menu.dat"};
const char* const kHelp[] = {"help1.dat", "help2.dat", "help3.dat"};

class Slideshow : public vorbalix::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ResetKeyQueue();
    std::memcpy(Table, kDefaultPalette, sizeof Table);
    Party.Tempo = 18;
  }

  static void WritePictures(const char* const* names, int count) {
    for (int k = 0; k < count; ++k) {
      testing::WriteFile(names[k], PlainPicture(static_cast<uint8_t>(100 + k)));
    }
  }

  // Runs the show; false when the run ended inside it.
  static bool Run(int16_t count, const char* const* names, int16_t seconds, uint8_t mode,
                  uint16_t* result, int16_t* current) {
    return !RunToEnd([&] { *result = SlidePCX(count, names, current, seconds, mode); });
  }

  testing::ScratchDir scratch_;
};

TEST_F(Slideshow, AnyKeyEndsTheTitleShow) {
  WritePictures(kMain, 2);
  StartWithScript("@1000 p");
  uint16_t result = 0;
  int16_t current = 0;
  ASSERT_TRUE(Run(2, kMain, 8, 0, &result, &current));
  EXPECT_EQ(result, 'p');
  EXPECT_EQ(current, 0);
  EXPECT_EQ(Pixel(0, 0), 100);
}

// Tick n of the clock comes at n x 65,536 / 1,193,182 s: tick 145 at 7,964 ms, tick 290 at
// 15,928 ms, tick 363 at 19,938 ms. A page armed at tick t for 144 (or 362) ticks turns at tick
// t + 145 (or t + 363). Keys just after a turn are thrown away with the next page's Clear_Buf,
// so the late keys come a few ticks after it.
TEST_F(Slideshow, PagesTurnAfter144And362Ticks) {
  struct Case {
    int16_t seconds;
    uint8_t mode;
    const char* script;
    int16_t want_index;
  };
  const Case cases[] = {
      {8, 0, "@7950 p", 0},  {8, 0, "@8150 p", 1},           {8, 0, "@15920 p", 1},
      {8, 0, "@16150 p", 0}, {20, 1, "@19925 x\n+0 Esc", 0}, {20, 1, "@20150 x\n+0 Esc", 1},
  };
  for (const Case& c : cases) {
    WritePictures(kMain, 2);
    StartWithScript(c.script);
    ResetKeyQueue();
    // The show counts real seconds whatever speed the game has reached.
    Party.Tempo = 12;
    uint16_t result = 0;
    int16_t current = 0;
    ASSERT_TRUE(Run(2, kMain, c.seconds, c.mode, &result, &current)) << c.script;
    EXPECT_EQ(current, c.want_index) << c.script;
    EXPECT_EQ(Party.Tempo, 12);
  }
}

TEST_F(Slideshow, KeysTypedBeforeAPictureAreThrownAway) {
  // A key waiting when the show starts does not end it; the key pressed later does.
  WritePictures(kMain, 2);
  StartWithScript("@1000 p");
  machine().PushKey({0x1E, 'a'});
  uint16_t result = 0;
  int16_t current = 0;
  ASSERT_TRUE(Run(2, kMain, 8, 0, &result, &current));
  EXPECT_EQ(result, 'p');
  // Two Enters at once turn one page: the second is gone when the next picture is up.
  WritePictures(kHelp, 3);
  StartWithScript("@500 Enter\n+0 Enter\n@1000 Esc");
  current = 0;
  ASSERT_TRUE(Run(3, kHelp, 20, 1, &result, &current));
  EXPECT_EQ(result, KEY_ESC);
  EXPECT_EQ(current, 1);
}

TEST_F(Slideshow, HelpPagesTurnWithEnterAndEndWithEsc) {
  WritePictures(kHelp, 3);
  StartWithScript("@500 Enter\n+500 Enter\n+500 Enter\n+500 Enter\n+500 Esc");
  uint16_t result = 0;
  int16_t current = 0;
  ASSERT_TRUE(Run(3, kHelp, 20, 1, &result, &current));
  EXPECT_EQ(result, KEY_ESC);
  EXPECT_EQ(current, 1);  // 0, 1, 2, back to 0, then 1
  EXPECT_EQ(Pixel(160, 100), 101);
}

TEST_F(Slideshow, OtherKeysStopTheClockOfTheHelpPages) {
  WritePictures(kHelp, 3);
  StartWithScript("@1000 a\n@200000 Esc");
  uint16_t result = 0;
  int16_t current = 0;
  ASSERT_TRUE(Run(3, kHelp, 20, 1, &result, &current));
  EXPECT_EQ(result, KEY_ESC);
  EXPECT_EQ(current, 0);
}

TEST_F(Slideshow, NoSecondsMeansNoAutomaticTurn) {
  WritePictures(kMain, 2);
  StartWithScript("@300000 q");
  uint16_t result = 0;
  int16_t current = 0;
  ASSERT_TRUE(Run(2, kMain, 0, 0, &result, &current));
  EXPECT_EQ(result, 'q');
  EXPECT_EQ(current, 0);
}

TEST_F(Slideshow, StartIndexOutOfTheListStartsAtTheFirstPicture) {
  WritePictures(kMain, 2);
  for (int16_t start : {2, 7, -1}) {
    StartWithScript("@100 z");
    ResetKeyQueue();
    uint16_t result = 0;
    int16_t current = start;
    ASSERT_TRUE(Run(2, kMain, 8, 0, &result, &current));
    EXPECT_EQ(current, 0) << start;
    EXPECT_EQ(Pixel(0, 0), 100);
  }
}

// The window Ask draws for `question`, on a black screen: what a screenshot of it must show.
std::vector<uint8_t> QuestionWindow(const char* question) {
  bar(0, 0, 319, 199, 0);
  int lines = 1, chars = 0, current = 0;
  for (const char* p = question; *p; ++p) {
    if (*p == '\n') {
      ++lines;
      current = 0;
    } else {
      chars = std::max(chars, ++current);
    }
  }
  chars = std::max(chars, 9);
  const int w = chars * 8 + 12, h = lines * 12 + 36;
  const int x1 = (320 - w) / 2, y1 = (200 - h) / 2;
  Window(x1, y1, x1 + w - 6, y1 + h - 6, 14, 0);
  Print(x1 + 4, y1 + 4, 14, 11, question);
  Print(124, y1 + lines * 12 + 4, 14, 2, CP866("$Enter$ Esc\n $Да$   Нет"));
  return std::vector<uint8_t>(VideoBase, VideoBase + 64000);
}

TEST_F(Slideshow, MissingPicturesAskWithTheirNames) {
  // Neither picture is there: the first question names title.dat; on yes its 8 seconds run and
  // the second question names menu.dat, with no letter of the longer name left behind.
  StartWithScript(
      "@100 shot first.raw\n"
      "@200 Enter\n"
      "@9000 shot second.raw\n"
      "@9100 Esc");
  Party.Tempo = 15;
  uint16_t result = 0;
  int16_t current = 0;
  ASSERT_TRUE(Run(2, kMain, 8, 0, &result, &current));
  EXPECT_EQ(result, KEY_ESC);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(Party.Tempo, 15);
  const std::vector<uint8_t> first = testing::ShotPixels("first.raw");
  const std::vector<uint8_t> second = testing::ShotPixels("second.raw");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(first, QuestionWindow(CP866("Нет файла\ntitle.dat    !\nПродолжить?")));
  EXPECT_EQ(second, QuestionWindow(CP866("Нет файла\nmenu.dat     !\nПродолжить?")));
}

TEST_F(Slideshow, UnreadablePictureAsksWithItsName) {
  testing::WriteFile("help1.dat", std::vector<uint8_t>(50, 0));
  WritePictures(kHelp + 1, 2);
  StartWithScript("@100 shot question.raw\n@200 Enter\n@300 Esc");
  uint16_t result = 0;
  int16_t current = 0;
  ASSERT_TRUE(Run(3, kHelp, 20, 1, &result, &current));
  EXPECT_EQ(result, KEY_ESC);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(testing::ShotPixels("question.raw"),
            QuestionWindow(CP866("Ошибка чтения из\nhelp1.dat     \nПродолжить?")));
}

TEST_F(Slideshow, LongNamesAreCutToTheField) {
  const char* const names[] = {"a-very-long-picture-name.dat", "averylongpicturefilename.dat"};
  StartWithScript("@100 shot missing.raw\n@200 Esc");
  uint16_t result = 0;
  int16_t current = 0;
  ASSERT_TRUE(Run(1, names, 8, 0, &result, &current));
  EXPECT_EQ(result, KEY_ESC);
  EXPECT_EQ(testing::ShotPixels("missing.raw"),
            QuestionWindow(CP866("Нет файла\na-very-long-p!\nПродолжить?")));

  std::vector<uint8_t> header_only(60, 0);
  testing::WriteFile(names[1], header_only);
  StartWithScript("@100 shot unreadable.raw\n@200 Esc");
  ASSERT_TRUE(Run(1, names + 1, 8, 0, &result, &current));
  EXPECT_EQ(testing::ShotPixels("unreadable.raw"),
            QuestionWindow(CP866("Ошибка чтения из\naverylongpictu\nПродолжить?")));
}

TEST_F(Slideshow, TempoComesBackWhenTheRunEndsInsideTheShow) {
  WritePictures(kMain, 2);
  platform::MachineOptions options;
  options.max_us = 30'000'000;
  StartWithScript("", options);
  Party.Tempo = 13;
  uint16_t result = 0;
  int16_t current = 0;
  EXPECT_FALSE(Run(2, kMain, 8, 0, &result, &current));
  EXPECT_EQ(Party.Tempo, 13);
  // 30 seconds at 8 seconds a picture: the fourth picture, the second of the list, was showing.
  EXPECT_EQ(current, 1);
}

}  // namespace
}  // namespace vorbalix
