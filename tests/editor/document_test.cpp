// The editor's files: the folder of sources made from levels.dat with the titles kept, saving
// with levels.dat and its kept copy, import and export, and kills at every step of a save.
#include "editor/document.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/editing.h"
#include "editor_fixture.h"
#include "records/safefiles.h"

namespace vorbalix::testing {
namespace {

using editor::Document;
using levels::Maze;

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
  ASSERT_EQ(doc.mazes.size() * levels::kRecordBytes, shipped.size());
  EXPECT_EQ(Packed(doc.mazes), shipped);
  EXPECT_EQ(doc.mazes[0].title, "Первые шаги");
  EXPECT_EQ(doc.files.size(), doc.mazes.size());
  EXPECT_EQ(doc.files[0], "01-pervye-shagi.txt");
  // Opened again, the folder gives the same mazes.
  const Document again = editor::OpenDocument(dir_ / "mazes", kData / "levels.dat", {}, &notes);
  EXPECT_EQ(again.mazes, doc.mazes);
  // Without known sources the mazes get numbered titles; a trailing piece is named and left out.
  WriteFile(dir_ / "odd.dat", shipped.substr(0, 2 * levels::kRecordBytes + 5));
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
  for (const Maze& m : read.mazes) EXPECT_TRUE(levels::CheckMaze(m).empty());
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

// The journal of a save is read back from the folder: what it names outside the folder, or what
// is no source, is never moved or removed.
TEST_F(EditorTest, AJournalNeverReachesOutsideTheFolder) {
  Document doc;
  doc.folder = dir_ / "mazes";
  doc.mazes = {Titled("One", 3)};
  std::string error;
  ASSERT_TRUE(editor::SaveDocument(&doc, dir_ / "levels.dat", &error));
  WriteFile(dir_ / "outside.txt", "kept");
  WriteFile(dir_ / ".evil.txt.new", "kept too");
  WriteFile(dir_ / "mazes" / "notes.dat", "not a source");
  WriteFile(dir_ / "mazes" / ".saving",
            "drop ../outside.txt\ndrop notes.dat\nput  ../evil.txt\ndrop /etc/hostname\n");
  Document read;
  std::vector<std::string> notes;
  editor::ReadFolder(dir_ / "mazes", &read, &notes);
  EXPECT_EQ(ReadFile(dir_ / "outside.txt"), "kept");
  EXPECT_EQ(ReadFile(dir_ / ".evil.txt.new"), "kept too");
  EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
  EXPECT_EQ(ReadFile(dir_ / "mazes" / "notes.dat"), "not a source");
  EXPECT_FALSE(fs::exists(dir_ / "mazes" / ".saving"));
  EXPECT_EQ(read.mazes.size(), 1u);
}

// Stops the process at the n-th step of a save: a temporary file written, or a file in place.
int g_steps_left = 0;
void Step() {
  if (--g_steps_left == 0) raise(SIGKILL);
}

TEST_F(EditorTest, KilledAtAnyStepOfASaveEveryFileIsOldOrNew) {
  Document old_doc;
  old_doc.folder = dir_ / "mazes";
  old_doc.mazes = {Titled("One", 3), Titled("Two", 4), Titled("Three", 5)};
  std::string error;
  ASSERT_TRUE(editor::SaveDocument(&old_doc, dir_ / "levels.dat", &error));
  std::map<std::string, std::string> old_files;
  for (const auto& entry : fs::directory_iterator(dir_ / "mazes")) {
    old_files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  const std::string old_levels = ReadFile(dir_ / "levels.dat");
  Document new_doc = old_doc;
  new_doc.mazes[1] = Titled("Two", 7);
  new_doc.mazes.push_back(Titled("Four", 2));
  std::swap(new_doc.mazes[0], new_doc.mazes[2]);

  const fs::path work = dir_ / "work";
  const auto prepare = [&] {
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(dir_ / "mazes", work / "mazes");
    fs::copy_file(dir_ / "levels.dat", work / "levels.dat");
  };
  // Every step of the save, counted once without a kill.
  int steps = 0;
  prepare();
  {
    Document doc = new_doc;
    doc.folder = work / "mazes";
    editor::OnSaveStep = [] { ++g_steps_left; };
    OnWritePoint = [](WritePoint) { ++g_steps_left; };
    g_steps_left = 0;
    ASSERT_TRUE(editor::SaveDocument(&doc, work / "levels.dat", &error));
    steps = g_steps_left;
  }
  std::map<std::string, std::string> new_files;
  for (const auto& entry : fs::directory_iterator(work / "mazes")) {
    new_files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  const std::string new_levels = ReadFile(work / "levels.dat");
  ASSERT_GE(steps, 8);  // four sources, the kept copy and levels.dat, two steps each

  for (int kill = 1; kill <= steps; ++kill) {
    SCOPED_TRACE("killed at step " + std::to_string(kill));
    prepare();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      Document doc = new_doc;
      doc.folder = work / "mazes";
      g_steps_left = kill;
      editor::OnSaveStep = Step;
      OnWritePoint = [](WritePoint) { Step(); };
      std::string child_error;
      editor::SaveDocument(&doc, work / "levels.dat", &child_error);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string levels_now = ReadFile(work / "levels.dat");
    EXPECT_TRUE(levels_now == old_levels || levels_now == new_levels);
    if (fs::exists(work / "levels.dat.bak")) {
      EXPECT_EQ(ReadFile(work / "levels.dat.bak"), old_levels);
    }
    for (const auto& entry : fs::directory_iterator(work / "mazes")) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".txt") continue;  // a temporary file, never read
      const std::string text = ReadFile(entry.path());
      const bool is_old = old_files.count(name) != 0 && old_files[name] == text;
      const bool is_new = new_files.count(name) != 0 && new_files[name] == text;
      EXPECT_TRUE(is_old || is_new) << name << " is torn";
    }
    // What the folder then holds opens whole, as the old set of mazes or the new one (a maze
    // that changed its name is never there twice), with nothing of the save left beside it.
    Document read;
    std::vector<std::string> notes;
    editor::ReadFolder(work / "mazes", &read, &notes);
    EXPECT_TRUE(notes.empty());
    std::map<std::string, std::string> files_now;
    for (const auto& entry : fs::directory_iterator(work / "mazes")) {
      files_now[entry.path().filename().string()] = ReadFile(entry.path());
    }
    EXPECT_TRUE(files_now == old_files || files_now == new_files)
        << files_now.size() << " files after the open";
  }
  editor::OnSaveStep = nullptr;
  OnWritePoint = nullptr;
}

}  // namespace
}  // namespace vorbalix::testing
