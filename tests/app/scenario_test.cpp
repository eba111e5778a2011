// Whole-program runs through the built executable, headless: what a player would see and keep.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app_support.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using vorbalix::testing::FreshDir;
using vorbalix::testing::ReadFile;
using vorbalix::testing::RunExe;
using vorbalix::testing::WriteFile;

// The data files the game ships, as the build made them.
void CopyShippedData(const fs::path& dir) {
  const fs::path data = fs::path(VORBALIX_BINARY_DIR) / "data";
  for (const char* name :
       {"levels.dat", "colors.dat", "palette.dat", "title.dat", "menu.dat", "list.dat", "best.dat",
        "help1.dat", "help2.dat", "help3.dat", "help4.dat", "help5.dat"}) {
    fs::copy_file(data / name, dir / name, fs::copy_options::overwrite_existing);
  }
}

// Runs the program headless in `dir` with `args`; returns its exit status.
int RunGame(const fs::path& dir, const std::string& args) {
  return RunExe(dir, "--headless --dir . " + args).status;
}

// A game on the shipped mazes: the title show is ended by a key on the menu picture, which
// starts a new game; the hero runs, pauses, saves into slot 2 under a new name, loads it back,
// shows the help pages and is abandoned, and the score goes into the table under a name.
constexpr const char* kGameScript = R"(seed 99
date 2026-12-22
@9000 Enter
+3800 p
+1000 Right
+300 F2
+500 Down
+200 Enter
+200 Backspace
+100 Backspace
+100 Backspace
+100 Backspace
+200 "Ира"
+200 Enter
+1000 F3
+500 Down
+200 Enter
+3500 F1
+500 Esc
+500 Esc
+300 shot abort.png
+300 Enter
+1000 shot table.png
+200 "Вася"
+200 Enter
+1000 Esc
+500 Enter
)";

TEST(Scenario, SameScriptGivesTheSameScreensSoundsAndFiles) {
  std::string first[4];
  for (int run = 0; run < 2; ++run) {
    const fs::path dir = FreshDir("scenario_same" + std::to_string(run));
    CopyShippedData(dir);
    WriteFile(dir / "game.txt", kGameScript);
    ASSERT_EQ(RunGame(dir, "--script game.txt --screenshot end.raw --sound-log sound.txt"), 0)
        << ReadFile(dir / "err.txt");
    const std::string outputs[4] = {ReadFile(dir / "end.raw") + ReadFile(dir / "abort.png"),
                                    ReadFile(dir / "sound.txt"), ReadFile(dir / "top.dat"),
                                    ReadFile(dir / "games.dat")};
    for (int k = 0; k < 4; ++k) {
      ASSERT_FALSE(outputs[k].empty()) << k;
      if (run == 0) {
        first[k] = outputs[k];
      } else {
        EXPECT_EQ(outputs[k], first[k]) << "output " << k << " differs between two runs";
      }
    }
  }
}

TEST(Scenario, SavedNameAndScoreTableEntryAreKept) {
  const fs::path dir = FreshDir("scenario_kept");
  CopyShippedData(dir);
  WriteFile(dir / "game.txt", kGameScript);
  ASSERT_EQ(RunGame(dir, "--script game.txt"), 0) << ReadFile(dir / "err.txt");

  const std::string games = ReadFile(dir / "games.dat");
  ASSERT_EQ(games.size(), 2515u);
  // Slot 2 (offset 503) holds the name typed, in CP866: "Ира" = 88 E0 A0.
  EXPECT_EQ(games.substr(503, 4), std::string("\x88\xE0\xA0\0", 4));
  EXPECT_EQ(games.substr(0, 5), std::string("Void\0", 5));

  const std::string top = ReadFile(dir / "top.dat");
  ASSERT_EQ(top.size(), 240u);
  // The abandoned game's score went to the top with the name typed: "Вася" = 82 A0 E1 EF.
  EXPECT_EQ(top.substr(0, 5), std::string("\x82\xA0\xE1\xEF\0", 5));
  EXPECT_EQ(top.substr(24, 8), "Vorbalix");
}

