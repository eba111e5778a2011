// The command line: every option parsed, bad values refused, help and version, script files,
// and where seed, date, tick and the end of a run come from.
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vorbalix::app {
namespace {

// Checks how a command line becomes an Options value, and how that value, a script and the clock
// become machine settings. Parse puts a program name in front, because ParseOptions takes argc and
// argv with the name at index 0; the outcome comes back as a ParseResult, while the values land in
// the caller's Options. The precedence test sets Options fields directly and passes a fixed Now to
// MachineOptionsFor, so its numbers do not depend on the day it runs. The last test reads the real
// clock and therefore allows a small delay.
ParseResult Parse(std::vector<const char*> args, Options* options) {
  args.insert(args.begin(), "vorbalix");
  return ParseOptions(static_cast<int>(args.size()), args.data(), options);
}

// The scale, aspect, filter, volume and speaker values differ from their defaults, so an option
// that was accepted but not stored would show. The seed and the tick are the largest values that
// fit 32 and 16 bits, and the directory has a space to show that one argument stays whole.
TEST(Options, EveryOptionIsParsed) {
  Options o;
  const ParseResult result =
      Parse({"--dir",        "game dir",   "--fullscreen", "--scale",    "5",        "--aspect",
             "1:1",          "--filter",   "nearest",      "--volume",   "0",        "--speaker",
             "raw",          "--headless", "--script",     "s.txt",      "--record", "r.txt",
             "--seed",       "4294967295", "--date",       "2001-03-05", "--tick",   "65535",
             "--screenshot", "a.png",      "--sound-log",  "s.log",      "--wav",    "a.wav",
             "--max-ms",     "1500"},
            &o);
  // Stops here on a refused line, since the fields below would then mean nothing; the text tells
  // which option was at fault.
  ASSERT_EQ(result.what, Parsed::kRun) << result.text;
  EXPECT_EQ(o.dir, "game dir");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.scale, 5);
  EXPECT_EQ(o.aspect, Aspect::k1x1);
  EXPECT_EQ(o.filter, Filter::kNearest);
  EXPECT_EQ(o.volume, 0);
  EXPECT_EQ(o.speaker, Speaker::kRaw);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.record, "r.txt");
  EXPECT_EQ(o.seed, 4294967295u);
  // Must be an ASSERT: reading the date through an empty optional is undefined behaviour.
  ASSERT_TRUE(o.date.has_value());
  EXPECT_EQ(o.date->day, 5);
  EXPECT_EQ(o.date->month, 3);
  EXPECT_EQ(o.date->year, 2001);
  EXPECT_EQ(o.tick, 65535);
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_EQ(o.sound_log, "s.log");
  EXPECT_EQ(o.wav, "a.wav");
  EXPECT_EQ(o.max_ms, 1500u);
}

TEST(Options, DefaultsWithoutOptions) {
  Options o;
  o.headless = true;  // ParseOptions starts from the defaults
  ASSERT_EQ(Parse({}, &o).what, Parsed::kRun);
  EXPECT_FALSE(o.dir.has_value());
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.scale, 0);
  EXPECT_EQ(o.aspect, Aspect::k4x3);
  EXPECT_EQ(o.filter, Filter::kSharp);
  EXPECT_EQ(o.volume, 100);
  EXPECT_EQ(o.speaker, Speaker::kFiltered);
  // These must stay unset, so that MachineOptionsFor can tell an absent option from a given one
  // and fall back to the script, the clock or its own time limit.
  EXPECT_FALSE(o.seed || o.date || o.tick || o.max_ms);
  // The other spelling, name and value joined by an equals sign in a single argument.
  ASSERT_EQ(Parse({"--seed=7", "--volume=55"}, &o).what, Parsed::kRun);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.volume, 55);
}

// Several cases sit just past an edge: 4294967296 is one more than 32 bits hold, 65536 one more
// than 16 bits, and 2001 was not a leap year, so 29 February is refused. In 010x the trailing
// letter spoils the whole number.
TEST(Options, BadOptionsAreRefusedWithAMessage) {
  const struct {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"extra"}, "extra"},
      {{"--dir"}, "--dir"},
      {{"--scale", "0"}, "'0' is not a whole number from 1 to 16"},
      {{"--scale", "x"}, "'x'"},
      {{"--volume", "101"}, "'101' is not a whole number from 0 to 100"},
      {{"--volume", "-1"}, "'-1'"},
      {{"--aspect", "16:9"}, "'16:9' is not 4:3 or 1:1"},
      {{"--filter", "linear"}, "'linear' is not sharp or nearest"},
      {{"--speaker", "loud"}, "'loud' is not filtered or raw"},
      {{"--seed", "-1"}, "'-1'"},
      {{"--seed", "4294967296"}, "'4294967296'"},
      {{"--seed", "010x"}, "'010x'"},
      {{"--date", "2001-02-29"}, "'2001-02-29' is not a date"},
      {{"--date", "today"}, "'today'"},
      {{"--tick", "65536"}, "'65536'"},
      {{"--max-ms", "0"}, "'0'"},
      {{"--max-ms", "1000000000001"}, "'1000000000001'"},
  };
  for (const auto& c : cases) {
    Options o;
    const ParseResult result = Parse(c.args, &o);
    EXPECT_EQ(result.what, Parsed::kError) << c.args[0];
    EXPECT_NE(result.text.find(c.message), std::string::npos) << result.text;
    // A refusal also points the user to the help.
    EXPECT_NE(result.text.find("--help"), std::string::npos) << result.text;
  }
}

