// Whole sessions of vorbalix-edit, headless, with keys and the pointer: a maze built from a blank
// frame, a rule broken and mended, undo and redo, a test game, a save; the saved levels.dat then
// passes the level tool's check and plays in vorbalix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "app/run.h"
#include "editor/document.h"
#include "editor/editing.h"
#include "editor_fixture.h"
#include "platform/cp866.h"

namespace vorbalix::testing {
namespace {

const fs::path kData = fs::path(VORBALIX_BINARY_DIR) / "data";

int RunIn(const fs::path& dir, const std::string& command) {
  const std::string line = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                           "' XDG_DATA_HOME= XDG_CONFIG_HOME= " + command +
                           " >out.txt 2>err.txt </dev/null";
  const int raw = std::system(line.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The pixel in the middle of a cell, as a script's pointer item takes it.
std::string Cell(int row, int col) {
  return std::to_string(col * 13 + 16) + " " + std::to_string(row * 11 + 17);
}

class Session : public EditorTest {
 protected:
  void Furnish() {
    for (const auto& entry : fs::directory_iterator(kData)) {
      if (entry.path().extension() == ".dat") {
        fs::copy_file(entry.path(), dir_ / entry.path().filename());
      }
    }
  }
  // Puts a raw screenshot on the screen, for the checks of the fixture.
  void Show(const char* shot) {
    const std::string raw = ReadFile(dir_ / shot);
    ASSERT_EQ(raw.size(), 64000u + 768u) << shot;
    std::copy(raw.begin(), raw.begin() + 64000, platform::FrameBuffer());
  }
  bool Named(const char* utf8_start) {
    std::string text;
    for (size_t i = 0; i < std::string_view(utf8_start).size();) {
      const char32_t c = cp866::DecodeUtf8(std::string_view(utf8_start), i);
      text += static_cast<char>(c < 0x80 ? c : cp866::FromCodePoint(c));
    }
    return ShowsText(88, 2, 12, text.c_str());
  }
  bool Ready() { return ShowsText(320 - 8 * 13, 2, 10, CP866("готово к игре")); }
};

std::string SessionScript() {
  std::string s =
      "@200 Insert\n+200 Esc\n+200 key 7700\n"  // a blank frame, moved to the front (Ctrl+Home)
      "+100 drag " +
      Cell(3, 2) + " " + Cell(3, 8) +
      "\n"  // a wall across row 3
      "+100 3\n+100 click " +
      Cell(1, 1) +
      "\n"  // a pill in the corner
      "+100 1\n+100 click " +
      Cell(5, 11) +
      "\n"  // a wall over the den's way out
      "+100 shot broken.raw\n"
      "+100 key 2C1A\n+100 shot undone.raw\n"  // Ctrl+Z
      "+100 key 1519\n+100 shot redone.raw\n"  // Ctrl+Y
      "+100 click " +
      Cell(5, 11) + " right\n+100 shot mended.raw\n";
  // The keyboard alone: the cursor to (12, 3), a wall there and, drawing as it moves, to (12, 7).
  for (int k = 0; k < 8; ++k) s += "+50 Left\n";
  for (int k = 0; k < 7; ++k) s += "+50 Down\n";
  s += "+100 Space\n+100 Tab\n";
  for (int k = 0; k < 4; ++k) s += "+50 Right\n";
  s += "+100 Tab\n+100 F6\n";
  for (int k = 0; k < 12; ++k) s += "+20 Backspace\n";
  s += "+100 \"Мой первый\"\n+100 Enter\n";
  // Test play: after the count-down the hero runs left; Esc and Enter abandon the game.
  s += "+100 F5\n+3500 Left\n+1000 shot play1.raw\n+300 shot play2.raw\n";
  s += "+100 Esc\n+300 Enter\n+500 shot back.raw\n";
  s += "+1000 F2\n+100 shot saved.raw\n+100 Esc\n";
  return s;
}

uint8_t At(const std::string& levels, int maze, int row, int col) {
  return static_cast<uint8_t>(levels[maze * mazesrc::kRecordBytes + row * kCols + col]);
}

TEST_F(Session, BuildBreakMendUndoPlaySaveThenPlayInTheGame) {
  Furnish();
  const std::string shipped = ReadFile(dir_ / "levels.dat");
  WriteFile(dir_ / "session.txt", SessionScript());
  ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --headless --dir . --script session.txt"), 0)
      << ReadFile(dir_ / "err.txt");

  Show("broken.raw");
  EXPECT_TRUE(CellFramed(5, 11, 12) || CellFramed(5, 11, 15));
  EXPECT_TRUE(Named("выход из логова закрыт"));
  Show("undone.raw");
  EXPECT_TRUE(Ready());
  Show("redone.raw");
  EXPECT_TRUE(Named("выход из логова закрыт"));
  Show("mended.raw");
  EXPECT_TRUE(Ready());

  // In the game the hero ran: the row of his start changed between two moments of play.
  const std::string play1 = ReadFile(dir_ / "play1.raw"), play2 = ReadFile(dir_ / "play2.raw");
  const int row9 = (9 * 11 + 12) * 320;
  EXPECT_FALSE(play1.substr(row9, 11 * 320) == play2.substr(row9, 11 * 320));
  Show("back.raw");
  EXPECT_TRUE(ShowsText(88, 2, 14, CP866("игра прервана")));
  Show("saved.raw");
  EXPECT_TRUE(ShowsText(88, 2, 10, CP866("сохранено: 23")));

  const std::string saved = ReadFile(dir_ / "levels.dat");
  ASSERT_EQ(saved.size(), shipped.size() + mazesrc::kRecordBytes);
  EXPECT_EQ(ReadFile(dir_ / "levels.dat.bak"), shipped);
  EXPECT_EQ(saved.substr(mazesrc::kRecordBytes), shipped);  // the old mazes follow the new one
  for (int col = 2; col <= 8; ++col) EXPECT_TRUE(mazesrc::IsWallPiece(At(saved, 0, 3, col)));
  for (int col = 3; col <= 7; ++col) EXPECT_TRUE(mazesrc::IsWallPiece(At(saved, 0, 12, col)));
  EXPECT_EQ(At(saved, 0, 1, 1), CELL_PILL);
  EXPECT_EQ(At(saved, 0, 5, 11), CELL_EMPTY);
  const std::string source = ReadFile(dir_ / "mazes" / "01-moy-pervyy.txt");
  EXPECT_EQ(source.substr(0, source.find('\n')), "title: Мой первый");
  EXPECT_EQ(RunIn(dir_, "'" VORBALIX_LEVELS_TOOL "' check levels.dat"), 0);

  // The game's first level is the new maze, drawn as the editor drew it.
  WriteFile(dir_ / "game.txt", "@9000 Enter\n+1000 shot game.raw\n");
  ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EXE "' --headless --dir . --script game.txt --max-ms 11000"),
            0)
      << ReadFile(dir_ / "err.txt");
  const std::string game = ReadFile(dir_ / "game.raw"), edited = ReadFile(dir_ / "saved.raw");
  const auto rows = [](const std::string& shot, int first, int last) {
    return shot.substr((first * 11 + 12) * 320, (last - first + 1) * 11 * 320);
  };
  EXPECT_TRUE(rows(game, 0, 5) == rows(edited, 0, 5));
  EXPECT_TRUE(rows(game, 13, 16) == rows(edited, 13, 16));
}

// Leaving without saving takes Д or Y (in either layout); Esc, Enter (the yes of every other
// question) and any other key stay.
TEST_F(Session, LeavingWithChangesTakesAKeyOfItsOwn) {
  Furnish();
  const struct {
    const char* answer;
    bool leaves;
  } answers[] = {{"Esc", false},  {"Enter", false}, {"Space", false},
                 {"\"д\"", true}, {"y", true},      {"L", true}};
  for (const auto& a : answers) {
    fs::remove(dir_ / "stay.raw");
    fs::remove_all(dir_ / "mazes");  // and the work the last run kept
    WriteFile(dir_ / "leave.txt", "@200 click " + Cell(1, 2) + "\n+100 Esc\n+200 " + a.answer +
                                      "\n+200 shot stay.raw\n");
    ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --headless --dir . --script leave.txt"), 0);
    // The shot is taken only while the editor still runs.
    EXPECT_EQ(fs::exists(dir_ / "stay.raw"), !a.leaves) << a.answer;
    EXPECT_EQ(ReadFile(dir_ / "levels.dat"), ReadFile(kData / "levels.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "levels.dat.bak"));
  }
}

// A test game that ends by itself (the last dot eaten) finds the player still playing: the Esc
// and Enter meant to leave the game never reach the editor.
TEST_F(Session, KeysMeantForAnEndedTestGameNeverReachTheEditor) {
  Furnish();
  std::string source = ReadFile(fs::path(VORBALIX_SOURCE_DIR) / "data/levels/01-pervye-shagi.txt");
  std::replace(source.begin(), source.end(), '.', ' ');
  std::replace(source.begin(), source.end(), 'o', ' ');
  const size_t row9 = [&] {
    size_t at = 0;
    for (int line = 0; line < 10; ++line) at = source.find('\n', at) + 1;
    return at;
  }();
  source[row9 + 10] = '.';  // the one dot, left of the hero's start
  fs::create_directories(dir_ / "mazes");
  WriteFile(dir_ / "mazes" / "01-one-dot.txt", source);
  // The game is over some 750 ms after the hero sets off.
  WriteFile(dir_ / "play.txt", "@200 click " + Cell(1, 2) +
                                   "\n+100 F5\n+3500 Left\n+900 Esc\n+200 Enter\n"
                                   "+1500 shot after.raw\n");
  ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --headless --dir . --script play.txt"), 0);
  ASSERT_TRUE(fs::exists(dir_ / "after.raw"));
  Show("after.raw");
  EXPECT_TRUE(ShowsText(88, 2, 10, CP866("лабиринт пройден!")));
}

// A FOLDER on the command line holds the sources (taken from where the program started), the
// game directory keeps levels.dat; a --record of the session, keys and pointer, replays to the
// same files.
TEST_F(Session, FolderArgumentAndARecordingThatReplaysTheSession) {
  Furnish();
  fs::create_directories(dir_ / "game");
  for (const char* name : {"levels.dat", "colors.dat", "palette.dat"}) {
    fs::rename(dir_ / name, dir_ / "game" / name);
  }
  const std::string shipped = ReadFile(dir_ / "game" / "levels.dat");
  WriteFile(dir_ / "edit.txt", "@200 3\n+100 drag " + Cell(3, 2) + " " + Cell(3, 6) +
                                   "\n+100 PgDn\n" + "+100 click " + Cell(3, 3) +
                                   " right\n+100 F2\n+100 Esc\n");
  ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE
                        "' --headless --dir game --script edit.txt --record rec.txt my-mazes"),
            0)
      << ReadFile(dir_ / "err.txt");
  EXPECT_TRUE(fs::exists(dir_ / "my-mazes" / "01-pervye-shagi.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "game" / "mazes"));
  const std::string saved = ReadFile(dir_ / "game" / "levels.dat");
  EXPECT_EQ(ReadFile(dir_ / "game" / "levels.dat.bak"), shipped);
  EXPECT_FALSE(saved == shipped);
  const std::string recording = ReadFile(dir_ / "rec.txt");
  EXPECT_NE(recording.find(" pointer "), std::string::npos);

  // The same start, replayed from the recording.
  fs::remove_all(dir_ / "my-mazes");
  WriteFile(dir_ / "game" / "levels.dat", shipped);
  fs::remove(dir_ / "game" / "levels.dat.bak");
  ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --headless --dir game --script rec.txt my-mazes"),
            0);
  EXPECT_TRUE(ReadFile(dir_ / "game" / "levels.dat") == saved);
}

// A folder whose .txt files hold no maze (a typo in the title line, a readme in a folder given on
// the command line) opens on a blank maze, the files named as FILE:LINE; a save keeps them.
TEST_F(Session, AFolderWithoutAReadableMazeOpensAndASaveKeepsItsFiles) {
  struct Case {
    const char* folder;
    const char* file;
    const char* text;
    const char* argument;
  };
  for (const Case& c : {Case{"mazes", "01-mine.txt", "titel: typo\n", ""},
                        Case{"f", "readme.txt", "Hello!\n", " f"}}) {
    SCOPED_TRACE(c.file);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / c.folder);
    Furnish();
    WriteFile(dir_ / c.folder / c.file, c.text);
    WriteFile(dir_ / "s.txt", "@200 Esc\n+200 F2\n+200 Esc\n");  // the page of files, save, leave
    ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --headless --dir . --script s.txt" +
                              std::string(c.argument)),
              0)
        << ReadFile(dir_ / "err.txt");
    EXPECT_NE(ReadFile(dir_ / "err.txt").find(std::string(c.file) + ":1: "), std::string::npos)
        << ReadFile(dir_ / "err.txt");
    EXPECT_EQ(ReadFile(dir_ / c.folder / c.file), c.text);
    EXPECT_EQ(ReadFile(dir_ / "levels.dat").size(), size_t{mazesrc::kRecordBytes});
  }
}

