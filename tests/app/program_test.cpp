// The program: exit status 2 for bad options and script lines (through the built executable),
// and a run's end: files closed, outputs written, failures and Ctrl+C through the normal path.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run.h"
#include "app_support.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/script.h"

namespace vorbalix::app {
namespace {

namespace fs = std::filesystem;

using testing::Exit;
using testing::RunExe;

// Tests the program from outside and from inside. RunExe starts the built executable in a
// directory of the test's own and returns its exit status, output and error text; the test then
// looks at which files appeared there. Other tests compare the manual pages, README and
// CONTRIBUTING with the source tree, or run the build scripts through bash. The RunGameTest cases
// call RunGame in this process, where the machine, the stop request and the signal handlers are
// shared, so its fixture sets up and resets them around each test. Each caller of TempDir needs a
// name of its own, or two tests would share a directory.
fs::path TempDir(const std::string& name) {
  return testing::FreshDir("program_" + name);
}

std::string Read(const fs::path& file) {
  return testing::ReadFile(file);
}

TEST(Program, BadOptionsExitWithStatus2) {
  const fs::path dir = TempDir("options");
  for (const char* args : {"--bogus", "--volume 200", "--date 2001-13-01", "--headless stray"}) {
    const Exit exit = RunExe(dir, args);
    EXPECT_EQ(exit.status, 2) << args;
    EXPECT_NE(exit.err.find("vorbalix: "), std::string::npos) << args << ": " << exit.err;
    // Errors belong on the error stream, so a caller that reads the output gets nothing.
    EXPECT_TRUE(exit.out.empty()) << args;
  }
  EXPECT_FALSE(fs::exists(dir / ".local")) << "a bad command line touches no game directory";
}

TEST(Program, BadScriptLineExitsWithStatus2AndNamesTheLine) {
  const fs::path dir = TempDir("script");
  // Each line is well formed by itself; the third is wrong because 50 ms comes after 100 ms.
  std::ofstream(dir / "bad.txt") << "seed 1\n@100 Enter\n@50 Esc\n";
  Exit exit = RunExe(dir, "--headless --dir game --script bad.txt");
  EXPECT_EQ(exit.status, 2);
  EXPECT_NE(exit.err.find("bad.txt:3: time goes backwards"), std::string::npos) << exit.err;
  EXPECT_FALSE(fs::exists(dir / "game")) << "a bad script touches no game directory";
  exit = RunExe(dir, "--headless --dir game --script missing.txt");
  EXPECT_EQ(exit.status, 2);
  // The message gives the name as it was typed, not as a full path.
  EXPECT_NE(exit.err.find("cannot read the script missing.txt"), std::string::npos) << exit.err;
}

TEST(Program, ScriptThatCannotBeReadExitsWithStatus2) {
  const fs::path dir = TempDir("unreadable");
  fs::create_directories(dir / "adir");
  // /proc/self/mem fails every read; /dev/zero never ends.
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {(dir / "adir").string(), "cannot read the script "},
      {"/proc/self/mem", "cannot read the script /proc/self/mem"},
      {"/dev/zero", "the script /dev/zero is longer than 64 MiB"},
  };
  for (const auto& c : cases) {
    // The special files do not exist on every system, and their cases are passed over there.
    if (!fs::exists(c.path)) continue;
    const Exit exit = RunExe(dir, "--headless --dir game --script " + c.path);
    // For the endless file this also shows that reading stops at the size limit, as the program
    // would otherwise not come back.
    EXPECT_EQ(exit.status, 2) << c.path << ": " << exit.err;
    EXPECT_NE(exit.err.find(c.message), std::string::npos) << exit.err;
  }
}

TEST(Program, FarFutureScriptsEndOrAreRefusedWithTheirLine) {
  const fs::path dir = TempDir("far");
  // Past 179 days the old tick count wrapped and a run waiting at the title never ended.
  testing::WriteFile(dir / "far.txt", "@16000000000 Enter\n+1 end\n");
  // The key is due after 16,000,000,000 ms, about 185 days of virtual time, which the headless run
  // has to pass without really waiting.
  Exit exit = RunExe(dir, "--headless --dir game --script far.txt", 60);
  EXPECT_EQ(exit.status, 0) << exit.err;
  std::string sums;
  for (int i = 0; i < 3; ++i) sums += "+999999999999 Enter\n";
  testing::WriteFile(dir / "sums.txt", sums);
  exit = RunExe(dir, "--headless --dir game --script sums.txt");
  EXPECT_EQ(exit.status, 2);
  EXPECT_NE(exit.err.find("sums.txt:2: "), std::string::npos) << exit.err;
}

TEST(Program, HelpAndVersionExitWith0) {
  const fs::path dir = TempDir("help");
  Exit exit = RunExe(dir, "--help");
  EXPECT_EQ(exit.status, 0);
  for (const char* text :
       {"--max-ms N", "--where", "Space lets off a bomb", "F2 saves", "A is Enter", "Back is F1"}) {
    // Help that was asked for goes to the normal output, unlike the text of a refusal.
    EXPECT_NE(exit.out.find(text), std::string::npos) << text << "\n" << exit.out;
  }
  exit = RunExe(dir, "--version");
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.out.rfind("vorbalix ", 0), 0u) << exit.out;
}

