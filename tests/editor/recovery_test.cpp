// The editor's kept work: written and read back whole, never taken from a damaged file, offered
// back after a kill, and gone after a save or a clean exit.
#include "editor/recovery.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "editor/editing.h"
#include "editor_fixture.h"

namespace vorbalix::testing {
namespace {

using mazesrc::Maze;

std::vector<Maze> SomeMazes() {
  Maze odd = editor::BlankMaze();
  odd.cells[3 * kCols + 5] = 70;  // a code no source can hold is kept as it is
  odd.ports = {11, 22, 0, 0, 0, 0};
  odd.title = "Кривой";
  Maze plain = editor::BlankMaze();
  plain.title = "";
  return {editor::BlankMaze(), odd, plain};
}

TEST_F(EditorTest, KeptWorkReadsBackWhole) {
  const std::vector<Maze> mazes = SomeMazes();
  ASSERT_TRUE(editor::KeepRecovery(dir_ / "new" / "folder", mazes, 1));
  std::vector<Maze> back;
  size_t current = 0;
  ASSERT_TRUE(editor::ReadRecovery(dir_ / "new" / "folder", &back, &current));
  EXPECT_EQ(back, mazes);
  EXPECT_EQ(current, 1u);
  EXPECT_FALSE(fs::exists(editor::RecoveryFile(dir_ / "new" / "folder").string() + ".tmp"));
  editor::DropRecovery(dir_ / "new" / "folder");
  EXPECT_FALSE(fs::exists(editor::RecoveryFile(dir_ / "new" / "folder")));
}

TEST_F(EditorTest, DamagedKeptWorkIsNeverTaken) {
  ASSERT_TRUE(editor::KeepRecovery(dir_, SomeMazes(), 2));
  const fs::path file = editor::RecoveryFile(dir_);
  const std::string whole = ReadFile(file);
  std::string bigger_current = whole;
  bigger_current.replace(bigger_current.find("current 2"), 9, "current 3");
  std::string long_title = whole;
  long_title.replace(long_title.find("title 12\n"), 9, "title 999999999999999999999\n");
  const struct {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"cut in the header", whole.substr(0, 10)},
      {"cut in a record", whole.substr(0, whole.size() / 2)},
      {"without its end", whole.substr(0, whole.size() - 4)},
      {"with more after its end", whole + "x"},
      {"another file", "title: Maze\n"},
      {"the current maze past the last", bigger_current},
      {"a title longer than any", long_title},
      {"no maze", "vorbalix-edit recovery 1\nmazes 0 current 0\nend\n"},
  };
  for (const auto& d : damaged) {
    WriteFile(file, d.bytes);
    std::vector<Maze> back;
    size_t current = 0;
    EXPECT_FALSE(editor::ReadRecovery(dir_, &back, &current)) << d.what;
  }
  fs::remove(file);
  fs::create_directory(file);  // a directory in its place
  std::vector<Maze> back;
  size_t current = 0;
  EXPECT_FALSE(editor::ReadRecovery(dir_, &back, &current));
}

int RunEditorIn(const fs::path& dir, const std::string& script) {
  std::ofstream(dir / "edit.txt") << script;
  const std::string line = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                           "' XDG_DATA_HOME= XDG_CONFIG_HOME= '" VORBALIX_EDIT_EXE
                           "' --headless --dir . --script edit.txt >out.txt 2>err.txt </dev/null";
  const int raw = std::system(line.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The pixel in the middle of a cell, as a script's pointer item takes it.
std::string Cell(int row, int col) {
  return std::to_string(col * 13 + 16) + " " + std::to_string(row * 11 + 17);
}

TEST_F(EditorTest, AKilledEditorOffersItsWorkBack) {
  WriteFile(dir_ / "levels.dat", Packed({editor::BlankMaze(), editor::BlankMaze()}));
  const std::string before = ReadFile(dir_ / "levels.dat");
  // Two walls, then the process is killed before any save: nothing is flushed or closed.
  EXPECT_NE(RunEditorIn(dir_, "@200 click " + Cell(1, 2) + "\n+100 PgDn\n+100 click " + Cell(1, 4) +
                                  "\n+100 crash\n"),
            0);
  EXPECT_EQ(ReadFile(dir_ / "levels.dat"), before);
  ASSERT_TRUE(fs::exists(editor::RecoveryFile(dir_ / "mazes")));
  // The next start offers the work back; taken and saved, both walls are in levels.dat.
  ASSERT_EQ(RunEditorIn(dir_, "@200 Enter\n+100 F2\n+100 Esc\n"), 0) << ReadFile(dir_ / "err.txt");
  const std::string saved = ReadFile(dir_ / "levels.dat");
  ASSERT_EQ(saved.size(), 2u * mazesrc::kRecordBytes);
  EXPECT_TRUE(mazesrc::IsWallPiece(static_cast<uint8_t>(saved[1 * kCols + 2])));
  EXPECT_TRUE(
      mazesrc::IsWallPiece(static_cast<uint8_t>(saved[mazesrc::kRecordBytes + 1 * kCols + 4])));
  EXPECT_FALSE(fs::exists(editor::RecoveryFile(dir_ / "mazes")));
}

TEST_F(EditorTest, KeptWorkDeclinedGoesAtACleanExitAndStaysAfterAnUnsavedOne) {
  WriteFile(dir_ / "levels.dat", Packed({editor::BlankMaze()}));
  const fs::path kept = editor::RecoveryFile(dir_ / "mazes");
  // The run ends with a change unsaved, as when the window is closed.
  RunEditorScript(("@10 click " + Cell(1, 2) + "\n").c_str());
  ASSERT_TRUE(fs::exists(kept));
  // Undone to what was saved, nothing is left to keep.
  RunEditorScript("@10 Enter\n+10 key 2C1A\n");
  EXPECT_FALSE(fs::exists(kept));
  RunEditorScript(("@10 click " + Cell(1, 2) + "\n").c_str());
  // Left without saving (after its own question): offered again at the next start.
  RunEditorScript("@10 Enter\n+10 Esc\n+10 y\n", true);
  EXPECT_TRUE(fs::exists(kept));
  // Declined, then a clean exit: gone.
  RunEditorScript("@10 Esc\n+10 Esc\n", true);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(ReadFile(dir_ / "levels.dat"), Packed({editor::BlankMaze()}));
}

}  // namespace
}  // namespace vorbalix::testing
