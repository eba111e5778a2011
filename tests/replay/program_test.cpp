// The real program keeping replays and verifying them: random sessions, edited and foreign
// files, the stream form, and what a game directory keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app_support.h"
#include "replay/game_log.h"
#include "replay/replay_file.h"
#include "soak_script.h"

namespace vorbalix::replay {
namespace {

namespace fs = std::filesystem;
using testing::Exit;
using testing::FreshDir;
using testing::ReadFile;
using testing::RunProgramIn;
using testing::WriteFile;

const char* const kPictures[] = {"colors.dat", "palette.dat", "title.dat", "menu.dat",
                                 "list.dat",   "best.dat",    "help1.dat", "help2.dat",
                                 "help3.dat",  "help4.dat",   "help5.dat"};

void Furnish(const fs::path& dir) {
  for (const char* name : kPictures) {
    fs::copy_file(fs::path(VORBALIX_DATA_DIR) / name, dir / name,
                  fs::copy_options::overwrite_existing);
  }
  fs::copy_file(fs::path(VORBALIX_DATA_DIR) / "levels.dat", dir / "levels.dat",
                fs::copy_options::overwrite_existing);
}

std::set<std::string> Kept(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir / "replays", error))
    names.insert(entry.path().filename().string());
  return names;
}

Exit Verify(const fs::path& file) {
  return RunProgramIn(VORBALIX_EXE, file.parent_path(), "--verify '" + file.string() + "'", 60);
}

// One field of every game of a verifier's JSON line, in order.
std::vector<std::string> GameField(const std::string& json, const std::string& field) {
  std::vector<std::string> values;
  const size_t at = json.find("\"games\":[");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no games in the verifier's answer: " << json;
    return values;
  }
  const std::string games = json.substr(at);
  const std::regex pattern("\"" + field + "\":(\"[^\"]*\"|[a-z0-9.]+)");
  for (auto it = std::sregex_iterator(games.begin(), games.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    values.push_back((*it)[1]);
  }
  return values;
}

int StatusOf(const std::string& json) {
  std::smatch m;
  return std::regex_search(json, m, std::regex("\"status\":([0-9])")) ? std::stoi(m[1]) : -1;
}

// A replay of one game made by the program: a new game with turns, abandoned, a name typed.
struct OneGame {
  fs::path dir;
  fs::path replay;
};

OneGame MakeOneGame(const std::string& name) {
  OneGame made{FreshDir("replay_" + name), {}};
  Furnish(made.dir);
  WriteFile(made.dir / "play.txt",
            "seed 11\ndate 2027-01-03\n@100 Enter\n@300 Enter\n+4500 Left\n+2000 Up\n"
            "+2500 Right\n+3000 Down\n+2000 Left\n+9000 Esc\n+500 Enter\n+2000 \"Вася\"\n"
            "+300 Enter\n+2000 Enter\n");
  const Exit run = RunProgramIn(VORBALIX_EXE, made.dir, "--headless --dir . --script play.txt", 60);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::set<std::string> kept = Kept(made.dir);
  EXPECT_EQ(kept.size(), 1u);
  if (!kept.empty()) made.replay = made.dir / "replays" / *kept.begin();
  return made;
}

