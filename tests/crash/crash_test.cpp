// Killing the real program at the worst moments: right after a save, right after a name in the
// score table, and while it rebuilds damaged files at start-up. Every file on disk afterwards is
// its old complete content or its new complete content, and what was saved or entered is there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include "game_dir.h"
#include "records/safefiles.h"
#include "soak_script.h"

namespace vorbalix::soak {
namespace {

const std::string kExe = VORBALIX_EXE;
const fs::path kData = fs::path(VORBALIX_BINARY_DIR) / "data";

// Title ended on its first picture, a new game, its count-down (which drops keys) and half a
// second of play: the hero has eaten a few dots and no monster is out yet.
constexpr const char* kPrelude = "seed 11\ndate 2001-03-05\n@1000 Space\n@2000 Enter\n";
// F2, slot 2, the old name "Void" rubbed out, "Kolya", Enter.
constexpr const char* kSave =
    "@5500 F2\n+300 Down\n+300 Enter\n+200 Backspace\n+20 Backspace\n+20 Backspace\n"
    "+20 Backspace\n+100 \"Kolya\"\n+300 Enter\n";
// Esc, "Прервать игру?" yes, the score table's name "Vasya", Enter.
constexpr const char* kScoreName = "@5500 Esc\n+300 Enter\n+800 \"Vasya\"\n+300 Enter\n";

// File contents compared without printing them: only sizes and the first differing byte.
::testing::AssertionResult Same(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                       << " were expected, first difference at byte " << at;
}

class Crash : public ::testing::Test {
 protected:
  // The process id keeps two builds that run this test at once (two work trees) apart.
  static fs::path PrivateBase() {
    return fs::path(::testing::TempDir()) / "crash" / ("pid-" + std::to_string(getpid()));
  }
  static void TearDownTestSuite() { fs::remove_all(PrivateBase()); }
  fs::path Dir(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return FreshDir(PrivateBase() / info->name(), name);
  }
  // A directory with the shipped files and the top.dat and games.dat of a first start.
  fs::path StartedDir(const std::string& name) {
    const fs::path dir = Dir(name);
    Furnish(kData, dir);
    const ChildEnd end = RunScript(kExe, dir, "date 2001-03-05\n@100 end\n");
    EXPECT_TRUE(end.exited && end.status == 0) << Describe(end) << end.err;
    return dir;
  }
  static void ExpectKilled(const ChildEnd& end) {
    EXPECT_FALSE(end.exited) << Describe(end) << end.err;
    EXPECT_EQ(end.signal, SIGKILL) << end.err;
  }
  // Starts the program once more with nothing to do, as the player would after the kill.
  static void Restart(const fs::path& dir) {
    const ChildEnd end = RunScript(kExe, dir, "date 2001-03-05\n@100 end\n");
    ASSERT_TRUE(end.exited && end.status == 0) << Describe(end) << end.err;
    EXPECT_FALSE(SanitizerReport(end.err)) << end.err;
  }
};

TEST_F(Crash, KilledRightAfterASaveTheSlotIsOnDisk) {
  const fs::path ref = StartedDir("reference");
  const std::string old_games = ReadFile(ref / "games.dat");
  ASSERT_EQ(RunScript(kExe, ref, std::string(kPrelude) + kSave + "+1 end\n").status, 0);
  const std::string saved = ReadFile(ref / "games.dat");
  ASSERT_EQ(NameAt(Slot(saved, 1), 0, 8), "Kolya");
  // +0 comes with the Enter itself, before the game reads it: the old slot must stay whole.
  for (const int after_ms : {0, 1, 2, 18, 19, 40, 500}) {
    SCOPED_TRACE("crash " + std::to_string(after_ms) + " ms after the Enter");
    const fs::path dir = StartedDir("at" + std::to_string(after_ms));
    ExpectKilled(RunScript(
        kExe, dir, std::string(kPrelude) + kSave + "+" + std::to_string(after_ms) + " crash\n"));
    const std::string games = ReadFile(dir / "games.dat");
    EXPECT_TRUE(Same(games, after_ms == 0 ? old_games : saved));
    Restart(dir);
    EXPECT_TRUE(Same(ReadFile(dir / "games.dat"), after_ms == 0 ? old_games : saved));
    EXPECT_FALSE(fs::exists(dir / kJournalName));
  }
}

TEST_F(Crash, KilledRightAfterANameInTheScoreTableTheNameIsOnDisk) {
  const fs::path ref = StartedDir("reference");
  const std::string old_top = ReadFile(ref / "top.dat");
  ASSERT_EQ(RunScript(kExe, ref, std::string(kPrelude) + kScoreName + "+1 end\n").status, 0);
  const std::string named = ReadFile(ref / "top.dat");
  ASSERT_EQ(NameAt(named, 0, 12), "Vasya");
  for (const int after_ms : {0, 1, 2, 50, 3000}) {
    SCOPED_TRACE("crash " + std::to_string(after_ms) + " ms after the Enter");
    const fs::path dir = StartedDir("at" + std::to_string(after_ms));
    ExpectKilled(RunScript(
        kExe, dir,
        std::string(kPrelude) + kScoreName + "+" + std::to_string(after_ms) + " crash\n"));
    EXPECT_TRUE(Same(ReadFile(dir / "top.dat"), after_ms == 0 ? old_top : named));
    Restart(dir);
    EXPECT_TRUE(Same(ReadFile(dir / "top.dat"), after_ms == 0 ? old_top : named));
    EXPECT_FALSE(fs::exists(dir / "top.dat.tmp"));
  }
}

// A top.dat too short and a games.dat of the wrong size, as a start-up finds them.
struct Damaged {
  std::string top = std::string(100, '\x5A');
  std::string games = std::string(2514, '\x11');
  void Put(const fs::path& dir) const {
    WriteFile(dir / "top.dat", top);
    WriteFile(dir / "games.dat", games);
  }
};

TEST_F(Crash, KilledAtTimeZeroTheRebuildIsWholeAndTheDamagedFilesKept) {
  const Damaged damaged;
  const fs::path ref = Dir("reference");
  Furnish(kData, ref);
  damaged.Put(ref);
  ASSERT_EQ(RunScript(kExe, ref, "date 2001-03-05\n@0 end\n").status, 0);
  const fs::path dir = Dir("killed");
  Furnish(kData, dir);
  damaged.Put(dir);
  ExpectKilled(RunScript(kExe, dir, "date 2001-03-05\n@0 crash\n"));
  for (const char* name : {"top.dat", "games.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Same(ReadFile(dir / name), ReadFile(ref / name)));
    EXPECT_EQ(fs::file_size(dir / name), std::string(name) == "top.dat" ? 240u : 2515u);
  }
  EXPECT_TRUE(Same(ReadFile(dir / "top.dat.damaged"), damaged.top));
  EXPECT_TRUE(Same(ReadFile(dir / "games.dat.damaged"), damaged.games));
  Restart(dir);
  EXPECT_FALSE(fs::exists(dir / "top.dat.damaged1")) << "the rebuilt files are accepted";
  EXPECT_FALSE(fs::exists(dir / "games.dat.damaged1"));
}

// Kills a run of `script` at `count` moments spread over its wall time; `check` looks at the
// directory after each kill. Returns how many kills came before the run's end.
template <typename Prepare, typename Check>
int KillAtRandomMoments(const fs::path& base, const std::string& script, int count, Prepare prepare,
                        Check check) {
  const fs::path timing = FreshDir(base, "timing");
  prepare(timing);
  const double started = Now();
  const ChildEnd whole = RunScript(kExe, timing, script);
  EXPECT_TRUE(whole.exited && whole.status == 0) << Describe(whole) << whole.err;
  const double span = (Now() - started) * 1.1;
  Rng rng(20240601);
  int killed = 0;
  for (int k = 0; k < count; ++k) {
    const fs::path dir = FreshDir(base, "kill");
    prepare(dir);
    const Child child = StartScript(kExe, dir, script);
    // Half the kills anywhere, half in the last 40% of the run, where the writing is.
    const double u = static_cast<double>(rng.Below(10000)) / 10000.0;
    const double at = span * (k % 2 == 0 ? u : 0.6 + 0.4 * u);
    while (Now() - child.started < at) {
    }
    kill(child.pid, SIGKILL);
    const ChildEnd end = WaitChild(child, 60);
    killed += !end.exited;
    check(dir, k);
  }
  return killed;
}

TEST_F(Crash, KilledAtRandomMomentsWhileSavingEverySlotIsOldOrNew) {
  // Five saves, into slots 0 to 4 in turn, each under its own name.
  std::string script = kPrelude;
  for (int n = 0; n < 5; ++n) {
    script += n == 0 ? "@5500 F2\n" : "+50 F2\n";
    for (int d = 0; d < n; ++d) script += "+50 Down\n";
    script += "+100 Enter\n+50 Backspace\n+20 Backspace\n+20 Backspace\n+20 Backspace\n";
    script += "+50 \"K" + std::to_string(n + 1) + "\"\n+100 Enter\n";
  }
  script += "+300 end\n";
  const fs::path first = StartedDir("first");
  const std::string old_games = ReadFile(first / "games.dat");
  const std::string old_top = ReadFile(first / "top.dat");
  const fs::path ref = Dir("reference");
  Furnish(kData, ref);
  WriteFile(ref / "games.dat", old_games);
  WriteFile(ref / "top.dat", old_top);
  ASSERT_EQ(RunScript(kExe, ref, script).status, 0);
  const std::string saved = ReadFile(ref / "games.dat");
  for (int n = 0; n < 5; ++n) {
    ASSERT_EQ(NameAt(Slot(saved, n), 0, 8), std::string("K").append(std::to_string(n + 1)));
  }

  int journals = 0, new_slots = 0;
  const auto prepare = [&](const fs::path& dir) {
    Furnish(kData, dir);
    WriteFile(dir / "games.dat", old_games);
    WriteFile(dir / "top.dat", old_top);
  };
  const auto check = [&](const fs::path& dir, int k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    journals += fs::exists(dir / kJournalName);
    Restart(dir);
    const std::string games = ReadFile(dir / "games.dat");
    ASSERT_EQ(games.size(), 2515u);
    bool older_all_new = true;
    for (int n = 0; n < 5; ++n) {
      const bool is_new = Slot(games, n) == Slot(saved, n);
      EXPECT_TRUE(is_new || Slot(games, n) == Slot(old_games, n)) << "slot " << n << " is torn";
      // The saves come one after another, each synced before the next begins.
      EXPECT_TRUE(!is_new || older_all_new) << "slot " << n << " is saved, an earlier one not";
      older_all_new = older_all_new && is_new;
      new_slots += is_new;
    }
    EXPECT_FALSE(fs::exists(dir / kJournalName));
  };
  const int kills = KillAtRandomMoments(Dir("random"), script, 150, prepare, check);
  std::cout << "[ kills ] " << kills << " of 150 runs killed while saving; " << journals
            << " left a journal; " << new_slots << " slots found saved\n";
  RecordProperty("kills", kills);
  EXPECT_GT(kills, 0) << "no kill landed before the end of a run";
}

TEST_F(Crash, KilledAtRandomMomentsAroundAScoreNameTopDatIsOldOrNew) {
  const std::string script = std::string(kPrelude) + kScoreName + "+300 end\n";
  const fs::path first = StartedDir("first");
  const std::string old_top = ReadFile(first / "top.dat");
  const std::string old_games = ReadFile(first / "games.dat");
  const fs::path ref = Dir("reference");
  Furnish(kData, ref);
  WriteFile(ref / "top.dat", old_top);
  WriteFile(ref / "games.dat", old_games);
  ASSERT_EQ(RunScript(kExe, ref, script).status, 0);
  const std::string named = ReadFile(ref / "top.dat");
  ASSERT_EQ(NameAt(named, 0, 12), "Vasya");
  int found_new = 0;
  const auto prepare = [&](const fs::path& dir) {
    Furnish(kData, dir);
    WriteFile(dir / "top.dat", old_top);
    WriteFile(dir / "games.dat", old_games);
  };
  const auto check = [&](const fs::path& dir, int k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    const std::string top = ReadFile(dir / "top.dat");
    EXPECT_TRUE(top == old_top || top == named) << "top.dat is torn: " << top.size() << " bytes";
    Restart(dir);
    EXPECT_TRUE(Same(ReadFile(dir / "top.dat"), top)) << "the next start keeps what it finds";
    EXPECT_FALSE(fs::exists(dir / "top.dat.tmp"));
    EXPECT_FALSE(fs::exists(dir / "top.dat.damaged"));
    found_new += top == named;
  };
  const int kills = KillAtRandomMoments(Dir("random"), script, 150, prepare, check);
  std::cout << "[ kills ] " << kills << " of 150 runs killed around the name entry; " << found_new
            << " found the name on disk\n";
  RecordProperty("kills", kills);
  EXPECT_GT(kills, 0) << "no kill landed before the end of a run";
}

TEST_F(Crash, KilledAtRandomMomentsDuringARebuildNothingIsLost) {
  const Damaged damaged;
  const std::string script = "date 2001-03-05\n@0 end\n";
  const fs::path ref = Dir("reference");
  Furnish(kData, ref);
  damaged.Put(ref);
  ASSERT_EQ(RunScript(kExe, ref, script).status, 0);
  const std::string new_top = ReadFile(ref / "top.dat");
  const std::string new_games = ReadFile(ref / "games.dat");
  int replaced = 0, partial_copies = 0;
  const auto prepare = [&](const fs::path& dir) {
    Furnish(kData, dir);
    damaged.Put(dir);
  };
  const auto check = [&](const fs::path& dir, int k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    const std::string top = ReadFile(dir / "top.dat");
    const std::string games = ReadFile(dir / "games.dat");
    EXPECT_TRUE(top == damaged.top || top == new_top) << "top.dat is torn";
    EXPECT_TRUE(games == damaged.games || games == new_games) << "games.dat is torn";
    // A file is replaced only once its damaged content is kept whole.
    if (top == new_top) {
      EXPECT_TRUE(Same(ReadFile(dir / "top.dat.damaged"), damaged.top));
    }
    if (games == new_games) {
      EXPECT_TRUE(Same(ReadFile(dir / "games.dat.damaged"), damaged.games));
    }
    replaced += (top == new_top) + (games == new_games);
    Restart(dir);
    EXPECT_TRUE(Same(ReadFile(dir / "top.dat"), new_top));
    EXPECT_TRUE(Same(ReadFile(dir / "games.dat"), new_games));
    // The damaged content is kept whole under some name: nothing the player had is lost.
    bool top_kept = false, games_kept = false;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      const std::string bytes = ReadFile(entry.path());
      top_kept = top_kept || (name.starts_with("top.dat.damaged") && bytes == damaged.top);
      games_kept = games_kept || (name.starts_with("games.dat.damaged") && bytes == damaged.games);
      const bool partial = (name.starts_with("top.dat.damaged") && bytes != damaged.top) ||
                           (name.starts_with("games.dat.damaged") && bytes != damaged.games);
      partial_copies += partial;
    }
    EXPECT_TRUE(top_kept);
    EXPECT_TRUE(games_kept);
  };
  const int kills = KillAtRandomMoments(Dir("random"), script, 150, prepare, check);
  std::cout << "[ kills ] " << kills << " of 150 start-ups killed over damaged files; " << replaced
            << " files found already rebuilt; " << partial_copies << " kept copies cut short\n";
  EXPECT_EQ(partial_copies, 0) << "a kept copy is whole once it has its name";
  RecordProperty("kills", kills);
  EXPECT_GT(kills, 0) << "no kill landed before the end of a run";
}

// A kept copy is whole as soon as it has its name: a kill while a large damaged games.dat is
// being copied never leaves a kept copy cut short. What is kept of it is its first 64 KiB.
TEST_F(Crash, KilledWhileKeepingACopyNoCopyIsCutShort) {
  const std::string big(64 << 20, '\x22');
  const fs::path dir = Dir("big");
  Furnish(kData, dir);
  WriteFile(dir / "games.dat", big);
  const Child child = StartScript(kExe, dir, "date 2001-03-05\n@0 end\n");
  const fs::path copy = dir / "games.dat.damaged";
  while (!fs::exists(copy) && Now() - child.started < 60) {
  }
  kill(child.pid, SIGKILL);
  // Only 64 KiB are copied: the run may be over before the kill lands.
  const ChildEnd end = WaitChild(child, 60);
  EXPECT_TRUE(end.exited ? end.status == 0 : end.signal == SIGKILL) << Describe(end) << end.err;
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_TRUE(Same(ReadFile(copy), big.substr(0, 64 << 10))) << "a kept copy cut short by the kill";
}

// The journal format of the records: magic, slot (16 bits), the slot's 503 bytes, CRC-32.
std::string Journal(int slot, const std::string& bytes503) {
  std::string j = "VXJ1";
  j += static_cast<char>(slot);
  j += '\0';
  j += bytes503;
  const uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(j.data()), j.size());
  for (int k = 0; k < 4; ++k) j += static_cast<char>(crc >> (8 * k));
  return j;
}

TEST_F(Crash, AJournalLeftByAKillIsAppliedAtTheNextStart) {
  const fs::path ref = StartedDir("reference");
  const std::string old_games = ReadFile(ref / "games.dat");
  ASSERT_EQ(RunScript(kExe, ref, std::string(kPrelude) + kSave + "+1 end\n").status, 0);
  const std::string saved = ReadFile(ref / "games.dat");
  const std::string journal = Journal(1, Slot(saved, 1));
  ASSERT_EQ(journal.size(), kJournalBytes);

  struct Case {
    const char* what;
    std::string journal;
    bool applied;
  };
  const Case cases[] = {
      {"a whole journal", journal, true},
      {"a journal cut short", journal.substr(0, 300), false},
      {"a journal with a wrong checksum", journal.substr(0, 500) + "X" + journal.substr(501),
       false},
      {"an empty journal", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = StartedDir("journal");
    WriteFile(dir / "games.dat", old_games);
    WriteFile(dir / kJournalName, c.journal);
    Restart(dir);
    EXPECT_TRUE(Same(ReadFile(dir / "games.dat"), c.applied ? saved : old_games));
    EXPECT_FALSE(fs::exists(dir / kJournalName));
  }

  // A real one: the kill lands while the journal is on disk (watched for, then killed at once).
  int caught = 0, tries = 0;
  for (; tries < 60 && caught < 3; ++tries) {
    const fs::path dir = StartedDir("watch");
    const Child child = StartScript(kExe, dir, std::string(kPrelude) + kSave + "+300 end\n");
    const fs::path watched = dir / kJournalName;
    while (!fs::exists(watched) && Now() - child.started < 30) {
      if (waitpid(child.pid, nullptr, WNOHANG) == child.pid) break;
    }
    kill(child.pid, SIGKILL);
    WaitChild(child, 30);
    const std::string left = ReadFile(watched);
    caught += fs::exists(watched);
    Restart(dir);
    const std::string games = ReadFile(dir / "games.dat");
    EXPECT_TRUE(games == saved || games == old_games) << "games.dat is torn";
    if (left == journal) {
      EXPECT_TRUE(Same(games, saved)) << "a whole journal is applied";
    }
    EXPECT_FALSE(fs::exists(watched));
  }
  std::cout << "[ kills ] " << tries << " kills watching for the journal; " << caught
            << " left one on disk\n";
}

}  // namespace
}  // namespace vorbalix::soak

