// The settings file: made on first run, read at start under the command line, bad lines told
// and skipped, the window's state kept on exit without disturbing what the player wrote.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <iterator>
#include <string>
#include <vector>

#include "app_support.h"

namespace vorbalix::app {
namespace {

namespace fs = std::filesystem;
using testing::FreshDir;
using testing::ReadFile;
using testing::WriteFile;

// Puts a program name in front of the arguments, as argv has one at index 0, and expects parsing
// to end in a run; a refused command line fails the test but the options are still returned.
// Parsed::kRun finds the type of that name despite this function, because C++ passes over
// functions when it looks up a name before '::'.
Options Parsed(std::vector<const char*> args) {
  args.insert(args.begin(), "vorbalix");
  Options options;
  EXPECT_EQ(ParseOptions(static_cast<int>(args.size()), args.data(), &options).what, Parsed::kRun);
  return options;
}

// Reads the text over options that are already parsed, changing them in place. An empty result
// means that no line was refused. The name my.conf is what the expected messages begin with.
std::vector<std::string> Apply(const std::string& text, Options* options) {
  std::vector<std::string> problems;
  ApplySettingsText(text, "my.conf", options, &problems);
  return problems;
}

// Points the user's settings at a scratch directory for the test's lifetime.
class UserConfig {
 public:
  explicit UserConfig(const std::string& name) : dir_(FreshDir(name)) {
    // The 1 lets setenv replace a value inherited from the environment. The object has to be made
    // before LoadSettings is called, because the variable is set just for its lifetime.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  ~UserConfig() { unsetenv("XDG_CONFIG_HOME"); }
  fs::path dir() const { return dir_; }
  // Where LoadSettings is expected to look for the file and to make it. The directory in between
  // is not made here, so a test that puts a file or a link there calls create_directories first.
  fs::path file() const { return dir_ / "vorbalix" / "vorbalix.conf"; }

 private:
  fs::path dir_;
};

TEST(Settings, DefaultFileNamesEverySettingWithACommentAndReadsBackAsTheDefaults) {
  const std::string text = DefaultSettingsText();
  for (const char* name : {"scale", "window", "fullscreen", "aspect", "filter", "volume", "speaker",
                           "pause-when-away", "gamepad"}) {
    // The newline in front ties the name to the start of a line, so that a mention inside a
    // comment does not match. The position found is that of the newline ending the line above.
    const size_t at = text.find(std::string("\n") + name + " = ");
    ASSERT_NE(at, std::string::npos) << name;
    // The line before it is its comment.
    const size_t comment = text.rfind("\n# ", at - 1);
    EXPECT_NE(comment, std::string::npos) << name;
    // In "\n# Size\nscale = " the setting is found at 7 and the comment at 0, and the next newline
    // after the comment is 7 again. A blank line or another setting in between would give an
    // earlier newline and fail.
    EXPECT_EQ(text.find('\n', comment + 1), at) << name << " has no comment right above it";
  }
  Options changed = Parsed({});
  // These values differ from the defaults, so a setting that the text leaves out keeps its odd
  // value and shows. They are assigned directly, because a value given as a flag would win over
  // the file.
  changed.scale = 7;
  changed.aspect = Aspect::k1x1;
  changed.filter = Filter::kNearest;
  changed.fullscreen = true;
  changed.volume = 3;
  changed.speaker = Speaker::kRaw;
  changed.window_width = 5;
  changed.window_height = 5;
  changed.pause_when_away = false;
  changed.gamepad = false;
  EXPECT_TRUE(Apply(text, &changed).empty());
  const Options defaults = Parsed({});
  EXPECT_EQ(changed.scale, defaults.scale);
  EXPECT_EQ(changed.aspect, defaults.aspect);
  EXPECT_EQ(changed.filter, defaults.filter);
  EXPECT_EQ(changed.fullscreen, defaults.fullscreen);
  EXPECT_EQ(changed.volume, defaults.volume);
  EXPECT_EQ(changed.speaker, defaults.speaker);
  // Zero is the size the options hold when none has been chosen, so the default line has to put
  // the 5x5 back to it rather than leave the fields alone.
  EXPECT_EQ(changed.window_width, 0);
  EXPECT_EQ(changed.window_height, 0);
  EXPECT_TRUE(changed.pause_when_away);
  EXPECT_TRUE(changed.gamepad);
}

TEST(Settings, EverySettingIsRead) {
  Options o = Parsed({});
  // The lines also vary in form: no spaces around the equals sign, blanks at both ends, a comment
  // after the value, a carriage return before the newline, and yes, no and off for switches. If
  // the carriage return stayed in the value, 40 would not pass as a whole number.
  EXPECT_TRUE(Apply("scale = 3\n  aspect=1:1  \nfilter = nearest # hard pixels\nfullscreen = yes\n"
                    "volume = 40\r\nspeaker = raw\npause-when-away = off\ngamepad = no\n"
                    "window = 1000x700\n",
                    &o)
                  .empty());
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.aspect, Aspect::k1x1);
  EXPECT_EQ(o.filter, Filter::kNearest);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.volume, 40);
  EXPECT_EQ(o.speaker, Speaker::kRaw);
  EXPECT_FALSE(o.pause_when_away);
  EXPECT_FALSE(o.gamepad);
  EXPECT_EQ(o.window_width, 1000);
  EXPECT_EQ(o.window_height, 700);
}

TEST(Settings, BadLinesAreToldWithFileAndLineAndSkipped) {
  Options o = Parsed({});
  const std::vector<std::string> problems = Apply(
      "# my settings\n"
      "volume = 250\n"
      "colour = blue\n"
      "just some words\n"
      "aspect = 1:1\n"
      "fullscreen = maybe\n"
      "window = 12x\n"
      "scale = 0\n"
      "filter =\n"
      "speaker = \x01\x02very long value that goes on and on past what a message shows\n"
      "gamepad = no\n",
      &o);
  const std::vector<std::string> expected = {
      "my.conf:2: volume: '250' is not a whole number from 0 to 100",
      "my.conf:3: unknown setting 'colour'",
      "my.conf:4: not a setting (name = value)",
      "my.conf:6: fullscreen: 'maybe' is not yes or no",
      "my.conf:7: window: '12x' is not WIDTHxHEIGHT in pixels or auto",
      "my.conf:8: scale: '0' is not a whole number from 1 to 16 or auto",
      "my.conf:9: filter: '' is not sharp or nearest",
      "my.conf:10: speaker: '??very long value that goes on and on pa...' is not filtered or raw",
  };
  EXPECT_EQ(problems, expected);
  // The good lines around them still count; the bad ones leave the defaults.
  EXPECT_EQ(o.aspect, Aspect::k1x1);
  EXPECT_FALSE(o.gamepad);
  // A value out of range is dropped, not clamped: 250 leaves the default 100 instead of becoming a
  // limit.
  EXPECT_EQ(o.volume, 100);
  EXPECT_FALSE(o.fullscreen);
  // The field is 0 because the line was refused, not because it was read: 0 is the default, while
  // the file may give 1 to 16 or auto.
  EXPECT_EQ(o.scale, 0);
  EXPECT_EQ(o.speaker, Speaker::kFiltered);
}

TEST(Settings, CommandLineOverridesTheFile) {
  const std::string file =
      "scale = 5\nfullscreen = yes\nvolume = 40\nwindow = 800x600\naspect = 1:1\n"
      "speaker = raw\nfilter = nearest\n";
  // Three settings are given both ways with different values, and the others in the file alone, so
  // one pass shows which lines give way and which still count.
  Options o = Parsed({"--scale", "2", "--volume", "70", "--aspect", "4:3"});
  EXPECT_TRUE(Apply(file, &o).empty());
  EXPECT_EQ(o.scale, 2);
  EXPECT_EQ(o.volume, 70);
  EXPECT_EQ(o.aspect, Aspect::k4x3);
  EXPECT_EQ(o.window_width, 0) << "--scale chooses the window's size";
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.speaker, Speaker::kRaw);
  EXPECT_EQ(o.filter, Filter::kNearest);