// The option list is written out by hand, so a new option needs its own entry here to be covered.
TEST(Options, HelpListsEveryOptionAndVersionNamesTheProgram) {
  Options o;
  for (const char* flag : {"--help", "-h"}) {
    const ParseResult help = Parse({flag}, &o);
    ASSERT_EQ(help.what, Parsed::kExit);
    for (const char* option :
         {"--dir DIR", "--fullscreen", "--scale N", "--aspect 4:3|1:1", "--filter sharp|nearest",
          "--volume 0..100", "--speaker filtered|raw", "--headless", "--script FILE",
          "--record FILE", "--seed N", "--date YYYY-MM-DD", "--tick N", "--screenshot FILE",
          "--sound-log FILE", "--wav FILE", "--max-ms N", "--version", "key SSCC"}) {
      EXPECT_NE(help.text.find(option), std::string::npos) << option;
    }
  }
  const ParseResult version = Parse({"--version"}, &o);
  EXPECT_EQ(version.what, Parsed::kExit);
  // Searching backwards from position 0 can match at the very start alone, which makes this a test
  // for a prefix.
  EXPECT_EQ(version.text.rfind("vorbalix ", 0), 0u) << version.text;
}

TEST(Options, HelpParagraphsAreFilledToTheirLastLine) {
  constexpr size_t kWidth = 78;
  Options o;
  const std::string text = Parse({"--help"}, &o).text;
  // The paragraphs after the option list: no line ends where the next word would still fit with
  // room to spare (a few columns are left to the filling's taste).
  constexpr size_t kSpare = 10;
  // Adding 1 steps over the newline, so reading starts at the K of Keys.
  std::istringstream lines(text.substr(text.find("\nKeys:") + 1));
  std::string line, next;
  std::getline(lines, line);
  while (std::getline(lines, next)) {
    EXPECT_LE(line.size(), kWidth) << line;
    // Finds the length of the next line's first word; with no space this is npos, which the min
    // below turns into the whole line's length.
    const size_t word = next.find(' ');
    if (!line.empty() && !next.empty()) {
      // A 59-column line before an 8-letter word gives 59 + 1 + 8 + 10 = 78 and fails; a 60-column
      // line gives 79 and passes. Blank lines are left out because a paragraph's last line may be
      // short.
      EXPECT_GT(line.size() + 1 + std::min(word, next.size()) + kSpare, kWidth)
          << "a line cut short:\n"
          << line << "\n"
          << next;
    }
    line = next;
  }
}

// Each program of the family names itself in its messages, whichever part of it speaks.
TEST(Options, MessagesNameTheProgramThatGivesThem) {
  // LoadScript is given no name, so it relies on the one the preceding ParseOptions call left
  // behind. The second pass shows that a later parse replaces it, and leaves the usual name in
  // place for other tests in this process.
  for (const char* name : {"vorbalix-edit", "vorbalix"}) {
    Program program;
    program.name = name;
    const char* args[] = {name, "--headless"};
    Options o;
    ASSERT_EQ(ParseOptions(2, args, &o, program).what, Parsed::kRun);
    platform::Script script;
    std::string message;
    EXPECT_FALSE(LoadScript("/nonexistent/keys.txt", &script, &message));
    EXPECT_EQ(message.rfind(std::string(name) + ": cannot read the script", 0), 0u) << message;
  }
}

// Relative names are joined to the directory as they stand, without resolving the two dots, and an
// absolute name is left alone. An empty name must stay empty, or an output nobody asked for would
// appear to be requested.
TEST(Options, RelativeFileNamesAreAnchoredAtTheStartingDirectory) {
  Options o;
  ASSERT_EQ(Parse({"--script", "s.txt", "--record", "/abs/r.txt", "--screenshot", "../up.png",
                   "--wav", "d/a.wav", "--where"},
                  &o)
                .what,
            Parsed::kRun);
  EXPECT_TRUE(o.where);
  AnchorPaths("/start/here", &o);
  EXPECT_EQ(o.script, "/start/here/s.txt");
  EXPECT_EQ(o.record, "/abs/r.txt");
  EXPECT_EQ(o.screenshot, "/start/here/../up.png");
  EXPECT_EQ(o.wav, "/start/here/d/a.wav");
  EXPECT_EQ(o.sound_log, "") << "an option not given stays unset";
}

