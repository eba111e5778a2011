// vorbalix-code: its answers on good and bad input, and the codes the completion screen shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app/app_support.h"
#include "screen/text.h"
#include "screens/checkcode.h"

namespace vorbalix::testing {
namespace {

Exit RunCode(const std::string& args) {
  // Each test runs in a process of its own: a directory of its own keeps parallel runs apart.
  static const fs::path dir = FreshDir(
      std::string("code_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  return RunProgramIn(VORBALIX_CODE_TOOL, dir, args);
}

std::string Code(uint32_t score, int day, int month, int year) {
  return std::to_string(checkcode::Compute(
      score, static_cast<uint8_t>(day), static_cast<uint8_t>(month), static_cast<uint16_t>(year)));
}

TEST(CodeTool, PrintsTheCodeForBothDateForms) {
  struct Case {
    const char* date;
    int day, month, year;
  };
  const Case cases[] = {
      {"04/07/31", 4, 7, 2031},     {"2031-07-04", 4, 7, 2031}, {"31/12/99", 31, 12, 1999},
      {"01/01/80", 1, 1, 1980},     {"29/02/00", 29, 2, 2000},  {"15/06/79", 15, 6, 2079},
      {"2107-12-31", 31, 12, 2107},
  };
  for (const Case& c : cases) {
    const Exit exit = RunCode(std::string("4294967295 ") + c.date);
    EXPECT_EQ(exit.status, 0) << c.date << exit.err;
    EXPECT_EQ(exit.out, Code(4294967295u, c.day, c.month, c.year) + "\n") << c.date;
  }
}

TEST(CodeTool, BadInputIsNamedWithStatusTwo) {
  struct Case {
    const char* args;
    const char* named;  // what the message must quote
  };
  const Case cases[] = {
      {"", "give a score"},
      {"100", "give a score"},
      {"100 04/07/31 1 2", "give a score"},
      {"-5 04/07/31", "'-5' is not a score"},
      {"4294967296 04/07/31", "'4294967296' is not a score"},
      {"12a 04/07/31", "'12a' is not a score"},
      {"100 31/02/31", "'31/02/31' is not a date"},
      {"100 4/7/31", "'4/7/31' is not a date"},
      {"100 04-07-31", "'04-07-31' is not a date"},
      {"100 1979-12-31", "'1979-12-31' is not a date"},
      {"100 29/02/01", "'29/02/01' is not a date"},
      {"100 04/07/31 x1", "'x1' is not a code"},
  };
  for (const Case& c : cases) {
    const Exit exit = RunCode(c.args);
    EXPECT_EQ(exit.status, 2) << c.args;
    EXPECT_NE(exit.err.find(c.named), std::string::npos) << c.args << ": " << exit.err;
    EXPECT_EQ(exit.out, "") << c.args;
  }
}

TEST(CodeTool, HelpAndVersionGoToStandardOutputWithStatus0) {
  for (const char* flag : {"--help", "-h"}) {
    const Exit help = RunCode(flag);
    EXPECT_EQ(help.status, 0) << flag;
    EXPECT_NE(help.out.find("from 80 to 99 is 19YY"), std::string::npos) << flag;
    EXPECT_NE(help.out.find("vorbalix-code --help | --version"), std::string::npos) << flag;
  }
  const Exit version = RunCode("--version");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, std::string("vorbalix-code ") + VORBALIX_VERSION + "\n");
  EXPECT_EQ(version.err, "");
}

// A level file of one maze whose three dots lie to the left of the hero's start.
constexpr const char* kOneMaze = R"(title: Three dots
#######################
#=====================#
#=====================#
#=====================#
#=====================#
#=======    ==========#
#======= #===#========#
#======= #===#========#
#======= #####========#
#=======... ==========#
#=====================#
#=====================#
#=====================#
#=====================#
#=====================#
#=====================#
#######################
)";

// The digits printed in colour 11 at (x, y) of a raw screenshot, read glyph by glyph with the
// game's own font; stops at the first cell that is no digit.
std::string ReadDigits(const std::string& raw, int x, int y) {
  std::string digits;
  for (;; x += 8) {
    char found = 0;
    for (char d = '0'; d <= '9' && found == 0; ++d) {
      bool same = true;
      for (int r = 0; r < 8 && same; ++r) {
        for (int k = 0; k < 8 && same; ++k) {
          const bool ink = (Font8x8[d * 8 + r] >> (7 - k)) & 1;
          const auto pixel = static_cast<uint8_t>(raw[(y + r) * 320 + x + k]);
          same = pixel == (ink ? 11 : 0);
        }
      }
      if (same) found = d;
    }
    if (found == 0) return digits;
    digits += found;
  }
}

TEST(CodeTool, AcceptsTheCodeTheCompletionScreenShowedAndNoChangedDigit) {
  const fs::path dir = FreshDir("code_screen");
  const fs::path data = fs::path(VORBALIX_BINARY_DIR) / "data";
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().extension() == ".dat")
      fs::copy_file(entry.path(), dir / entry.path().filename());
  }
  WriteFile(dir / "three.txt", kOneMaze);
  const std::string pack =
      "cd '" + dir.string() + "' && '" VORBALIX_LEVELS_TOOL "' pack three.txt -o levels.dat";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  // The menu starts a game; the hero runs left over the three dots and clears the only maze.
  WriteFile(dir / "clear.txt", "@9000 Enter\n+3500 Left\n+4500 shot done.raw\n+200 Enter\n");
  const Exit game = RunExe(dir, "--headless --dir . --date 2031-07-04 --script clear.txt");
  ASSERT_EQ(game.status, 0) << game.err;
  const std::string raw = ReadFile(dir / "done.raw");
  ASSERT_EQ(raw.size(), 64000u + 768u);

  const std::string score = ReadDigits(raw, 126, 58);
  const std::string code = ReadDigits(raw, 126, 82);
  EXPECT_EQ(score, "15");  // three dots of 5 points
  ASSERT_FALSE(code.empty());

  const Exit good = RunCode(score + " 04/07/31 " + code);
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  EXPECT_EQ(RunCode(score + " 2031-07-04 " + code).status, 0);
  EXPECT_EQ(RunCode(score + " 04/07/31").out, code + "\n");
  for (size_t i = 0; i < code.size(); ++i) {
    for (char d = '0'; d <= '9'; ++d) {
      if (d == code[i] || (i == 0 && d == '0')) continue;
      std::string changed = code;
      changed[i] = d;
      const Exit bad = RunCode(score + " 04/07/31 " + changed);
      EXPECT_EQ(bad.status, 1) << changed;
      EXPECT_NE(bad.out.find("wrong"), std::string::npos) << changed;
    }
  }
  EXPECT_EQ(RunCode("16 04/07/31 " + code).status, 1);
  EXPECT_EQ(RunCode(score + " 05/07/31 " + code).status, 1);
}

}  // namespace
}  // namespace vorbalix::testing