  // A switch on the command line also wins when the file says the opposite, not just when the file
  // is silent.
  Options full = Parsed({"--fullscreen"});
  EXPECT_TRUE(Apply("fullscreen = no\n", &full).empty());
  EXPECT_TRUE(full.fullscreen);
  // An overridden line that is bad is still told.
  Options bad = Parsed({"--volume", "5"});
  EXPECT_EQ(Apply("volume = loud\n", &bad).size(), 1u);
  EXPECT_EQ(bad.volume, 5);
}

TEST(Settings, RememberingTheWindowKeepsEverythingElseAsWritten) {
  const std::string mine =
      "# my own notes\n"
      "fullscreen = no\n"
      "volume = 30   # quiet at night\n"
      "fullscreen = no # the last one counts\n";
  // The state is fullscreen, width, height. Of the two fullscreen lines the last is rewritten,
  // since that is the one that counts, and its trailing comment goes with it; the first stays as
  // it was. The window line, absent before, is added at the end.
  EXPECT_EQ(RememberInText(mine, {true, 1000, 750}),
            "# my own notes\n"
            "fullscreen = no\n"
            "volume = 30   # quiet at night\n"
            "fullscreen = yes\n"
            "window = 1000x750\n");
  const std::string defaults = DefaultSettingsText();
  const std::string kept = RememberInText(defaults, {false, 640, 480});
  // Only the window's value may change here: "auto" is 4 characters and "640x480" is 7, so the
  // text grows by 3. Fullscreen is already off and its line must keep its length.
  EXPECT_EQ(kept.size(),
            defaults.size() - std::string("auto").size() + std::string("640x480").size());
  Options o = Parsed({});
  EXPECT_TRUE(Apply(kept, &o).empty());
  EXPECT_EQ(o.window_width, 640);
  EXPECT_EQ(o.window_height, 480);
  EXPECT_FALSE(o.fullscreen);
}