TEST(ReplayProgram, RandomSessionsVerifyAsTheGameSawThem) {
  const fs::path dir = FreshDir("replay_sessions");
  const fs::path keep = FreshDir("replay_sessions_checked");
  Furnish(dir);
  // The few-dots mazes, so that random play reaches the completion screen.
  std::vector<std::string> sources;
  for (int k = 0; k < 2; ++k) {
    const fs::path source = keep / ("maze" + std::to_string(k) + ".txt");
    WriteFile(source, soak::kFewDotsMazes[k]);
    sources.push_back("'" + source.string() + "'");
  }
  const Exit packed = RunProgramIn(VORBALIX_LEVEL_TOOL, keep,
                                   "pack " + sources[0] + " " + sources[1] + " -o fewdots.dat");
  ASSERT_EQ(packed.status, 0) << packed.err;
  int verified = 0, completions = 0, loads = 0, foreign_data = 0;
  // The sessions share one directory, so that later ones load the games earlier ones saved and
  // meet the table they filled.
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    std::error_code error;
    fs::remove(dir / "levels.dat", error);
    const soak::LevelSet levels = soak::LevelSetFor(seed);
    if (levels == soak::LevelSet::kShipped)
      fs::copy_file(fs::path(VORBALIX_DATA_DIR) / "levels.dat", dir / "levels.dat");
    if (levels == soak::LevelSet::kFewDots) fs::copy_file(keep / "fewdots.dat", dir / "levels.dat");
    soak::ScriptPlan plan;
    WriteFile(dir / "session.txt", soak::SoakScript(seed, &plan));
    const std::set<std::string> before = Kept(dir);
    const Exit run =
        RunProgramIn(VORBALIX_WITNESS, dir, "--headless --dir . --script session.txt", 120);
    ASSERT_EQ(run.status, 0) << "seed " << seed << ": " << run.err;
    std::string newest;
    for (const std::string& name : Kept(dir)) {
      if (before.count(name) == 0) newest = std::max(newest, name);
    }
    if (newest.empty()) continue;  // no game of this session came to an end
    const fs::path file = keep / ("session" + std::to_string(seed) + ".replay");
    fs::copy_file(dir / "replays" / newest, file, fs::copy_options::overwrite_existing);
    const Exit checked = Verify(file);
    ASSERT_EQ(checked.status, 0) << "seed " << seed << ": " << checked.out << checked.err;
    ++verified;

    // What the game's own routines saw: each game's score at its end, each completion's code.
    std::vector<std::string> scores, codes;
    std::string code = "null";
    std::smatch m;
    const std::regex line("(game|completion) ([0-9]+)");
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line);
         it != std::sregex_iterator(); ++it) {
      if ((*it)[1] == "completion") {
        code = "\"" + std::string((*it)[2]) + "\"";
        ++completions;
      } else {
        scores.push_back((*it)[2]);
        codes.push_back(code);
        code = "null";
      }
    }
    const std::vector<std::string> got_scores = GameField(checked.out, "score");
    const std::vector<std::string> got_codes = GameField(checked.out, "code");
    const std::vector<std::string> at = GameField(checked.out, "checked_at");
    ASSERT_FALSE(at.empty()) << "seed " << seed << ": " << checked.out << checked.err;
    // The newest replay of a session holds all its games up to its own (the last of them, or
    // one kept at a completion screen while the game went on).
    const size_t ended = at.back() == "\"end\"" ? at.size() : at.size() - 1;
    ASSERT_LE(ended, scores.size()) << "seed " << seed;
    for (size_t k = 0; k < ended; ++k) {
      EXPECT_EQ(got_scores[k], scores[k]) << "seed " << seed << " game " << k;
      EXPECT_EQ(got_codes[k], codes[k]) << "seed " << seed << " game " << k;
    }
    if (ended < at.size()) {
      EXPECT_EQ(got_codes.back(), code) << "seed " << seed;
    }
    for (const std::string& loaded : GameField(checked.out, "loaded")) loads += loaded == "true";
    if (checked.out.find("\"shipped\":false") != std::string::npos) ++foreign_data;

    // The last game's entry in the score table is the one the program wrote to top.dat.
    if (at.back() == "\"end\"" && GameField(checked.out, "table").back() == "true") {
      const std::string top = ReadFile(dir / "top.dat");
      const std::string name = GameField(checked.out, "name").back();
      bool found = false;
      for (size_t k = 0; k + 24 <= top.size(); k += 24) {
        const uint32_t points = static_cast<uint8_t>(top[k + 12]) |
                                static_cast<uint8_t>(top[k + 13]) << 8 |
                                static_cast<uint8_t>(top[k + 14]) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(top[k + 15])) << 24;
        found = found || (std::to_string(points) == got_scores.back() &&
                          "\"" + NameText(top.data() + k, 12) + "\"" == name);
      }
      EXPECT_TRUE(found) << "seed " << seed << ": " << got_scores.back() << " " << name;
    }
  }
  // The sessions reach what a replay must carry: saved games loaded, completion screens, mazes
  // that are not the shipped ones.
  EXPECT_GE(verified, 30);
  EXPECT_GT(completions, 0);
  EXPECT_GT(loads, 0);
  EXPECT_GT(foreign_data, 0);
}

