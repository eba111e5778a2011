// The editor's files: the folder of sources made from levels.dat with the titles kept, saving
// with levels.dat and its kept copy, import and export.
#include "editor/document.h"

#include "editor/editing.h"
#include "editor_fixture.h"

namespace vorbalix::testing {
namespace {

using editor::Document;
using mazesrc::Maze;

const fs::path kData = fs::path(VORBALIX_BINARY_DIR) / "data";

Maze Titled(const char* title, int walls) {
  Maze m = editor::BlankMaze();
  m.title = title;
  for (int col = 2; col < 2 + walls; ++col) editor::Paint(&m, editor::Tool::kWall, 3, col, false);
  return m;
}

TEST(EditorFiles, SourceNamesComeFromNumberAndTitle) {
  EXPECT_EQ(editor::SourceName(1, "First steps"), "01-first-steps.txt");
  EXPECT_EQ(editor::SourceName(12, "  Side -- doors! "), "12-side-doors.txt");
  EXPECT_EQ(editor::SourceName(123, "Лабиринт 7"), "123-labirint-7.txt");
  EXPECT_EQ(editor::SourceName(3, "Щука, ёж и я"), "03-shchuka-ezh-i-ya.txt");
  EXPECT_EQ(editor::SourceName(5, "Ъ"), "05-maze.txt");
  EXPECT_EQ(editor::SourceName(4, std::string(100, 'a')).size(),
            std::string("04-.txt").size() + 24);
}

TEST_F(EditorTest, FirstUseMakesTheFolderFromLevelsDatWithTheTitles) {
  std::vector<std::string> notes;
  const Document doc =
      editor::OpenDocument(dir_ / "mazes", kData / "levels.dat", {kData / "mazes"}, &notes);
  EXPECT_TRUE(notes.empty());
  const std::string shipped = ReadFile(kData / "levels.dat");
  ASSERT_EQ(doc.mazes.size() * mazesrc::kRecordBytes, shipped.size());
  EXPECT_EQ(Packed(doc.mazes), shipped);
  EXPECT_EQ(doc.mazes[0].title, "Первые шаги");
  EXPECT_EQ(doc.files.size(), doc.mazes.size());
  EXPECT_EQ(doc.files[0], "01-pervye-shagi.txt");
  // Opened again, the folder gives the same mazes.
  const Document again = editor::OpenDocument(dir_ / "mazes", kData / "levels.dat", {}, &notes);
  EXPECT_EQ(again.mazes, doc.mazes);
  // Without known sources the mazes get numbered titles; a trailing piece is named and left out.
  WriteFile(dir_ / "odd.dat", shipped.substr(0, 2 * mazesrc::kRecordBytes + 5));
  const std::vector<Maze> two = editor::ReadLevelFile(dir_ / "odd.dat", {}, &notes);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].title, "Maze 2");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("5 bytes after the last whole maze"), std::string::npos);
}

TEST_F(EditorTest, SaveWritesSourcesLevelsDatAndKeepsTheOldOne) {
  Document doc;
  doc.folder = dir_ / "mazes";
  doc.mazes = {Titled("One", 3), Titled("Два", 4), Titled("Three", 5)};
  std::string error;
  ASSERT_TRUE(editor::SaveDocument(&doc, dir_ / "levels.dat", &error)) << error;
  const std::string first = ReadFile(dir_ / "levels.dat");
  EXPECT_EQ(first, Packed(doc.mazes));
  EXPECT_FALSE(fs::exists(dir_ / "levels.dat.bak"));
  EXPECT_EQ(doc.files, (std::vector<std::string>{"01-one.txt", "02-dva.txt", "03-three.txt"}));

  // The second maze moves to the end and the first is renamed: old names go, levels.dat.bak
  // holds the first save.
  std::swap(doc.mazes[1], doc.mazes[2]);
  doc.mazes[0].title = "Uno";
  ASSERT_TRUE(editor::SaveDocument(&doc, dir_ / "levels.dat", &error)) << error;
  EXPECT_EQ(ReadFile(dir_ / "levels.dat.bak"), first);
  EXPECT_EQ(ReadFile(dir_ / "levels.dat"), Packed(doc.mazes));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "mazes")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"01-uno.txt", "02-three.txt", "03-dva.txt"}));
  Document read;
  std::vector<std::string> notes;
  editor::ReadFolder(dir_ / "mazes", &read, &notes);
  EXPECT_EQ(read.mazes, doc.mazes);
  EXPECT_EQ(read.mazes[2].title, "Два");
  // The packed file passes every check.
  for (const Maze& m : read.mazes) EXPECT_TRUE(mazesrc::CheckMaze(m).empty());
}

// A source the packer refuses for one cell (here a solid block of walls, which the editor lets
// the player save after asking) still opens, so that saving it never loses the maze.
TEST_F(EditorTest, ASourceWithCellProblemsOpensAndOneThatIsNoMazeIsLeftOut) {
  Maze block = Titled("Block", 2);
  editor::Paint(&block, editor::Tool::kWall, 4, 2, false);
  editor::Paint(&block, editor::Tool::kWall, 4, 3, false);
  Document doc;
  doc.folder = dir_ / "mazes";
  doc.mazes = {block};
  std::string error;
  ASSERT_TRUE(editor::SaveDocument(&doc, dir_ / "levels.dat", &error)) << error;
  WriteFile(dir_ / "mazes" / "02-junk.txt", "no title here\n");
  Document read;
  std::vector<std::string> notes;
  editor::ReadFolder(dir_ / "mazes", &read, &notes);
  ASSERT_EQ(read.mazes.size(), 1u);
  EXPECT_EQ(read.mazes[0], block);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("01-block.txt"), std::string::npos);
  EXPECT_NE(notes[1].find("02-junk.txt"), std::string::npos);
  // A second maze of that name leaves the file it did not read alone.
  read.mazes.push_back(Titled("Junk", 3));
  ASSERT_TRUE(editor::SaveDocument(&read, dir_ / "levels.dat", &error)) << error;
  EXPECT_EQ(ReadFile(dir_ / "mazes" / "02-junk.txt"), "no title here\n");
  EXPECT_EQ(read.files[1], "02-junk-2.txt");
  EXPECT_TRUE(fs::exists(dir_ / "mazes" / "02-junk-2.txt"));
}

TEST_F(EditorTest, ExportAndImportCarryMazesAndNameTheirProblems) {
  const std::vector<Maze> mazes = {Titled("Alpha", 2), Titled("Beta", 6)};
  std::string error;
  ASSERT_TRUE(editor::ExportMazes(dir_ / "out", mazes, &error)) << error;
  Maze broken = editor::BlankMaze();
  broken.cells[5 * kCols + 11] = CELL_BLOCK;
  WriteFile(dir_ / "other.dat", Packed({broken}));
  WriteFile(dir_ / "junk.txt", "not a maze\n");
  std::vector<std::string> notes;
  const std::vector<Maze> in = editor::ImportFiles(
      {dir_ / "out/01-alpha.txt", dir_ / "out/02-beta.txt", dir_ / "other.dat", dir_ / "junk.txt"},
      &notes);
  ASSERT_EQ(in.size(), 3u);
  EXPECT_EQ(in[0], mazes[0]);
  EXPECT_EQ(in[1], mazes[1]);
  EXPECT_EQ(in[2].cells, broken.cells);
  EXPECT_EQ(in[2].title, "other 1");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("junk.txt"), std::string::npos);
  EXPECT_NE(notes[1].find("maze 3 (other 1), row 5, column 11"), std::string::npos) << notes[1];
}

}  // namespace
}  // namespace vorbalix::testing