// A reader of any manual page finds every other program of the project from it.
TEST(Program, EveryManualPageNamesTheOtherProgramsUnderSeeAlso) {
  const char* const programs[] = {"vorbalix", "vorbalix-edit", "vorbalix-levels", "vorbalix-code"};
  for (const std::string page : programs) {
    const std::string text = Read(fs::path(VORBALIX_SOURCE_DIR) / "docs" / "man" / (page + ".6"));
    // The newlines on both sides make this match a whole heading line, not the same words inside a
    // sentence.
    const size_t see_also = text.find("\n.SH SEE ALSO\n");
    ASSERT_NE(see_also, std::string::npos) << page;
    // Starting one character further keeps the search from finding this heading again. When it is
    // the last section, find gives npos, and substr cuts the huge length down to the end of the
    // text.
    const std::string section = text.substr(see_also, text.find("\n.SH ", see_also + 1) - see_also);
    for (const std::string other : programs) {
      if (other == page) continue;
      std::string roff;  // a hyphen in a page name is written \-
      for (const char c : other) roff += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(section.find(".BR " + roff + " (6)"), std::string::npos)
          << page << " does not name " << other << section;
    }
  }
}

// The README names every desktop entry the installation puts into the menu.
TEST(Program, ReadmeNamesEveryDesktopEntry) {
  const fs::path source(VORBALIX_SOURCE_DIR);
  const std::string readme = Read(source / "README.md");
  size_t entries = 0;
  for (const auto& file : fs::directory_iterator(source / "data")) {
    if (file.path().extension() != ".desktop") continue;
    ++entries;
    // Looks for the installed path, so mentioning the bare file name in passing is not enough.
    EXPECT_NE(readme.find("share/applications/" + file.path().filename().string()),
              std::string::npos)
        << file.path().filename();
  }
  // Without a minimum, an empty or moved data folder would pass with nothing compared.
  EXPECT_GE(entries, 2u);
}

// CONTRIBUTING.md's table of the layers has a row for each folder of src/layers.txt, and says
// how many there are.
TEST(Program, ContributingTablesEveryLayer) {
  const fs::path source(VORBALIX_SOURCE_DIR);
  const std::string contributing = Read(source / "CONTRIBUTING.md");
  std::istringstream layers(Read(source / "src" / "layers.txt"));
  size_t count = 0;
  for (std::string line; std::getline(layers, line);) {
    // Blank lines and comments in the list are not layers and must not be counted.
    if (line.empty() || line[0] == '#') continue;
    ++count;
    // The leading newline ties the match to the start of a table row; the row must give both the
    // folder and the library named after it.
    EXPECT_NE(contributing.find("\n| `" + line + "/` | `vorbalix_" + line + "` |"),
              std::string::npos)
        << line;
  }
  const char* const words[] = {"ten", "eleven", "twelve", "thirteen", "fourteen"};
  // These two bounds keep count - 10 inside the five words: 12 layers pick index 2, twelve.
  // Outside that range the table of words has to grow first.
  ASSERT_GE(count, 10u);
  ASSERT_LT(count, 15u);
  EXPECT_NE(contributing.find(std::string(" are ") + words[count - 10] + " static libraries"),
            std::string::npos)
      << count << " libraries";
}

