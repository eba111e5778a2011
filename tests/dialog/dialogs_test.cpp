// Tests of the question window (measure, geometry, keys, restoring the screen) and the menu
// selector slide.
#include "dialog/dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialog/keyboard.h"
#include "headless_test.h"
#include "platform/cp866.h"
#include "screen/graph.h"
#include "screen/text.h"
#include "screen_support.h"

namespace vorbalix {
namespace {

using testing::FillPattern;
using testing::Pattern;
using testing::Pixel;

TEST(Dialogs, SeglenMeasuresTheLongestLineAndCountsLines) {
  struct Case {
    std::string text;
    int16_t length, lines;
  };
  const Case cases[] = {
      {"", 0, 1},
      {"a", 1, 1},
      {"abc\n", 3, 2},
      {"a\nbcd\nef", 3, 3},
      {"\n\n", 0, 3},
      {CP866("$Enter$ Esc\n $Да$   Нет").c_str(), 11, 2},
      {CP866("Закончить игру?").c_str(), 15, 1},
  };
  for (const Case& c : cases) {
    int16_t lines = -1;
    EXPECT_EQ(seglen(c.text.c_str(), &lines), c.length) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

class Ask : public vorbalix::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ResetKeyQueue();
  }

  // Asks `question` with the pattern on screen while `script` plays; the screen is shot to
  // "during.raw" at 100 ms. Returns the answer.
  static uint8_t AskWithScript(const char* question, const std::string& script) {
    std::filesystem::remove("during.raw");  // a shot never replaces a file: the last run's goes
    StartWithScript(("@100 shot during.raw\n" + script).c_str());
    ResetKeyQueue();
    FillPattern();
    uint8_t answer = 2;
    EXPECT_FALSE(RunToEnd([&] { answer = vorbalix::Ask(question); }));
    return answer;
  }

  // The screen a question leaves while it waits, drawn from the window's known geometry.
  static std::vector<uint8_t> Expected(int x1, int y1, int x2, int y2, const char* question,
                                       int lines) {
    FillPattern();
    Window(x1, y1, x2 - 6, y2 - 6, 14, 0);
    Print(x1 + 4, y1 + 4, 14, 11, question);
    Print(124, y1 + lines * 12 + 4, 14, 2, CP866("$Enter$ Esc\n $Да$   Нет"));
    return std::vector<uint8_t>(VideoBase, VideoBase + 64000);
  }

  testing::ScratchDir scratch_;
};

TEST_F(Ask, WorkedExampleGeometryAndExactRestore) {
  const auto question = CP866("Закончить игру?");
  EXPECT_EQ(AskWithScript(question, "@200 Enter"), 1);
  EXPECT_TRUE(testing::ScreenIsPattern());
  const std::vector<uint8_t> during = testing::ShotPixels("during.raw");
  ASSERT_FALSE(during.empty());
  // The window (94, 76)-(220, 118), its shadow to (226, 124).
  EXPECT_EQ(during, Expected(94, 76, 226, 124, question, 1));
  EXPECT_EQ(during[76 * 320 + 94], 14);
  EXPECT_EQ(during[118 * 320 + 220], 14);
  EXPECT_EQ(during[124 * 320 + 226], 0);
  EXPECT_EQ(during[76 * 320 + 226], Pattern(226, 76));
  EXPECT_EQ(during[124 * 320 + 94], Pattern(94, 124));
  EXPECT_EQ(during[75 * 320 + 94], Pattern(94, 75));
  EXPECT_EQ(during[76 * 320 + 93], Pattern(93, 76));
  EXPECT_TRUE(testing::CellShows(during.data(), 98, 80, question.c_str()[0], 14));
  EXPECT_TRUE(testing::CellShows(during.data(), 124, 92, 'E', 2));
  EXPECT_TRUE(testing::CellShows(during.data(), 132, 104, CP866("Д").c_str()[0], 2));
}

TEST_F(Ask, WindowSizeFollowsTheText) {
  struct Case {
    std::string question;
    int x1, y1, x2, y2, lines;
  };
  const Case cases[] = {
      {"?", 118, 76, 202, 124, 1},                // at least the legend's 9 characters
      {"$A$BCDEFGHIJ", 106, 76, 214, 124, 1},     // the "$" signs count
      {"one\ntwo\nthree", 118, 64, 202, 136, 3},  // three lines: H = 72
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AskWithScript(c.question.c_str(), "@200 Esc"), 0);
    EXPECT_TRUE(testing::ScreenIsPattern()) << c.question;
    EXPECT_EQ(testing::ShotPixels("during.raw"),
              Expected(c.x1, c.y1, c.x2, c.y2, c.question.c_str(), c.lines))
        << c.question;
  }
}

TEST_F(Ask, OnlyEnterAndEscAnswer) {
  // Keys typed before the question are thrown away; letters and arrows change nothing.
  StartWithScript(
      "@0 Enter\n@50 shot before.raw\n@100 a\n+100 Up\n+100 Space\n+100 shot during.raw\n+100 Esc");
  ResetKeyQueue();
  FillPattern();
  platform::Delay(10);  // the Enter at 0 ms is in the keyboard buffer now
  ASSERT_EQ(machine().key_count(), 1u);
  uint8_t answer = 2;
  EXPECT_FALSE(RunToEnd([&] { answer = vorbalix::Ask("Quit?"); }));
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(testing::ShotPixels("before.raw"), testing::ShotPixels("during.raw"));
  EXPECT_TRUE(testing::ScreenIsPattern());
}

TEST_F(Ask, QuestionsBeyondTheScreenDrawAndRestoreInsideIt) {
  const std::string wide(60, 'W');
  std::string tall = "x";
  for (int k = 0; k < 30; ++k) tall += "\nx";
  const std::string huge(5000, 'H');
  for (const std::string& q : {wide, tall, huge, wide + "\n" + tall}) {
    EXPECT_EQ(AskWithScript(q.c_str(), "@200 Enter"), 1);
    EXPECT_TRUE(testing::ScreenIsPattern()) << q.size();
    EXPECT_FALSE(testing::ShotPixels("during.raw").empty());
  }
  // 60 characters: a window 492 pixels wide from x = -86, the text from x = -82.
  AskWithScript(wide.c_str(), "@200 Enter");
  const std::vector<uint8_t> during = testing::ShotPixels("during.raw");
  EXPECT_TRUE(testing::CellShows(during.data(), 6, 80, 'W', 14));
}

TEST_F(Ask, KeysQueuedBeforeTheQuestionAreDiscarded) {
  StartWithScript("@100 Esc");
  ResetKeyQueue();
  Set_Key(1, KEY_ENTER);
  uint8_t answer = 2;
  EXPECT_FALSE(RunToEnd([&] { answer = vorbalix::Ask("Go?"); }));
  EXPECT_EQ(answer, 0);
}

// The message window: the question window's frame and text without the legend, closed by any
// key pressed while it shows.
TEST_F(Ask, MessageWindowShowsUntilAnyKeyAndRestoresTheScreen) {
  const auto message = CP866("Игра не записана!");
  StartWithScript("@0 Enter\n@100 shot during.raw\n@200 x\n@300 y\n");
  ResetKeyQueue();
  FillPattern();
  platform::Delay(10);  // the Enter at 0 ms waits in the keyboard buffer: it does not close it
  EXPECT_FALSE(RunToEnd([&] { Tell(message); }));
  EXPECT_TRUE(testing::ScreenIsPattern());
  EXPECT_EQ(Get_Key(), 'y') << "one key closes it, the next is left";
  // 17 characters: the window (86, 83)-(228, 111), its shadow to (234, 117).
  FillPattern();
  Window(86, 83, 228, 111, 14, 0);
  Print(90, 87, 14, 11, message);
  const std::vector<uint8_t> expected(VideoBase, VideoBase + 64000);
  EXPECT_EQ(testing::ShotPixels("during.raw"), expected);
}

class Selector : public vorbalix::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    FillPattern();
  }
};

