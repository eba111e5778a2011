// The completion screen: its texts and numbers, its wait, and the check code.
#include "screens/completion.h"

#include "draw/sprites.h"
#include "platform/cp866.h"
#include "records_fixture.h"
#include "screen/graph.h"
#include "screens/checkcode.h"

namespace vorbalix::testing {
namespace {

// Checks the completion screen by running Congratulations against a scripted keyboard and clock,
// then reading the frame buffer. The check code is tested apart from the screen: the date globals
// DAY, MON and YEAR are set by hand and Code returns the digits GeneratePassword writes. The
// screen tests call StartWithScript first, then RunToEnd, which gives false when the screen ended
// on a scripted key and true when it was still waiting for one. Pixels are compared after the run,
// in the buffer the screen left behind.
class Completion : public RecordsTest {
 protected:
  static std::string Code(uint32_t score) {
    char text[13];
    GeneratePassword(score, text);
    return text;
  }
};

TEST_F(Completion, CheckCodeFollowsScoreAndDate) {
  DAY = 5;
  MON = 3;
  YEAR = 2001;
  const std::string today = Code(0);
  EXPECT_EQ(today, std::to_string(checkcode::Compute(0, 5, 3, 2001)));
  EXPECT_EQ(today, std::to_string(2001u * checkcode::kYearMultiplier +
                                  3u * checkcode::kMonthMultiplier + 5u));
  EXPECT_EQ(Code(0), today);  // the same day and score, the same code
  DAY = 6;
  EXPECT_EQ(std::stoull(Code(0)), std::stoull(today) + 1);
  // DAY is still 6 here, so the code exceeds today's by 1000 for the score and 1 for the day.
  EXPECT_EQ(std::stoull(Code(1000)), std::stoull(today) + 1001);
}

TEST_F(Completion, CheckCodeWrapsAt32BitsAndFitsTheBuffer) {
  DAY = 31;
  MON = 12;
  YEAR = 2099;
  // This score is 16 below 2^32, so adding day 31 alone already wraps, to 15.
  const uint32_t score = 0xFFFFFFF0u;
  const uint32_t code =
      score + 2099u * checkcode::kYearMultiplier + 12u * checkcode::kMonthMultiplier + 31u;
  EXPECT_EQ(Code(score), std::to_string(code));
  EXPECT_LE(std::to_string(code).size(), 10u);
}

TEST_F(Completion, ScreenShowsScoreDateCodeAndTheInvitation) {
  // One key pressed once the prompt is shown ends the screen.
  StartWithScript("@3500 a\n", OnDate(5, 3, 2001));
  Party.Score = 98765;
  EXPECT_FALSE(RunToEnd(Congratulations));
  EXPECT_GE(machine().now_us(), 3'500'000u);

  EXPECT_TRUE(ShowsText(30, 10, 14, 11,
                        CP866("$П$о$з$д$р$а$в$л$я$ю!\n"
                              "Вы прошли всю игру - мир спасен,\n"
                              "дракон убит,  принцесса замужем,\n"
                              "а Вы потеряли кучу времени :-)")));
  EXPECT_TRUE(ShowsText(30, 58, 37, 34, CP866("Ваш счет:")));
  EXPECT_TRUE(ShowsText(126, 58, 11, 11, "98765"));
  EXPECT_TRUE(ShowsText(30, 70, 37, 34, CP866("Дата игры:")));
  EXPECT_TRUE(ShowsText(126, 70, 11, 11, "05/03/01"));
  EXPECT_TRUE(ShowsText(30, 82, 37, 34, CP866("Ваш пароль:")));
  EXPECT_TRUE(
      ShowsText(126, 82, 11, 11, std::to_string(checkcode::Compute(98765, 5, 3, 2001)).c_str()));
  EXPECT_TRUE(ShowsText(30, 94, 11, 11,
                        CP866("Прислав эти три числа по адресу\n"
                              "vb@vorbalix.test, Вы можете полу-\n"
                              "чить дополнительные уровни и ре-\n"
                              "дактор для создания любого коли-\n"
                              "чества новых уровней!")));
  EXPECT_TRUE(ShowsText(30, 180, 14, 14, CP866("Нажмите клавишу...")));
  // The invitation keeps clear of the treasures down the right-hand side (x 295 on).
  for (int y = 94; y < 150; ++y) EXPECT_EQ(vorbalix::VideoBase[y * 320 + 294], 0) << "y " << y;
  EXPECT_EQ(DAY, 5);
  EXPECT_EQ(MON, 3);
  EXPECT_EQ(YEAR, 2001);
}

TEST_F(Completion, KeysDuringTheFirstThreeSecondsDoNotEndIt) {
  StartWithScript("@1000 a\n@2900 Enter\n");
  EXPECT_TRUE(RunToEnd(Congratulations));  // both thrown away: it waits for a further key

  // The Enter comes 1 ms after the three seconds, so it ends the screen although the earlier key
  // was dropped.
  StartWithScript("@1000 a\n@3001 Enter\n");
  EXPECT_FALSE(RunToEnd(Congratulations));
  EXPECT_FALSE(machine().KeyWaiting());
}

TEST_F(Completion, ThePromptComesAfterThreeSeconds) {
  // The shots fall 10 ms either side of the three-second mark, and the Enter then ends the wait.
  StartWithScript("@2990 shot early.raw\n@3010 shot late.raw\n@4000 Enter\n");
  ASSERT_FALSE(RunToEnd(Congratulations));
  const Bytes early = ReadBytes("early.raw");
  const Bytes late = ReadBytes("late.raw");
  ASSERT_EQ(early.size(), 64000u + 768u);
  ASSERT_EQ(late.size(), 64000u + 768u);
  // The slice is 144 pixels for the prompt's 18 characters, on row 183, which crosses the text
  // printed at row 180.
  const auto prompt_row = [](const Bytes& screen) { return Slice(screen, 183 * 320 + 30, 144); };
  EXPECT_TRUE(std::all_of(prompt_row(early).begin(), prompt_row(early).end(),
                          [](uint8_t p) { return p == 0; }));
  // Equal pixels mean nothing was drawn after the prompt, and that leaving the screen does not
  // clear it.
  EXPECT_EQ(Slice(late, 0, 64000), Bytes(platform::FrameBuffer(), platform::FrameBuffer() + 64000));
}

TEST_F(Completion, FrameSpritesAndMonsters) {
  StartWithScript("@3500 Enter\n");
  ASSERT_FALSE(RunToEnd(Congratulations));
  uint8_t* screen = platform::FrameBuffer();
  // The pointer is to the live buffer, so the copy has to be taken before the sprites are drawn
  // again.
  const Bytes shown(screen, screen + platform::kScreenBytes);
  // Drawing the expected sprites again over the screen changes nothing.
  for (int i = 0; i < 17; ++i) {
    // Rows run from 3 to 179 in steps of 11, with sprites 22 to 38 at column 6 and 39 to 55 at
    // column 295.
    DrawSprite(static_cast<int16_t>(3 + 11 * i), 6, static_cast<uint8_t>(22 + i), FLIP_NONE);
    DrawSprite(static_cast<int16_t>(3 + 11 * i), 295, static_cast<uint8_t>(39 + i), FLIP_NONE);
  }
  for (int i = 0; i < 4; ++i) {
    DrawSprite(160, static_cast<int16_t>(134 + 13 * i), static_cast<uint8_t>(11 + i), FLIP_NONE);
  }
  // No text runs over the sprites.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(screen[y * 320 + x], shown[y * 320 + x]) << x << "," << y;
    }
  }
  EXPECT_EQ(screen[0], 255);              // the window's outer frame
  // The window ends at 313,193 and its shadow reaches 6 pixels further, to 319,199.
  EXPECT_EQ(screen[199 * 320 + 319], 0);  // its shadow reaches the corner
}

}  // namespace
}  // namespace vorbalix::testing