// Another game in the same directory saves into slot 2 and writes the table while this one
// plays, then holds the lock of games.dat: the replay keeps what this game found (the list and
// the load of slot 2, the table it put its entry into, the save that found the lock held) and
// plays the same game again, each time it is verified.
TEST(ReplayProgram, WhatAnotherGameDidIsKeptAndGivenBack) {
  const fs::path dir = FreshDir("replay_neighbour");
  Furnish(dir);
  WriteFile(dir / "play.txt",
            "seed 11\ndate 2027-01-03\n@100 Enter\n@300 Enter\n+4500 Left\n+2000 Up\n"
            "+500 F2\n+500 Enter\n+300 \"Мой\"\n+300 Enter\n+2500 Right\n"  // saved in slot 1
            "+1000 F3\n+500 Down\n+300 Enter\n"               // slot 2: the other game's
            "+3000 Down\n+1000 F2\n+500 Enter\n+300 Enter\n"  // its lock held: not saved
            "+3000 Enter\n+2000 Left\n+9000 Esc\n+500 Enter\n+2000 \"Вася\"\n+300 Enter\n"
            "+2000 Enter\n");
  const Exit run =
      RunProgramIn(VORBALIX_NEIGHBOUR, dir, "--headless --dir . --script play.txt", 60);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("another program holds its lock"), std::string::npos) << run.err;
  const std::set<std::string> kept = Kept(dir);
  ASSERT_EQ(kept.size(), 1u);
  const fs::path file = dir / "replays" / *kept.begin();
  const std::string text = ReadFile(file);
  for (const char* line : {"\nfound games.dat ", "\nfound top.dat ", "\nbusy games.dat "})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  std::string first;
  for (int k = 0; k < 3; ++k) {
    const Exit checked = Verify(file);
    ASSERT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_EQ(GameField(checked.out, "loaded"), std::vector<std::string>{"true"});
    EXPECT_EQ(GameField(checked.out, "name"), std::vector<std::string>{"\"Вася\""});
    if (k == 0) first = checked.out;
    EXPECT_EQ(checked.out, first);
  }
}

// One key moved by a second, one key line deleted, a check line edited: each is a game that
// did not happen, reported as not reproducing, with the game and time where it parted.
TEST(ReplayProgram, EditedReplaysDoNotReproduce) {
  const OneGame made = MakeOneGame("edits");
  ASSERT_FALSE(made.replay.empty());
  Replay replay;
  Refusal refusal;
  ASSERT_TRUE(ReadReplay(ReadFile(made.replay), &replay, &refusal)) << refusal.reason;
  const Exit intact = Verify(made.replay);
  ASSERT_EQ(intact.status, 0) << intact.out;
  // The third key is the first turn during play (Enter, Enter, Left). (A key the game would
  // not have acted on may go unnoticed: the check is of what the game did, not of the text.)
  auto& events = replay.script.events;
  ASSERT_GT(events.size(), 4u);
  const struct {
    const char* what;
    void (*edit)(Replay&);
  } kEdits[] = {
      {"a turn a second later",
       [](Replay& r) {
         r.script.events[2].at_us += 1'000'000;
         std::stable_sort(r.script.events.begin(), r.script.events.end(),
                          [](const auto& a, const auto& b) { return a.at_us < b.at_us; });
       }},
      {"the Esc that abandons the game deleted",
       [](Replay& r) {
         auto& e = r.script.events;
         e.erase(std::find_if(e.begin(), e.end(), [](const auto& k) { return k.key.chr == 0x1B; }));
       }},
      {"the score of the check", [](Replay& r) { r.checks[0].score += 5; }},
      {"the digest of the check", [](Replay& r) { r.checks[0].digest[7] ^= 1; }},
      {"the name of the check", [](Replay& r) { r.checks[0].name = "Петя"; }},
  };
  for (const auto& edit : kEdits) {
    Replay edited = replay;
    edit.edit(edited);
    const fs::path file = made.dir / "edited.replay";
    WriteFile(file, WriteReplay(edited));
    const Exit checked = Verify(file);
    EXPECT_EQ(checked.status, 1) << edit.what << ": " << checked.out;
    EXPECT_EQ(StatusOf(checked.out), 1) << edit.what;
    EXPECT_NE(checked.out.find("\"parted\":{\"game\":0,\"ms\":"), std::string::npos)
        << edit.what << ": " << checked.out;
  }
}