namespace vorbalix::soak {
namespace {

// Two games started together in one directory (two windows from the launcher, say), each
// ending its game with a name in the score table: both names are in top.dat afterwards.
TEST_F(Crash, TwoGamesInOneDirectoryBothNamesAreKept) {
  const std::string score_name[2] = {"Vasya", "Petya"};
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const fs::path dir = StartedDir("shared" + std::to_string(run));
    Child children[2];
    for (int k = 0; k < 2; ++k) {
      const fs::path script = dir.parent_path() / ("game" + std::to_string(k) + ".txt");
      WriteFile(script, std::string(kPrelude) + "@5500 Esc\n+300 Enter\n+800 \"" + score_name[k] +
                            "\"\n+300 Enter\n+300 end\n");
      children[k] =
          StartChild({kExe, "--headless", "--dir", dir.string(), "--script", script.string()},
                     dir.parent_path(), "game" + std::to_string(k));
    }
    for (const Child& child : children) {
      const ChildEnd end = WaitChild(child, 120);
      EXPECT_TRUE(end.exited && end.status == 0) << Describe(end) << end.err;
    }
    const std::string top = ReadFile(dir / "top.dat");
    ASSERT_EQ(top.size(), 240u);
    std::vector<std::string> names;
    for (size_t at = 0; at < 240; at += 24) names.push_back(NameAt(top, at, 12));
    for (const std::string& name : score_name) {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " lost";
    }
  }
}

}  // namespace
}  // namespace vorbalix::soak