TEST(Scenario, RecordingReplaysTheRunExactly) {
  const fs::path dir = FreshDir("scenario_replay");
  CopyShippedData(dir);
  WriteFile(dir / "game.txt", kGameScript);
  ASSERT_EQ(RunGame(dir, "--script game.txt --record rec.txt --screenshot first.raw"), 0);
  const std::string top = ReadFile(dir / "top.dat");
  fs::remove(dir / "top.dat");
  fs::remove(dir / "games.dat");
  ASSERT_EQ(RunGame(dir, "--script rec.txt --screenshot second.raw"), 0)
      << ReadFile(dir / "err.txt");
  EXPECT_EQ(ReadFile(dir / "second.raw"), ReadFile(dir / "first.raw"));
  EXPECT_EQ(ReadFile(dir / "top.dat"), top);
}

// The tick of the clock (started at 0) at `ms` of virtual time.
int TickAt(double ms) {
  return static_cast<int>(ms * platform::kTimerHz / (platform::kTickDivisor * 1000.0));
}

// The pitches of the sound log that start a note, with the virtual ms they start at.
std::vector<std::pair<double, int>> Notes(const std::string& log) {
  std::vector<std::pair<double, int>> notes;
  std::istringstream lines(log);
  double ms = 0;
  int hz = 0;
  while (lines >> ms >> hz) {
    if (hz != 0) notes.emplace_back(ms, hz);
  }
  return notes;
}

// A new game started at 300 ms (tick 5) counts down three game seconds of 18 ticks from there:
// its closing note starts with tick 59 itself, not a tick later.
TEST(Scenario, TheFirstCountDownEndsAtItsDeadlineTick) {
  const fs::path dir = FreshDir("scenario_countdown");
  CopyShippedData(dir);
  WriteFile(dir / "game.txt", "seed 1\n@100 Enter\n@300 Enter\n@4000 end\n");
  ASSERT_EQ(RunGame(dir, "--script game.txt --sound-log sound.txt"), 0)
      << ReadFile(dir / "err.txt");
  const std::vector<std::pair<double, int>> notes = Notes(ReadFile(dir / "sound.txt"));
  ASSERT_EQ(notes.size(), 2u) << ReadFile(dir / "sound.txt");
  EXPECT_EQ(notes[0], std::make_pair(300.0, 300));
  EXPECT_EQ(notes[1].second, 3000);
  EXPECT_EQ(TickAt(notes[1].first), TickAt(300) + 3 * 18);
  EXPECT_LT(TickAt(notes[1].first - 1), TickAt(notes[1].first)) << "not the tick's first ms";
}

TEST(Scenario, WithoutAnyDataFileTheBuiltInMazeIsPlayed) {
  const fs::path dir = FreshDir("scenario_nodata");
  // Both title pictures are missing: each question is answered with Enter, then a key during
  // the wait ends the show; the menu picture is missing too, so the menu works on a blank
  // screen: Enter starts a game on the built-in maze; Esc and Enter abandon it, the score
  // table cannot be shown, and Esc, Enter quit.
  WriteFile(dir / "game.txt",
            "@500 Enter\n+1000 Space\n+500 Enter\n+3500 shot play.raw\n+200 Esc\n+300 Enter\n"
            "+500 Esc\n+300 Enter\n");
  ASSERT_EQ(RunGame(dir, "--script game.txt"), 0) << ReadFile(dir / "err.txt");
  EXPECT_EQ(fs::file_size(dir / "top.dat"), 240u);
  EXPECT_EQ(fs::file_size(dir / "games.dat"), 2515u);
  const std::string shot = ReadFile(dir / "play.raw");
  ASSERT_EQ(shot.size(), 64000u + 768u);
  // The built-in maze: its top-left corner piece at cell (0, 0) is a wall (palette 131-135),
  // and the hero (colours 66-74) runs along row 9 from his start.
  auto pixel = [&](int x, int y) { return static_cast<uint8_t>(shot[y * 320 + x]); };
  bool wall = false;
  for (int y = 12; y < 23; ++y) {
    for (int x = 10; x < 23; ++x) wall |= pixel(x, y) >= 131 && pixel(x, y) <= 135;
  }
  EXPECT_TRUE(wall);
  bool hero = false;
  for (int y = 111; y < 122; ++y) {
    for (int x = 153; x < 309; ++x) hero |= pixel(x, y) >= 66 && pixel(x, y) <= 74;
  }
  EXPECT_TRUE(hero);
}

}  // namespace