// A final newline adds no empty line at the end, and empty text gives an empty list, so sizes and
// back() can be compared directly.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ./build.sh play installs what the game needs to build and nothing that only the tests use;
// ./build.sh test installs that and the rest.
TEST(BuildScript, PlayInstallsOnlyTheGamesPackages) {
  const fs::path dir = TempDir("build_packages");
  const std::string script = (fs::path(VORBALIX_SOURCE_DIR) / "build.sh").string();
  // The script is named by its full path because bash runs in the temporary directory; the inner
  // quotes keep a path with spaces in one piece.
  const Exit play = testing::RunProgramIn("bash", dir, "'" + script + "' packages play");
  const Exit test = testing::RunProgramIn("bash", dir, "'" + script + "' packages test");
  ASSERT_EQ(play.status, 0) << play.err;
  ASSERT_EQ(test.status, 0) << test.err;
  const std::vector<std::string> for_play = Lines(play.out), for_test = Lines(test.out);
  const auto has = [](const std::vector<std::string>& list, const std::string& name) {
    // Compares whole names, so a longer package name that merely begins with clang does not count
    // as clang.
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  for (const char* needed : {"cmake", "libsdl2-dev", "libpng-dev", "libcli11-dev"}) {
    EXPECT_TRUE(has(for_play, needed)) << needed;
  }
  for (const char* only_tests : {"libgtest-dev", "libbenchmark-dev", "clang", "cppcheck",
                                 "emscripten", "chromium", "lintian", "xvfb"}) {
    EXPECT_FALSE(has(for_play, only_tests)) << only_tests;
    EXPECT_TRUE(has(for_test, only_tests)) << only_tests;
  }
  // The test list must contain the play list in full, so installing for the tests is enough to
  // build the game too.
  for (const std::string& p : for_play) EXPECT_TRUE(has(for_test, p)) << p;
}

// The test command's stages: every one runs whatever the others gave, a failing one stops at
// its first failing command and shows only its end, and one table ends the output.
TEST(BuildScript, EveryStageRunsAndOneTableEndsTheOutput) {
  const fs::path dir = TempDir("build_stages");
  // Writes a small script with a passing stage, one that fails halfway and another passing one.
  // The tail setting of 5 limits how much of the failing stage reaches the console.
  std::ofstream(dir / "run.sh") << "VORBALIX_STAGE_TAIL=5\nsource '" << VORBALIX_SOURCE_DIR
                                << "/tools/stages.sh'\n"
                                << "stage_first() { echo '100% tests passed, 0 tests failed out "
                                   "of 3'; }\n"
                                << "stage_broken() { seq 1000; false; echo 'went on'; }\n"
                                << "stage_last() { touch last.ran; }\n"
                                << "run_stage first; run_stage broken; run_stage last\n"
                                << "report_stages\n";
  const Exit exit = testing::RunProgramIn("bash", dir, "run.sh");
  EXPECT_NE(exit.status, 0);
  // The last stage leaves a file behind, which proves that it ran after the failure.
  EXPECT_TRUE(fs::exists(dir / "last.ran")) << "a failed stage stopped the others";
  EXPECT_NE(exit.out.find("\n100% tests passed, 0 tests failed out of 3\n"), std::string::npos)
      << exit.out;
  // The whole output in the log, only its end on the console.
  const std::string log = Read(dir / "build/logs/broken.log");
  EXPECT_EQ(log.find("went on"), std::string::npos) << "the stage went on after a failure";
  // The log holds the 1000 numbers and no more, so the stage stopped at the false that follows
  // them.
  EXPECT_EQ(Lines(log).size(), 1000u);
  EXPECT_NE(exit.out.find("   | 996\n   | 997\n   | 998\n   | 999\n   | 1000\n"), std::string::npos)
      << exit.out;
  // With a tail of 5 the console starts at 996; 995 would mean that one line too many was shown.
  EXPECT_EQ(exit.out.find("   | 995\n"), std::string::npos) << exit.out;
  const std::vector<std::string> lines = Lines(exit.out);
  // Guards the iterator arithmetic below, which would step before the beginning of a shorter list.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines.back(), "2 passed, 1 failed");
  // Takes the four lines before the closing count: the heading, then one row for each stage in the
  // order they ran.
  const std::vector<std::string> table(lines.end() - 5, lines.end() - 1);
  EXPECT_EQ(table[0].rfind("stage", 0), 0u) << table[0];
  EXPECT_NE(table[1].find("passed"), std::string::npos) << table[1];
  EXPECT_NE(table[2].find("FAILED"), std::string::npos) << table[2];
  EXPECT_NE(table[2].find("build/logs/broken.log"), std::string::npos) << table[2];
  EXPECT_NE(table[3].find("passed"), std::string::npos) << table[3];
}

TEST(Program, RelativeNamesAreThoseOfTheStartingDirectory) {
  const fs::path dir = TempDir("relative");
  // The shot named inside the script is there for contrast: it follows the game directory, while
  // the outputs named on the command line follow the starting directory.
  std::ofstream(dir / "play.txt") << "seed 5\n@9000 Enter\n+500 shot inside.png\n+500 end\n";
  const Exit exit = RunExe(dir,
                           "--headless --dir game --script play.txt --record rec.txt "
                           "--screenshot end.png --sound-log sound.log --wav sound.wav");
  ASSERT_EQ(exit.status, 0) << exit.err;
  for (const char* name : {"rec.txt", "end.png", "sound.log", "sound.wav"}) {
    EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
    // Catches a program that enters the game directory first and resolves the names afterwards.
    EXPECT_FALSE(fs::exists(dir / "game" / name)) << name;
  }
  EXPECT_NE(Read(dir / "rec.txt").find("seed 5"), std::string::npos);
  // A shot of the script is the game's own file: it goes into the game directory.
  EXPECT_TRUE(fs::is_regular_file(dir / "game" / "inside.png"));
}

TEST(Program, WhereNamesTheGameDirectorySettingsAndDataWithoutMakingThem) {
  const fs::path dir = TempDir("where");
  Exit exit = RunExe(dir, "--where");
  ASSERT_EQ(exit.status, 0) << exit.err;
  // The default locations are expected below the test's own directory, which makes the paths
  // predictable.
  EXPECT_NE(exit.out.find("game directory: " + (dir / ".local/share/vorbalix").string() + "\n"),
            std::string::npos)
      << exit.out;
  EXPECT_NE(exit.out.find("settings file:  " + (dir / ".config/vorbalix/vorbalix.conf").string()),
            std::string::npos)
      << exit.out;
  // The program in the build tree finds the data the build made beside it.
  EXPECT_NE(exit.out.find("data directory: " + std::string(VORBALIX_BINARY_DIR) + "/data\n"),
            std::string::npos)
      << exit.out;
  // Asking where things are must not create them, neither here nor for the directory given with
  // --dir below.
  EXPECT_FALSE(fs::exists(dir / ".local"));
  EXPECT_FALSE(fs::exists(dir / ".config"));
  exit = RunExe(dir, "--where --dir sub");
  EXPECT_NE(exit.out.find("game directory: " + (dir / "sub").string() + "\n"), std::string::npos)
      << exit.out;
  EXPECT_FALSE(fs::exists(dir / "sub"));
}

// Without a display the game fails first: no settings file is made and no data is copied, and
// with --dir no directory is made either.
TEST(Program, WithoutADisplayNothingIsWrittenBeforeTheGameFails) {
  const fs::path dir = TempDir("nodisplay");
  for (const char* args : {"", "--dir game"}) {
    // Adds the arguments to each failure message, since both passes share the same checks.
    SCOPED_TRACE(args);
    // Removes what an earlier pass may have left, so the second pass is judged by its own files.
    for (const char* made : {".config", ".local", "game"}) fs::remove_all(dir / made);
    // Takes the display variables out of the environment, so a desktop on the machine running the
    // tests cannot give the game a window.
    const Exit exit = testing::RunProgramIn(
        "env", dir,
        std::string("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy '") +
            VORBALIX_EXE + "' " + args);
    // One line says why: no display, or (a build without a window) no window at all.
    EXPECT_NE(exit.status, 0) << exit.err;
    // Counts line ends: exactly one means a single complete message.
    EXPECT_EQ(std::count(exit.err.begin(), exit.err.end(), '\n'), 1) << exit.err;
    EXPECT_FALSE(fs::exists(dir / ".config")) << "a settings file was made";
    EXPECT_FALSE(fs::exists(dir / ".local")) << "the data were copied";
    EXPECT_FALSE(fs::exists(dir / "game"));
  }
}

// Gives each test a started headless platform and undoes what a stop signal leaves behind.
class RunGameTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::headless::Start(); }
  // A stop request left standing would end the next run too early, and handlers left installed
  // would keep Ctrl+C from ending the test program in the usual way.
  void TearDown() override {
    platform::ClearStopRequest();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
  }
};