TEST(Settings, FirstWindowRunMakesTheUserFileAndTheNextOneRemembersFullscreen) {
  const UserConfig config("settings_first_run");
  Options first = Parsed({});
  const fs::path file = LoadSettings(&first);
  EXPECT_EQ(file, config.file());
  EXPECT_EQ(ReadFile(config.file()), DefaultSettingsText());

  // Alt+Enter, then the window is closed.
  RememberWindow(file, {true, 960, 720});
  // A new set of options stands for a new run, so what it holds can have come from the file alone.
  Options second = Parsed({});
  EXPECT_EQ(LoadSettings(&second), config.file());
  EXPECT_TRUE(second.fullscreen);
  EXPECT_EQ(second.window_width, 960);
  EXPECT_EQ(second.window_height, 720);
  // Back to a window: the next run starts in one.
  RememberWindow(file, {false, 960, 720});
  Options third = Parsed({});
  LoadSettings(&third);
  EXPECT_FALSE(third.fullscreen);
}

TEST(Settings, HeadlessRunsLeaveTheUserFileAloneUnlessGivenOne) {
  const UserConfig config("settings_headless");
  Options headless = Parsed({"--headless"});
  WriteFile(config.dir() / "unused", "");
  // An empty path tells the caller that there is no file to keep the window's state in.
  EXPECT_EQ(LoadSettings(&headless), fs::path());
  EXPECT_FALSE(fs::exists(config.file()));

  // The user's file exists: a headless run does not read it either.
  fs::create_directories(config.file().parent_path());
  WriteFile(config.file(), "volume = 1\n");
  Options again = Parsed({"--headless"});
  LoadSettings(&again);
  EXPECT_EQ(again.volume, 100);

  const fs::path own = config.dir() / "own.conf";
  WriteFile(own, "volume = 20\n");
  Options given = Parsed({"--headless", "--config", own.c_str()});
  EXPECT_EQ(LoadSettings(&given), own);
  EXPECT_EQ(given.volume, 20);
  // A file named with --config is read in place of the user's own, which keeps its volume of 1.
  EXPECT_EQ(ReadFile(config.file()), "volume = 1\n");
}

TEST(Settings, KeptThroughALinkTheLinkStays) {
  const UserConfig config("settings_link");
  const fs::path real = config.dir() / "dotfiles.conf";
  WriteFile(real, "volume = 20\n");
  fs::create_directories(config.file().parent_path());
  fs::create_symlink(real, config.file());
  Options o = Parsed({});
  const fs::path file = LoadSettings(&o);
  EXPECT_EQ(o.volume, 20);
  RememberWindow(file, {true, 700, 500});
  // Replacing the file at the link's path would turn the link into a plain file and leave the real
  // one with the old text; both are checked.
  EXPECT_TRUE(fs::is_symlink(config.file()));
  EXPECT_EQ(ReadFile(real), "volume = 20\nfullscreen = yes\nwindow = 700x500\n");
}

TEST(Settings, ADanglingLinkIsNeverReplacedByTheDefaults) {
  const UserConfig config("settings_dangling");
  fs::create_directories(config.file().parent_path());
  const fs::path target = config.dir() / "dotfiles" / "vorbalix.conf";
  // Neither the target nor its directory exists, so the path is taken by a link although there is
  // no file to read.
  fs::create_symlink(target, config.file());
  Options o = Parsed({});
  EXPECT_EQ(LoadSettings(&o), fs::path());
  // LoadSettings gave an empty path, so the link's own path is passed here to show that writing by
  // itself does not make the target either.
  RememberWindow(config.file(), {true, 700, 500});
  EXPECT_TRUE(fs::is_symlink(config.file()));
  EXPECT_FALSE(fs::exists(target));
}

