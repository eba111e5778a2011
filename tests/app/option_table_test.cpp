// The option table: its defaults are the options' own, every row reads its values on the command
// line and in the settings file alike, and the README and the manual say what it says.
#include "app/option_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/option_docs.h"
#include "app/options.h"
#include "app/settings.h"
#include "app_support.h"

namespace vorbalix::app {
namespace {

namespace fs = std::filesystem;

// The first line where `made` and `checked_in` part, for a short failure message.
std::string FirstDifference(const std::string& made, const std::string& checked_in) {
  size_t at = 0;
  while (at < made.size() && at < checked_in.size() && made[at] == checked_in[at]) ++at;
  const size_t line = made.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t start = line == std::string::npos ? 0 : line + 1;
  const auto line_at = [start](const std::string& text) {
    return text.substr(start, text.find('\n', start) - start);
  };
  return "\n  made from the table: " + line_at(made) +
         "\n  checked in:          " + line_at(checked_in);
}

constexpr const char* kRegenerate =
    "run build/release/tools/vorbalix-optiondocs README.md docs/man/vorbalix.6";

TEST(OptionTable, ItsDefaultsAreTheDefaultsOfUnparsedOptions) {
  Options from_table;
  // Moved away from every default first, so that each default has to be taken.
  from_table.fullscreen = true;
  from_table.scale = 3;
  from_table.window_width = from_table.window_height = 9;
  from_table.aspect = Aspect::k1x1;
  from_table.filter = Filter::kNearest;
  from_table.volume = 1;
  from_table.speaker = Speaker::kRaw;
  from_table.pause_when_away = from_table.gamepad = false;
  for (const OptionRow& row : OptionTable()) {
    if (row.default_value.empty()) continue;
    EXPECT_EQ(row.apply(row, row.default_value, &from_table), "") << row.name;
  }
  const Options plain;
  EXPECT_EQ(from_table.fullscreen, plain.fullscreen);
  EXPECT_EQ(from_table.scale, plain.scale);
  EXPECT_EQ(from_table.window_width, plain.window_width);
  EXPECT_EQ(from_table.window_height, plain.window_height);
  EXPECT_EQ(from_table.aspect, plain.aspect);
  EXPECT_EQ(from_table.filter, plain.filter);
  EXPECT_EQ(from_table.volume, plain.volume);
  EXPECT_EQ(from_table.speaker, plain.speaker);
  EXPECT_EQ(from_table.pause_when_away, plain.pause_when_away);
  EXPECT_EQ(from_table.gamepad, plain.gamepad);
}

// A row given on both sides takes the same words there: what the file accepts the command line
// accepts, and what one refuses the other refuses.
TEST(OptionTable, CommandLineAndSettingsFileReadAValueAlike) {
  const struct {
    const char* name;
    const char* value;
    bool good;
  } cases[] = {
      {"scale", "16", true},      {"scale", "auto", true},  {"scale", "17", false},
      {"scale", "2x", false},     {"volume", "0", true},    {"volume", "-0", false},
      {"aspect", "1:1", true},    {"aspect", "1:2", false}, {"filter", "nearest", true},
      {"filter", "Sharp", false}, {"speaker", "raw", true}, {"speaker", "", false},
  };
  for (const auto& c : cases) {
    const std::string option = std::string("--") + c.name + "=" + c.value;
    const char* args[] = {"vorbalix", option.c_str()};
    Options parsed;
    EXPECT_EQ(ParseOptions(2, args, &parsed).what == Parsed::kRun, c.good) << option;
    Options read;
    std::vector<std::string> problems;
    ApplySettingsText(std::string(c.name) + " = " + c.value + "\n", "f", &read, &problems);
    EXPECT_EQ(problems.empty(), c.good) << c.name << " = " << c.value;
    if (!c.good) continue;
    EXPECT_EQ(parsed.scale, read.scale) << option;
    EXPECT_EQ(parsed.volume, read.volume) << option;
    EXPECT_EQ(parsed.aspect, read.aspect) << option;
    EXPECT_EQ(parsed.filter, read.filter) << option;
    EXPECT_EQ(parsed.speaker, read.speaker) << option;
  }
}

// A flag alone says yes; CLI11 also takes --fullscreen=no, which overrides the file's yes.
TEST(OptionTable, AFlagGivenWithAValueTakesThatValue) {
  const struct {
    const char* arg;
    bool fullscreen;
  } cases[] = {{"--fullscreen", true}, {"--fullscreen=no", false}, {"--fullscreen=yes", true}};
  for (const auto& c : cases) {
    const char* args[] = {"vorbalix", c.arg};
    Options options;
    ASSERT_EQ(ParseOptions(2, args, &options).what, Parsed::kRun) << c.arg;
    std::vector<std::string> problems;
    ApplySettingsText(c.fullscreen ? "fullscreen = no\n" : "fullscreen = yes\n", "f", &options,
                      &problems);
    EXPECT_EQ(options.fullscreen, c.fullscreen) << c.arg;
  }
}

TEST(OptionTable, ScaleAutoOnTheCommandLineOverridesTheFilesSize) {
  const char* args[] = {"vorbalix", "--scale", "auto"};
  Options options;
  ASSERT_EQ(ParseOptions(3, args, &options).what, Parsed::kRun);
  std::vector<std::string> problems;
  ApplySettingsText("scale = 4\nwindow = 800x600\n", "f", &options, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(options.scale, 0);
  EXPECT_EQ(options.window_width, 0);
}

// The README's tables and the manual's options are made from the table; after a change of the
// table, `build/release/tools/vorbalix-optiondocs README.md docs/man/vorbalix.6` makes them anew.
TEST(OptionDocs, CheckedInReadmeAndManualAreWhatTheTableMakes) {
  const fs::path source(VORBALIX_SOURCE_DIR);
  const std::string readme = testing::ReadFile(source / "README.md");
  const std::string manual = testing::ReadFile(source / "docs" / "man" / "vorbalix.6");
  std::string made, why;
  ASSERT_TRUE(RegenerateReadme(readme, &made, &why)) << why;
  EXPECT_TRUE(made == readme) << "README.md differs from the option table: " << kRegenerate
                              << FirstDifference(made, readme);
  ASSERT_TRUE(RegenerateManual(manual, &made, &why)) << why;
  EXPECT_TRUE(made == manual) << "docs/man/vorbalix.6 differs from the option table: "
                              << kRegenerate << FirstDifference(made, manual);
  // Every row is there.
  for (const OptionRow& row : OptionTable()) {
    const std::string roff_name = [&row] {
      std::string name = "\\-\\-";
      for (const char c : row.name) name += c == '-' ? std::string("\\-") : std::string(1, c);
      return name;
    }();
    if (OnCommandLine(row)) {
      EXPECT_NE(manual.find(roff_name), std::string::npos) << row.name;
      EXPECT_NE(readme.find("| `--" + std::string(row.name)), std::string::npos) << row.name;
    }
    if (InSettingsFile(row)) {
      EXPECT_NE(readme.find("| `" + std::string(row.name) + "` |"), std::string::npos) << row.name;
    }
  }
}

TEST(OptionDocs, AFileWithoutItsGeneratedPartIsRefused) {
  std::string made, why;
  EXPECT_FALSE(RegenerateReadme("# Vorbalix\n\nno tables here\n", &made, &why));
  EXPECT_NE(why.find("begin options"), std::string::npos) << why;
  EXPECT_FALSE(RegenerateManual(".TH VORBALIX 6\n.\\\" begin options: x\n.TP\n", &made, &why));
  EXPECT_NE(why.find("end options"), std::string::npos) << why;
}

}  // namespace
}  // namespace vorbalix::app