// While another editor holds the folder, the editor says so, on its line and on stderr, and F2
// writes nothing.
TEST_F(Session, ASecondEditorOnTheFolderSaysSoAndSavesNothing) {
  Furnish();
  WriteFile(dir_ / "first.txt", "@200 Esc\n");  // the first open makes mazes/
  ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --headless --dir . --script first.txt"), 0);
  const int lock = open((dir_ / "mazes" / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const std::string levels = ReadFile(dir_ / "levels.dat");
  const std::string first = ReadFile(dir_ / "mazes" / "01-pervye-shagi.txt");
  WriteFile(dir_ / "second.txt",
            "@200 shot opened.raw\n+100 click " + Cell(1, 2) + "\n+200 F2\n+200 shot saved.raw\n");
  const int status = RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --headless --dir . --script second.txt");
  close(lock);
  ASSERT_EQ(status, 0) << ReadFile(dir_ / "err.txt");
  EXPECT_NE(ReadFile(dir_ / "err.txt").find("read-only"), std::string::npos);
  Show("opened.raw");
  EXPECT_TRUE(ShowsText(88, 2, 12, CP866("только чтение: папка занята")));
  Show("saved.raw");
  EXPECT_TRUE(ShowsText(88, 2, 12, CP866("только чтение: папка занята")));
  EXPECT_EQ(ReadFile(dir_ / "levels.dat"), levels);
  EXPECT_FALSE(fs::exists(dir_ / "levels.dat.bak"));
  EXPECT_EQ(ReadFile(dir_ / "mazes" / "01-pervye-shagi.txt"), first);
  EXPECT_FALSE(fs::exists(dir_ / "mazes" / ".recovery"));  // the work kept is the other editor's
}

// A pipe in place of colors.dat is no file of colour sets: the editor starts without it.
TEST_F(Session, APipeInPlaceOfColorsDatNeverHangsTheStart) {
  Furnish();
  fs::remove(dir_ / "colors.dat");
  ASSERT_EQ(mkfifo((dir_ / "colors.dat").c_str(), 0644), 0);
  WriteFile(dir_ / "s.txt", "@200 shot started.raw\n");
  EXPECT_EQ(RunIn(dir_, "timeout 20 '" VORBALIX_EDIT_EXE "' --headless --dir . --script s.txt"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "started.raw"));
}

// Three mazes told apart by a wall in row 3; a title of a level file without sources follows
// the maze's place.
std::vector<mazesrc::Maze> ThreeMazes() {
  std::vector<mazesrc::Maze> mazes;
  for (int k = 0; k < 3; ++k) {
    mazes.push_back(editor::BlankMaze());
    editor::Paint(&mazes.back(), editor::Tool::kWall, 3, 2 + 2 * k, false);
    editor::Paint(&mazes.back(), editor::Tool::kWall, 3, 3 + 2 * k, false);
  }
  return mazes;
}

std::string TitleOf(const fs::path& source) {
  std::ifstream in(source);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST_F(Session, HomeAndEndGoToTheEndsAndCtrlMovesTheMaze) {
  const std::vector<mazesrc::Maze> mazes = ThreeMazes();
  WriteFile(dir_ / "levels.dat", Packed(mazes));
  RunEditorScript("@10 End\n");
  EXPECT_TRUE(ShowsText(2, 2, 14, "3"));
  EXPECT_TRUE(ShowsText(88, 2, 11, "Maze 3"));
  RunEditorScript("@10 End\n+10 Home\n");
  EXPECT_TRUE(ShowsText(2, 2, 14, "1"));
  EXPECT_TRUE(ShowsText(88, 2, 11, "Maze 1"));
  // Nothing moved: the editor leaves at once.
  RunEditorScript("@10 End\n+10 Home\n+10 Esc\n", true);
  // The last maze to the front (Ctrl+End, Ctrl+Home), the new first one place on (Ctrl+PgDn).
  RunEditorScript("@10 End\n+10 key 7700\n+10 key 7600\n+10 F2\n+10 Esc\n", true);
  EXPECT_EQ(ReadFile(dir_ / "levels.dat"), Packed({mazes[0], mazes[2], mazes[1]}));
  EXPECT_EQ(TitleOf(dir_ / "mazes" / "01-maze-1.txt"), "title: Maze 1");
  EXPECT_EQ(TitleOf(dir_ / "mazes" / "02-maze-2.txt"), "title: Maze 2");
  // A new maze is named by its place until the player names it.
  RunEditorScript("@10 Insert\n+10 Esc\n+10 key 7700\n+10 F2\n+10 Esc\n", true);
  EXPECT_EQ(TitleOf(dir_ / "mazes" / "01-labirint-1.txt"), "title: Лабиринт 1");
  EXPECT_EQ(TitleOf(dir_ / "mazes" / "04-maze-4.txt"), "title: Maze 4");
}

// An imported file whose name holds a newline gives a title without one, and every source
// saved reads back.
TEST_F(Session, TitlesFromImportedFileNamesAreCleaned) {
  WriteFile(dir_ / "levels.dat", Packed(ThreeMazes()));
  fs::create_directories(dir_ / "import");
  WriteFile(dir_ / "import" / "their\nmazes.dat", Packed({ThreeMazes()[1]}));
  RunEditorScript("@10 F3\n+10 F2\n+10 Esc\n", true);
  int sources = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "mazes")) {
    if (entry.path().extension() != ".txt") continue;
    mazesrc::Maze maze;
    std::vector<mazesrc::Problem> problems;
    EXPECT_TRUE(mazesrc::ParseSource(ReadFile(entry.path()), &maze, &problems)) << entry.path();
    ++sources;
  }
  EXPECT_EQ(sources, 4);
  EXPECT_EQ(TitleOf(dir_ / "mazes" / "02-their-mazes-1.txt"), "title: their mazes 1");
}

TEST_F(Session, HelpListsTheEditorsKeysAndWhereMakesNothing) {
  ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --help"), 0);
  const std::string help = ReadFile(dir_ / "out.txt");
  for (const char* key : {"Ctrl+Z", "Ctrl+Home", "F5 plays", "Home and End", "Д or Y"}) {
    EXPECT_NE(help.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(help.find("bomb"), std::string::npos);
  ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --where"), 0);
  const std::string where = ReadFile(dir_ / "out.txt");
  EXPECT_NE(where.find("maze folder:    " + (dir_ / ".local/share/vorbalix/mazes").string()),
            std::string::npos)
      << where;
  ASSERT_EQ(RunIn(dir_, "'" VORBALIX_EDIT_EXE "' --where my-mazes"), 0);
  EXPECT_NE(ReadFile(dir_ / "out.txt").find("maze folder:    " + (dir_ / "my-mazes").string()),
            std::string::npos);
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "out.txt" || name == "err.txt") << name;
  }
}

// SIGTERM in the middle of a save: the save is finished whole and the editor ends at its next
// wait through its normal exit; the change after F2 is never made.
int g_term_at_step = 0;
void TermAtStep() {
  if (--g_term_at_step == 0) std::raise(SIGTERM);
}

TEST_F(Session, ASigtermDuringASaveEndsTheEditorWithTheSaveWhole) {
  const std::vector<mazesrc::Maze> mazes = {editor::BlankMaze(), editor::BlankMaze()};
  const std::string first = "@200 click " + Cell(1, 2) + "\n+100 F2\n";
  const std::string script = first + "+100 click " + Cell(1, 4) + "\n+100 F2\n+100 Esc\n";
  // The folder made from levels.dat by a first open, before any save.
  const auto opened = [&] {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteFile(dir_ / "levels.dat", Packed(mazes));
    RunEditorScript("@200 Esc\n", true);
  };
  // What the first save writes, and its steps, counted once; and what both saves write.
  opened();
  g_term_at_step = 0;
  editor::OnSaveStep = [] { --g_term_at_step; };
  RunEditorScript((first + "+100 Esc\n").c_str(), true);
  editor::OnSaveStep = nullptr;
  const int steps = -g_term_at_step;
  const std::string once = ReadFile(dir_ / "levels.dat");
  opened();
  RunEditorScript(script.c_str(), true);
  const std::string both = ReadFile(dir_ / "levels.dat");
  ASSERT_GT(steps, 2);
  ASSERT_NE(once, both);
  for (const int step : {1, steps / 2, steps}) {
    SCOPED_TRACE(step);
    opened();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      app::InstallStopHandlers();
      g_term_at_step = step;
      editor::OnSaveStep = TermAtStep;
      bool ended = false;
      {
        StartWithScript(script.c_str());
        editor::Places places;
        places.game_dir = dir_;
        places.folder = dir_ / "mazes";
        ended = RunToEnd([&] { editor::RunEditor(places); });
      }
      _exit(ended && platform::StopRequested() ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the editor did not end by itself";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "ended without the stop, or killed by the signal";
    const std::string saved = ReadFile(dir_ / "levels.dat");
    EXPECT_EQ(saved, once) << "the first save is whole, the change after it never made";
    std::vector<std::string> notes;
    const editor::Document doc =
        editor::OpenDocument(dir_ / "mazes", dir_ / "levels.dat", {}, &notes);
    EXPECT_TRUE(doc.saved);
    EXPECT_EQ(Packed(doc.mazes), saved);
  }
}

}  // namespace
}  // namespace vorbalix::testing
