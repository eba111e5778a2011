// Every data file and picture missing, empty, a byte short, a byte long, random or all 0xFF, and
// the record files with impossible values: the real program starts, plays a new game, saves,
// loads, shows the help and quits through the menu with status 0, replacing only what it must
// and keeping a copy of what it replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <optional>

#include "game_dir.h"
#include "platform/cp866.h"
#include "screen/text.h"
#include "soak_script.h"

namespace vorbalix::soak {
namespace {

const std::string kExe = VORBALIX_EXE;
const fs::path kData = fs::path(VORBALIX_BINARY_DIR) / "data";
constexpr const char* kPictures[] = {"title.dat", "menu.dat",  "list.dat",  "best.dat", "help1.dat",
                                     "help2.dat", "help3.dat", "help4.dat", "help5.dat"};

bool IsPicture(const std::string& file) {
  for (const char* p : kPictures) {
    if (file == p) return true;
  }
  return false;
}

// The place of `text` (CP866) on a raw screenshot, drawn in one colour in the 8x8 font: every
// set pixel of its glyphs in that colour and no unset one. The screen is 64,000 indices.
bool ShowsText(const std::string& raw, const std::string& text) {
  if (raw.size() < 64000 || text.empty()) return false;
  const int w = 8 * static_cast<int>(text.size());
  const auto set = [&](int dx, int dy) {
    const auto glyph = static_cast<uint8_t>(text[dx / 8]);
    return (Font8x8[glyph * 8 + dy] >> (7 - dx % 8)) & 1;
  };
  int first_x = 0, first_y = 0;  // the first set pixel gives the colour
  while (!set(first_x, first_y)) {
    if (++first_x == w) first_x = 0, ++first_y;
  }
  for (int y = 0; y + 8 <= 200; ++y) {
    for (int x = 0; x + w <= 320; ++x) {
      const uint8_t colour = raw[(y + first_y) * 320 + x + first_x];
      bool all = true;
      for (int dy = 0; dy < 8 && all; ++dy) {
        for (int dx = 0; dx < w && all; ++dx) {
          all = (static_cast<uint8_t>(raw[(y + dy) * 320 + x + dx]) == colour) == bool(set(dx, dy));
        }
      }
      if (all) return true;
    }
  }
  return false;
}

// The score table's window: its frame of colour 255 along row 54 and down column 2.
bool ShowsScoreTable(const std::string& raw) {
  if (raw.size() < 64000) return false;
  for (int x = 2; x <= 312; ++x) {
    if (static_cast<uint8_t>(raw[54 * 320 + x]) != 255) return false;
  }
  for (int y = 54; y <= 184; ++y) {
    if (static_cast<uint8_t>(raw[y * 320 + 2]) != 255) return false;
  }
  return true;
}

using Content = std::optional<std::string>;  // nothing: the file is missing

struct Case {
  std::string file;
  std::string variant;
  Content content;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file << ", " << c.variant;
}

// Values put at `offset` little-endian in `bytes`.
std::string Put(std::string bytes, size_t offset, std::initializer_list<uint8_t> values) {
  for (const uint8_t v : values) bytes.at(offset++) = static_cast<char>(v);
  return bytes;
}
std::string Put16(std::string bytes, size_t offset, int16_t v) {
  return Put(std::move(bytes), offset,
             {static_cast<uint8_t>(v), static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8)});
}

// Slot 3 (index 2) of games.dat holds the impossible values; the game is asked to load it.
constexpr size_t kSlot = 2 * 503;
constexpr size_t kParty = kSlot + 451;

std::vector<Case> ImpossibleValues(const std::string& top, const std::string& games,
                                   const std::string& levels, const std::string& colors) {
  std::vector<Case> cases;
  const auto add = [&](const char* file, const char* variant, std::string bytes) {
    cases.push_back({file, variant, std::move(bytes)});
  };
  std::string names = top;
  for (size_t k = 0; k < 240; k += 24) {
    for (size_t c = 0; c < 12; ++c) names[k + c] = static_cast<char>(0xDB);
  }
  add("top.dat", "names without terminators", names);
  std::string huge = top;
  for (size_t k = 0; k < 240; k += 24) {
    huge = Put(huge, k + 12, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 200, 99, 0xFF, 0xFF});
  }
  add("top.dat", "huge scores and levels, impossible dates", huge);
  add("top.dat", "scores out of order", Put(top, 9 * 24 + 12, {0x10, 0x27, 0, 0}));