TEST(Options, ScriptFilesAreReadAndTheirErrorsNameTheLine) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "options_test";
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "good.txt").string(), bad = (dir / "bad.txt").string();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before LoadScript opens it.
  std::ofstream(good) << "seed 3\n@100 Enter\n";
  std::ofstream(bad) << "seed 3\n\n@100 Entr\n";
  platform::Script script;
  std::string message;
  ASSERT_TRUE(LoadScript(good, &script, &message)) << message;
  EXPECT_EQ(script.seed, 3u);
  EXPECT_EQ(script.events.size(), 1u);
  EXPECT_FALSE(LoadScript(bad, &script, &message));
  EXPECT_EQ(message, bad + ":3: unknown key or word 'Entr'\n");
  // On Linux a directory can be opened for reading and fail at the read itself, so it tests a
  // different step from a missing file.
  for (const std::string& unreadable : {(dir / "missing.txt").string(), dir.string()}) {
    EXPECT_FALSE(LoadScript(unreadable, &script, &message)) << unreadable;
    EXPECT_NE(message.find("cannot read the script"), std::string::npos) << message;
  }
}

TEST(Options, SeedDateAndTickComeFromTheOptionThenTheScriptThenTheClock) {
  Now now;
  now.calendar_seconds = 1'700'000'000;
  now.date = {22, 12, 2025};
  now.tick_of_day = 4321;
  platform::Script with_headers;
  with_headers.seed = 11;
  with_headers.date = platform::Date{1, 2, 1999};
  with_headers.tick = 22;
  platform::ScriptEvent last;
  last.at_us = 8'000'000;
  with_headers.events = {last};

  Options window;
  platform::MachineOptions m = MachineOptionsFor(window, {}, now);
  EXPECT_EQ(m.seed, 1'700'000'000u);
  EXPECT_EQ(m.date.year, 2025);
  EXPECT_EQ(m.tick, 4321);
  EXPECT_EQ(m.max_us, 0u);
  EXPECT_FALSE(m.record);

  Options headless;
  headless.headless = true;
  // A headless run starts at tick 0 instead of the clock's 4321, and gets a limit of 600 seconds
  // where the window had 0.
  m = MachineOptionsFor(headless, {}, now);
  EXPECT_EQ(m.tick, 0);
  EXPECT_EQ(m.max_us, 600'000'000u);
  m = MachineOptionsFor(headless, with_headers, now);
  EXPECT_EQ(m.seed, 11u);
  EXPECT_EQ(m.date.year, 1999);
  EXPECT_EQ(m.tick, 22);
  // The default limit counts from the script's last event: 8,000,000 + 600,000,000 microseconds.
  EXPECT_EQ(m.max_us, 608'000'000u);

  headless.seed = 5;
  headless.date = platform::Date{3, 4, 2005};
  headless.tick = 65000;
  headless.max_ms = 1234;
  headless.record = "r.txt";
  m = MachineOptionsFor(headless, with_headers, now);
  EXPECT_EQ(m.seed, 5u);
  EXPECT_EQ(m.date.year, 2005);
  EXPECT_EQ(m.tick, 65000);
  // A given limit replaces the default and is not added to the script's length: 1234 ms are
  // 1,234,000 microseconds.
  EXPECT_EQ(m.max_us, 1'234'000u);
  EXPECT_TRUE(m.record);
}

TEST(Options, SpeakerChangesAreKeptOnlyForASoundOutput) {
  Options options;
  EXPECT_FALSE(MachineOptionsFor(options, {}, Now{}).log_sound);
  options.record = "r.txt";
  options.screenshot = "s.png";
  EXPECT_FALSE(MachineOptionsFor(options, {}, Now{}).log_sound);
  options.wav = "s.wav";
  EXPECT_TRUE(MachineOptionsFor(options, {}, Now{}).log_sound);
  // Cleared so that the sound log alone has to switch the logging on.
  options.wav.clear();
  options.sound_log = "s.log";
  EXPECT_TRUE(MachineOptionsFor(options, {}, Now{}).log_sound);
}

TEST(Options, ClockGivesTodayAndTheTicksSinceLocalMidnight) {
  // Taken before CurrentTime, so it is a lower bound for the seconds checked at the end.
  const std::time_t before = std::time(nullptr);
  const Now now = CurrentTime();
  std::tm local{};
  localtime_r(&before, &local);
  EXPECT_EQ(now.date.day, local.tm_mday);
  // The C library counts months from 0 and years from 1900.
  EXPECT_EQ(now.date.month, local.tm_mon + 1);
  EXPECT_EQ(now.date.year, local.tm_year + 1900);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60 + local.tm_sec;
  // A day has about 1.57 million ticks, so the count wraps at 16 bits: one hour is 65543 ticks and
  // gives 7. The step through 32 bits is needed because converting a double that is out of range
  // straight to 16 bits is undefined.
  const auto expected = static_cast<uint16_t>(static_cast<uint32_t>(seconds * 18.2065));
  // The subtraction also wraps, so 3 against 65530 is a difference of 9. The 40 ticks allow about
  // two seconds between the two clock readings.
  EXPECT_LE(static_cast<uint16_t>(now.tick_of_day - expected), 40) << now.tick_of_day;
  EXPECT_GE(now.calendar_seconds, static_cast<uint32_t>(before));
}

}  // namespace
}  // namespace vorbalix::app