TEST(ReplayProgram, ForeignAndOldFilesAreRefusedWithTheReason) {
  const OneGame made = MakeOneGame("foreign");
  ASSERT_FALSE(made.replay.empty());
  const std::string text = ReadFile(made.replay);
  const std::string body = text.substr(text.find('\n'));
  const struct {
    std::string content;
    std::string reason;
  } kCases[] = {
      {"seed 1\n@100 Enter\n@300 end\n", "not a replay"},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "not a replay"},
      {"vorbalix-replay 0" + body, "unknown format version 0"},
      {"vorbalix-replay 7" + body, "unknown format version 7"},
      {text + "@90000000 Enter\n", "longer than 24 hours of virtual time"},
      {text + std::string(kMaxReplayBytes, '#'), "larger than 4 MiB"},
  };
  for (const auto& c : kCases) {
    const fs::path file = made.dir / "foreign.replay";
    WriteFile(file, c.content);
    const Exit checked = Verify(file);
    EXPECT_EQ(checked.status, 2) << c.reason << ": " << checked.out;
    EXPECT_NE(checked.out.find("\"error\":\"" + c.reason + "\""), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("\"games\":[]"), std::string::npos) << checked.out;
  }
}

TEST(ReplayProgram, StreamAnswersEachReplayAsVerifyDoes) {
  const OneGame made = MakeOneGame("stream");
  ASSERT_FALSE(made.replay.empty());
  const std::string good = ReadFile(made.replay);
  Replay replay;
  Refusal refusal;
  ASSERT_TRUE(ReadReplay(good, &replay, &refusal));
  replay.checks[0].frames += 1;
  const std::vector<std::string> texts = {good, WriteReplay(replay), "seed 1\n@5 end\n", good,
                                          good + std::string(kMaxReplayBytes, '#')};
  std::string stream, expected;
  for (size_t k = 0; k < texts.size(); ++k) {
    const fs::path file = made.dir / ("one" + std::to_string(k) + ".replay");
    WriteFile(file, texts[k]);
    expected += Verify(file).out;
    stream += std::to_string(texts[k].size()) + "\n" + texts[k];
  }
  WriteFile(made.dir / "stream.in", stream);
  const Exit answered = RunProgramIn(
      "/bin/sh", made.dir, "-c \"exec '" VORBALIX_EXE "' --verify-stream < stream.in\"", 60);
  EXPECT_EQ(answered.status, 0) << answered.err;
  EXPECT_EQ(answered.out, expected);
  EXPECT_EQ(std::count(answered.out.begin(), answered.out.end(), '\n'), 5);
}

// A replay that cannot be written is said once and the games go on; --no-replays keeps none.
TEST(ReplayProgram, UnwritableReplaysNeverStopTheGame) {
  const fs::path dir = FreshDir("replay_unwritable");
  Furnish(dir);
  WriteFile(dir / "replays", "a file in the way");
  WriteFile(dir / "two.txt",
            "seed 3\n@100 Enter\n@300 Enter\n+6000 Esc\n+500 Enter\n+1000 Enter\n+2000 Enter\n"
            "+300 Enter\n+6000 Esc\n+500 Enter\n+1000 Enter\n+2000 Enter\n");
  const Exit run = RunProgramIn(VORBALIX_EXE, dir, "--headless --dir . --script two.txt", 60);
  EXPECT_EQ(run.status, 0);
  size_t said = 0;
  for (size_t at = run.err.find("cannot keep the replay"); at != std::string::npos;
       at = run.err.find("cannot keep the replay", at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, 1u) << run.err;
  EXPECT_EQ(ReadFile(dir / "replays"), "a file in the way");

  const fs::path quiet = FreshDir("replay_none");
  Furnish(quiet);
  fs::copy_file(dir / "two.txt", quiet / "two.txt");
  EXPECT_EQ(
      RunProgramIn(VORBALIX_EXE, quiet, "--headless --dir . --no-replays --script two.txt").status,
      0);
  EXPECT_FALSE(fs::exists(quiet / "replays"));
}

}  // namespace
}  // namespace vorbalix::replay