  add("games.dat", "hero off the screen",
      Put16(Put16(games, kSlot + 411, -5000), kSlot + 413, 30000));
  add("games.dat", "monster off the screen", Put16(games, kSlot + 419 + 8 + 2, 319));
  add("games.dat", "Tempo 0", Put16(games, kParty + 0x10, 0));
  add("games.dat", "Tempo negative", Put16(games, kParty + 0x10, -18));
  add("games.dat", "ActiveMonsters 9", Put(games, kParty + 0x1B, {9}));
  add("games.dat", "cell codes without a sprite", Put(games, kSlot + 8 + 100, {100, 150, 200}));
  add("games.dat", "direction 200", Put(games, kSlot + 411 + 4, {200}));
  add("games.dat", "tunnel -5000", Put16(games, kSlot + 399, -5000));
  add("games.dat", "sprite 250", Put(games, kSlot + 411 + 5, {250}));
  add("games.dat", "DotsLeft negative", Put16(games, kParty + 0x12, -1));
  add("games.dat", "bonus item off the grid",
      Put16(Put(games, kParty + 0x1E, {1}), kParty + 0x22, 7));
  add("games.dat", "unknown effect", Put(games, kParty + 0x1A, {77}));
  add("games.dat", "MazeNo 0", Put(games, kParty, {0, 0, 0, 0}));
  add("games.dat", "name without terminator",
      Put(games, kSlot, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
  add("games.dat", "MazeNo and ColorSetNo past the files",
      Put(Put(games, kParty, {0xFF, 0xFF, 0xFF, 0x7F}), kParty + 8, {0xFF, 0xFF, 0xFF, 0xFF}));

  std::string cells = levels;
  for (size_t k = 0; k < cells.size(); k += 403) cells = Put(cells, k + 30, {100, 120, 140, 160});
  add("levels.dat", "cell codes without a sprite", cells);
  std::string tunnels = levels;
  for (size_t k = 0; k < tunnels.size(); k += 403) {
    tunnels = Put16(Put16(Put16(tunnels, k + 391, -5000), k + 393, 30000), k + 395, 77);
  }
  add("levels.dat", "tunnel values -5000 and 30000", tunnels);
  std::string open = levels;
  for (size_t k = 0; k < open.size(); k += 403) {
    for (size_t c = 0; c < 23; ++c) open[k + c] = 3;  // the outer wall turned to dots
  }
  add("levels.dat", "no outer wall", open);
  add("colors.dat", "components above 63", std::string(colors.size(), '\xC8'));
  add("colors.dat", "one colour set", colors.substr(0, 9));
  return cases;
}

std::vector<Case> AllCases(const std::string& top, const std::string& games) {
  std::vector<Case> cases;
  Rng rng(777);
  for (const char* file :
       {"levels.dat", "colors.dat", "palette.dat", "top.dat", "games.dat", "title.dat", "menu.dat",
        "list.dat", "best.dat", "help1.dat", "help2.dat", "help3.dat", "help4.dat", "help5.dat"}) {
    const std::string name = file;
    const std::string original = name == "top.dat"     ? top
                                 : name == "games.dat" ? games
                                                       : ReadFile(kData / name);
    std::string random(original.size(), '\0');
    for (char& c : random) c = static_cast<char>(rng.Below(256));
    cases.push_back({name, "missing", std::nullopt});
    cases.push_back({name, "empty", std::string()});
    cases.push_back({name, "one byte short", original.substr(0, original.size() - 1)});
    cases.push_back({name, "one byte long", original + '\x5A'});
    cases.push_back({name, "random bytes", random});
    // levels.dat of all 0xFF holds no dot: see DISABLED_LevelsWithoutDotsLetThePlayerOut.
    if (name != "levels.dat")
      cases.push_back({name, "all 0xFF", std::string(original.size(), '\xFF')});
  }
  const std::vector<Case> more =
      ImpossibleValues(top, games, ReadFile(kData / "levels.dat"), ReadFile(kData / "colors.dat"));
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

class DamagedFiles : public ::testing::TestWithParam<Case> {
 protected:
  // top.dat and games.dat as the first start makes them.
  static void SetUpTestSuite() {
    const fs::path dir = FreshDir(PrivateBase(), "first");
    Furnish(kData, dir);
    const ChildEnd end = RunScript(kExe, dir, "date 2001-03-05\n@100 end\n");
    ASSERT_EQ(end.status, 0) << end.err;
    first_top_ = ReadFile(dir / "top.dat");
    first_games_ = ReadFile(dir / "games.dat");
  }
  static void TearDownTestSuite() { fs::remove_all(PrivateBase()); }
  // CTest runs the cases in parallel, each in a process of its own.
  static fs::path PrivateBase() {
    return fs::path(::testing::TempDir()) / "damaged" / ("pid-" + std::to_string(getpid()));
  }
  static std::string first_top_, first_games_;
};
std::string DamagedFiles::first_top_, DamagedFiles::first_games_;

// The keys of one session. `help_page` is the page whose file is damaged (0: none).
std::string Session(bool title_unreadable, int help_page, const std::string& ending) {
  std::string s = "seed 5\ndate 2001-03-05\n";
  s += title_unreadable ? "@500 shot question-title.raw\n@1000 Enter\n@1500 Space\n"
                        : "@1000 Space\n";
  s += "@2000 Enter\n";  // new game; its count-down drops keys until about 5 s
  s += "@5500 F2\n+300 Down\n+300 Enter\n+200 Backspace\n+20 Backspace\n+20 Backspace\n"
       "+20 Backspace\n+20 Backspace\n+20 Backspace\n+20 Backspace\n+100 \"Kolya\"\n"
       "+300 Enter\n";  // saved into slot 2 (seven Backspaces clear any old name)
  s += "+300 F3\n+200 Down\n+200 Down\n+200 Enter\n+100 p\n";  // load slot 3, or pause
  s += "+3500 F3\n+200 Down\n+200 Enter\n+100 p\n";            // load slot 2 (the save)
  // A count-down after a load drops the "p"; without one the game waits paused for the F1.
  s += "+3500 F1\n";
  const int enters = std::max(help_page, 1);
  for (int k = 1; k <= enters; ++k) {
    if (k == help_page) s += "+200 shot question-help.raw\n";
    s += "+400 Enter\n";
  }
  s += "+400 Esc\n+300 Esc\n+300 Enter\n";  // help left, "Прервать игру?" yes
  return s + ending;
}

TEST_P(DamagedFiles, StartsPlaysSavesLoadsAndQuits) {
  const Case& c = GetParam();
  const fs::path base = PrivateBase();
  const auto prepare = [&](const std::string& name) {
    const fs::path dir = FreshDir(base, name);
    Furnish(kData, dir);
    WriteFile(dir / "top.dat", first_top_);
    WriteFile(dir / "games.dat", first_games_);
    std::error_code error;
    fs::remove(dir / c.file, error);
    if (c.content) WriteFile(dir / c.file, *c.content);
    return dir;
  };
  const bool unreadable = IsPicture(c.file) && (!c.content || c.content->size() < 128);
  const bool title_unreadable = unreadable && c.file == "title.dat";
  const int help_page = c.file.starts_with("help") ? c.file[4] - '0' : 0;

  // First as far as the end of the game, to see whether the score table asks for a name.
  const fs::path probe = prepare("probe");
  const ChildEnd probed = RunScript(
      kExe, probe, Session(title_unreadable, help_page, "+1500 shot probe.raw\n+10 end\n"));
  ASSERT_TRUE(probed.exited && probed.status == 0) << Describe(probed) << probed.err;
  const bool asks_name = ShowsScoreTable(ReadFile(probe / "probe.raw"));

  const fs::path dir = prepare("run");
  const std::string ending = std::string(asks_name ? "+800 \"Zed\"\n+300 Enter\n" : "") +
                             "+1000 Esc\n+300 Enter\n+2000 shot late.raw\n";
  const ChildEnd end = RunScript(kExe, dir, Session(title_unreadable, help_page, ending));

  ASSERT_FALSE(end.timed_out);
  EXPECT_TRUE(end.exited && end.status == 0) << Describe(end);
  EXPECT_FALSE(SanitizerReport(end.err)) << end.err;
  EXPECT_EQ(end.err, "");
  EXPECT_FALSE(fs::exists(dir / "late.raw")) << "the game did not quit through the menu";

  // The files the game only reads are as they were.
  for (const char* name : kShippedFiles) {
    if (name == c.file) {
      EXPECT_EQ(fs::exists(dir / name), c.content.has_value());
      if (c.content) {
        EXPECT_TRUE(ReadFile(dir / name) == *c.content) << name << " was changed";
      }
    } else {
      EXPECT_TRUE(ReadFile(dir / name) == ReadFile(kData / name)) << name << " was changed";
    }
  }

  // top.dat: a short one is replaced by the default table, its old content kept.
  const std::string top = ReadFile(dir / "top.dat");
  const bool top_replaced = c.file == "top.dat" && (!c.content || c.content->size() < 240);
  ASSERT_GE(top.size(), 240u);
  if (top_replaced) {
    EXPECT_EQ(top.size(), 240u);
    EXPECT_EQ(NameAt(top, asks_name ? 24 : 0, 12), "Vorbalix   ");
  } else if (c.file == "top.dat" && c.content->size() > 240) {
    EXPECT_EQ(top.substr(240), c.content->substr(240)) << "bytes past the table stay";
  }
  if (asks_name) {
    EXPECT_EQ(NameAt(top, 0, 12), "Zed");
  }
  const bool best_shows = !(c.file == "best.dat" && unreadable);
  if (best_shows && c.file != "levels.dat" && c.file != "top.dat") {
    EXPECT_TRUE(asks_name) << "a score above 0 enters the default table";
  }

  // games.dat: one of the wrong size becomes five empty slots; the save is in slot 2.
  const std::string games = ReadFile(dir / "games.dat");
  const bool games_replaced = c.file == "games.dat" && (!c.content || c.content->size() != 2515);
  ASSERT_EQ(games.size(), 2515u);
  const bool list_shows = !(c.file == "list.dat" && unreadable);
  EXPECT_EQ(NameAt(Slot(games, 1), 0, 8), list_shows ? "Kolya" : "Void");
  if (games_replaced) {
    for (const int n : {0, 2, 3, 4}) EXPECT_EQ(NameAt(Slot(games, n), 0, 8), "Void") << n;
  }
  for (const auto& [name, replaced] : {std::pair{std::string("top.dat"), top_replaced},
                                       std::pair{std::string("games.dat"), games_replaced}}) {
    const bool kept = replaced && c.content.has_value();
    EXPECT_EQ(fs::exists(dir / (name + ".damaged")), kept) << name;
    if (kept) {
      EXPECT_TRUE(ReadFile(dir / (name + ".damaged")) == *c.content) << name;
    }
    EXPECT_FALSE(fs::exists(dir / (name + ".tmp")));
  }
  EXPECT_FALSE(fs::exists(dir / "games.dat.journal"));

  // A picture the slideshow cannot show asks whether to go on, naming the file.
  if (title_unreadable || (unreadable && help_page > 0)) {
    const std::string shot =
        ReadFile(dir / (title_unreadable ? "question-title.raw" : "question-help.raw"));
    EXPECT_TRUE(ShowsText(shot, CP866("Продолжить?").c_str())) << "no question on the screen";
    EXPECT_TRUE(ShowsText(shot, c.file)) << "the question does not name " << c.file;
  }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.file + "_" + info.param.variant;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// The cases need the first start's files, so they are made when the suite is listed.
std::vector<Case> Cases() {
  // A directory of this process's own, removed with all it holds: listing the tests (as the build
  // does) leaves nothing behind.
  const fs::path dir = FreshDir(
      fs::path(::testing::TempDir()) / ("vorbalix-damaged-cases-" + std::to_string(getpid())),
      "cases");
  Furnish(kData, dir);
  const ChildEnd end = RunScript(kExe, dir, "date 2001-03-05\n@100 end\n");
  std::vector<Case> cases;
  if (end.status == 0) cases = AllCases(ReadFile(dir / "top.dat"), ReadFile(dir / "games.dat"));
  fs::remove_all(dir.parent_path());
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, DamagedFiles, ::testing::ValuesIn(Cases()), CaseName);

// levels.dat of all 0xFF: every cell 255 (the den block), no dot in any maze. Each level clears
// as soon as its count-down ends and the count-downs empty the keyboard, so only a key that
// comes during the last note of a count-down gets through: a player holding Esc leaves. The
// keys: a new game, Enter on the completion screen, then Esc and Enter pairs ten times a second
// ("Прервать игру?" yes, then "Закончить игру?" yes).
TEST(DamagedLevels, AllFFLevelsClearAtOnceAndThePlayerStillLeaves) {
  const fs::path dir = FreshDir(fs::path(::testing::TempDir()) / "damaged-no-dots", "game");
  Furnish(kData, dir);
  const std::string levels(806, '\xFF');
  WriteFile(dir / "levels.dat", levels);
  std::string script = "date 2001-03-05\n@1000 Space\n@2000 Enter\n@12000 shot done.raw\n";
  script += "@20000 Enter\n";
  for (int k = 0; k < 300; ++k) script += "+90 Esc\n+10 Enter\n";
  script += "+5000 shot late.raw\n";
  const ChildEnd end = RunScript(kExe, dir, script);
  EXPECT_TRUE(end.exited && end.status == 0) << Describe(end);
  EXPECT_EQ(end.err, "");
  EXPECT_TRUE(ShowsText(ReadFile(dir / "done.raw"), CP866("Нажмите клавишу...").c_str()))
      << "the completion screen after the second maze";
  EXPECT_FALSE(fs::exists(dir / "late.raw")) << "the game did not quit through the menu";
  EXPECT_TRUE(ReadFile(dir / "levels.dat") == levels);
}

// A top.dat or games.dat made where none was follows the umask: no other local user may
// rewrite the player's scores and saved games.
TEST(DamagedStartUp, FilesMadeAtStartUpFollowTheUmask) {
  const fs::path dir = FreshDir(fs::path(::testing::TempDir()) / "damaged-umask", "game");
  Furnish(kData, dir);
  const mode_t old_mask = umask(022);
  const ChildEnd end = RunScript(kExe, dir, "date 2001-03-05\n@100 end\n");
  umask(old_mask);
  ASSERT_EQ(end.status, 0);
  for (const char* name : {"top.dat", "games.dat"}) {
    const auto perms = fs::status(dir / name).permissions();
    EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none)
        << name << " is writable by everyone";
  }
}

}  // namespace
}  // namespace vorbalix::soak