// What the file became between the start and the exit.
struct ChangedSince {
  const char* what;
  void (*change)(const fs::path& file);
  // Judges by size or file type instead of reading the contents, since opening a pipe that has no
  // writer would block.
  bool (*unchanged)(const fs::path& file);
};

TEST(Settings, OnExitOnlyAFileReadWholeIsWrittenBack) {
  // The first change makes 12 + 71680 = 71692 bytes, too big to be read as settings. Writing back
  // what could be read would lose the rest of the file.
  const ChangedSince cases[] = {
      {"grown past what a settings file holds",
       [](const fs::path& file) { WriteFile(file, "volume = 20\n" + std::string(70 * 1024, '#')); },
       [](const fs::path& file) { return fs::file_size(file) == 12 + 70 * 1024; }},
      {"a pipe now",
       [](const fs::path& file) {
         // The file has to go first, because mkfifo fails on a path that exists. The ASSERT leaves
         // the lambda, not the test.
         fs::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       },
       [](const fs::path& file) { return fs::is_fifo(file); }},
  };
  for (const ChangedSince& c : cases) {
    const UserConfig config("settings_read_whole");
    fs::create_directories(config.file().parent_path());
    WriteFile(config.file(), "volume = 20  # mine\n");
    Options o = Parsed({});
    const fs::path file = LoadSettings(&o);
    ASSERT_EQ(o.volume, 20);
    c.change(file);
    RememberWindow(file, {true, 700, 500});
    EXPECT_TRUE(c.unchanged(file)) << c.what;
    // One entry is the settings file itself; a second would be a temporary file left behind by the
    // refused write.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1) << c.what;
  }
}

TEST(Settings, KeepingTheWindowKeepsTheModeAndLeavesNothingBeside) {
  const UserConfig config("settings_mode");
  fs::create_directories(config.file().parent_path());
  WriteFile(config.file(), "volume = 20\n");
  // Narrower than what a new file usually gets, so a replacement that did not take over the old
  // file's mode would show.
  fs::permissions(config.file(), fs::perms::owner_read | fs::perms::owner_write);
  // What an exit killed in the middle of its write left behind.
  WriteFile(config.file().string() + ".tmp", "volume = 1\n");
  Options o = Parsed({});
  const fs::path file = LoadSettings(&o);
  RememberWindow(file, {true, 700, 500});
  EXPECT_EQ(ReadFile(file), "volume = 20\nfullscreen = yes\nwindow = 700x500\n");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The listing covers the leftover .tmp file as well: it has to be gone, and its volume of 1 must
  // not have reached the settings.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"vorbalix.conf"});
}

TEST(Settings, AFileThatIsNoSettingsFileIsLeftAlone) {
  const UserConfig config("settings_not_a_file");
  const fs::path big = config.dir() / "big.conf";
  WriteFile(big, std::string(70 * 1024, '#'));
  Options o = Parsed({"--config", big.c_str()});
  EXPECT_EQ(LoadSettings(&o), fs::path());
  // The empty path that a refused load returns can be handed straight on; nothing is written for
  // it.
  RememberWindow(fs::path(), {true, 700, 500});
  EXPECT_EQ(fs::file_size(big), 70u * 1024);
  Options dir = Parsed({"--config", config.dir().c_str()});
  EXPECT_EQ(LoadSettings(&dir), fs::path());
}

// The program itself: a bad line is told on stderr as FILE:LINE and the game still runs.
TEST(Settings, ProgramToldOfABadLineStillRuns) {
  const fs::path dir = FreshDir("settings_program");
  WriteFile(dir / "bad.conf", "volume = 5\nvolume = x\n");
  WriteFile(dir / "keys.txt", "@100 end\n");
  // The config file is named relative to the run's directory, so the message has to start with the
  // name as it was given, not with a full path.
  const testing::Exit exit =
      testing::RunExe(dir, "--headless --config bad.conf --dir game --script '" +
                               (dir / "keys.txt").string() + "'");
  EXPECT_EQ(exit.status, 0) << exit.err;
  EXPECT_NE(exit.err.find("bad.conf:2: volume: 'x' is not a whole number from 0 to 100\n"),
            std::string::npos)
      << exit.err;
}

}  // namespace
}  // namespace vorbalix::app