// A game that draws, beeps and then waits for a key that never comes.
void LittleGame() {
  // Colour 1 becomes full red and the first pixel uses it, giving the screenshot check one known
  // pixel and one known palette value.
  platform::SetPaletteEntry(1, 63, 0, 0);
  platform::FrameBuffer()[0] = 1;
  platform::ToneOn(440);
  platform::Delay(100);
  platform::ToneOff();
  // No key can arrive, so the run has to end from inside this call.
  platform::ReadKey();
}

TEST_F(RunGameTest, RunEndsThenFilesCloseThenOutputsAreWritten) {
  const fs::path dir = TempDir("outputs");
  Options options;
  options.screenshot = (dir / "end.raw").string();
  options.record = (dir / "rec.txt").string();
  options.sound_log = (dir / "sound.log").string();
  options.wav = (dir / "sound.wav").string();
  platform::MachineOptions machine;
  machine.seed = 8;
  // The machine must be told to record; the name in the options merely says where RunGame writes
  // the result. MachineOptionsFor sets this flag from the name, but this test builds the machine
  // by hand.
  machine.record = true;
  platform::InstallMachine(std::make_unique<platform::Machine>(platform::headless::MakeBackend(),
                                                               machine, platform::Script{}));
  int closed = 0;
  EXPECT_EQ(RunGame(options, LittleGame, [&] { ++closed; }), 0);
  EXPECT_EQ(closed, 1);
  const std::string shot = Read(dir / "end.raw");
  // 320 x 200 pixels of one byte, then 256 palette entries of three bytes: 64,000 + 768.
  ASSERT_EQ(shot.size(), 64'768u);
  EXPECT_EQ(shot[0], 1);
  // The palette starts at 64,000, so the red of entry 1 is three bytes further on.
  EXPECT_EQ(shot[64'003], 63);
  // Each line holds a time in ms and a pitch, where pitch 0 means silence: the 440 Hz tone lasts
  // from 0 to 100 ms.
  EXPECT_EQ(Read(dir / "sound.log"), "0 440\n100 0\n");
  EXPECT_EQ(Read(dir / "rec.txt"), "seed 8\ndate 2000-01-01\ntick 0\n@100.001 end\n");
  // A 44-byte header, then 4,800 samples of two bytes, which is 100 ms at 48,000 samples a second.
  EXPECT_EQ(fs::file_size(dir / "sound.wav"), 44u + 2 * 4'800);
}

TEST_F(RunGameTest, FailuresStillCloseTheFilesAndGiveStatus1) {
  Options options;
  int closed = 0;
  // The exception must not leave RunGame: it becomes status 1, and the closing function still
  // runs.
  EXPECT_EQ(RunGame(
                options, [] { throw std::runtime_error("broken"); }, [&] { ++closed; }),
            1);
  EXPECT_EQ(closed, 1);
  // Here the game itself ends normally and the writing of the output fails, since the directory
  // does not exist. The files have been closed by then, so the count reaches 2.
  options.sound_log = "/nonexistent-dir/sound.log";
  EXPECT_EQ(RunGame(options, LittleGame, [&] { ++closed; }), 1);
  EXPECT_EQ(closed, 2);
}

TEST_F(RunGameTest, ScriptShotThatCannotBeWrittenGivesStatus1) {
  platform::Script script;
  platform::ScriptError error;
  // At 50 ms the shot falls inside the game's 100 ms delay, so it is attempted while the game is
  // still running.
  ASSERT_TRUE(platform::ParseScript("@50 shot /nonexistent-dir/a.png", &script, &error));
  platform::InstallMachine(std::make_unique<platform::Machine>(
      platform::headless::MakeBackend(), platform::MachineOptions{}, std::move(script)));
  EXPECT_EQ(RunGame(Options{}, LittleGame, [] {}), 1);
}

TEST_F(RunGameTest, SpeakerIsLoggedOnlyForASoundOutput) {
  // An hour of play changes the speaker thousands of times: without --sound-log or --wav none of
  // it may be kept.
  for (const char* output : {"", "--sound-log", "--wav"}) {
    Options options;
    options.headless = true;
    // Comparing with a std::string compares the characters; two plain pointers would compare
    // addresses.
    if (output == std::string("--sound-log")) options.sound_log = "s.log";
    if (output == std::string("--wav")) options.wav = "s.wav";
    std::string message;
    // Goes through the options instead of building a machine by hand, because the choice to keep
    // the sound log is what is tested.
    ASSERT_TRUE(InstallMachineFor(options, {}, Now{}, &message)) << message;
    for (int i = 0; i < 500; ++i) {
      platform::ToneOn(440);
      platform::Delay(1);
      platform::ToneOff();
    }
    // 500 rounds with one change on and one off make 1000 entries; for the empty string *output is
    // the terminating zero, so none are expected.
    EXPECT_EQ(platform::TheMachine().sound_log().size(), *output ? 1000u : 0u) << output;
  }
}

TEST_F(RunGameTest, CtrlCEndsTheRunThroughTheNormalExit) {
  // Must come before the signal is raised, or its default action would end the whole test program.
  InstallStopHandlers();
  std::raise(SIGINT);
  EXPECT_TRUE(platform::StopRequested());
  int closed = 0;
  EXPECT_EQ(RunGame(
                Options{},
                [] {
                  // The loop has no exit of its own, so RunGame can return only if Delay notices
                  // the stop request and leaves the game.
                  for (;;) platform::Delay(18);
                },
                [&] { ++closed; }),
            0);
  // A run ended by Ctrl+C counts as a success and closes its files once, like any other.
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace vorbalix::app