TEST_F(Selector, SlidesDownThenUpAndLeavesTheLastRowBehind) {
  // The main menu's strip of item 0, one item down and back.
  MoveSelector(79, 70, 100, 91, 21);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t want = Pattern(x, y);
      if (x >= 79 && x <= 100 && y >= 70 && y <= 112) {
        want = y >= 91 ? Pattern(x, y - 21) : Pattern(x, 70);
      }
      ASSERT_EQ(Pixel(x, y), want) << "down " << x << "," << y;
    }
  }
  MoveSelector(79, 91, 100, 112, -21);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t want = Pattern(x, y);
      if (x >= 79 && x <= 100 && y >= 92 && y <= 112) want = Pattern(x, 91);
      ASSERT_EQ(Pixel(x, y), want) << "up " << x << "," << y;
    }
  }
}

TEST_F(Selector, ZeroStepChangesNothing) {
  MoveSelector(79, 70, 100, 91, 0);
  EXPECT_TRUE(testing::ScreenIsPattern());
}

TEST_F(Selector, StripsAtTheEdgesMoveOnlyOnTheScreen) {
  // Down past the bottom and up past the top: rows off the screen neither take nor give pixels.
  MoveSelector(300, 190, 330, 199, 30);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool moved = x >= 300 && y >= 190;
      ASSERT_EQ(Pixel(x, y), moved ? Pattern(x, 190) : Pattern(x, y)) << x << "," << y;
    }
  }
  FillPattern();
  MoveSelector(-10, 0, 5, 9, -15);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool moved = x <= 5 && y <= 9;
      ASSERT_EQ(Pixel(x, y), moved ? Pattern(x, 9) : Pattern(x, y)) << x << "," << y;
    }
  }
  FillPattern();
  MoveSelector(0, -500, 319, 1000, 32767);
  MoveSelector(0, -500, 319, 1000, -32768);
}

}  // namespace
}  // namespace vorbalix
