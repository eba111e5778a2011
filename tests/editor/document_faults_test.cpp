// The editor's files when things go wrong: kills at every step of a save and of the first open,
// a disk that fills up, a name that is taken, a second editor, planted journals and odd sources.
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "editor/document.h"
#include "editor/editing.h"
#include "editor_fixture.h"

namespace vorbalix::testing {
namespace {

using editor::Document;
using mazesrc::Maze;
using Files = std::map<std::string, std::string>;

const fs::path kData = fs::path(VORBALIX_BINARY_DIR) / "data";

Maze Titled(const char* title, int walls) {
  Maze m = editor::BlankMaze();
  m.title = title;
  for (int col = 2; col < 2 + walls; ++col) editor::Paint(&m, editor::Tool::kWall, 3, col, false);
  return m;
}

// Everything in a directory tree but the editor's lock file, by relative name.
Files Snapshot(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    if (entry.path().filename() == ".lock" || entry.is_directory()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::string Names(const Files& files) {
  std::string names;
  for (const auto& [name, bytes] : files) names += name + " ";
  return names;
}

Document Open(const fs::path& game, std::vector<fs::path> known = {}) {
  std::vector<std::string> notes;
  return editor::OpenDocument(game / "mazes", game / "levels.dat", known, &notes);
}

// The steps of a save or an open: counted once, then the process killed at each in turn.
int g_steps = 0;
void CountStep() {
  ++g_steps;
}
void KillAtStep() {
  if (--g_steps == 0) raise(SIGKILL);
}

int StepsOf(const std::function<void()>& action) {
  g_steps = 0;
  editor::OnSaveStep = CountStep;
  action();
  editor::OnSaveStep = nullptr;
  return g_steps;
}

// Runs `action` in a child process killed at its `step`-th step; true when it was so killed.
bool KilledAtStep(int step, const std::function<void()>& action) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    g_steps = step;
    editor::OnSaveStep = KillAtStep;
    action();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs `action` in a child process; true when it ended by itself within `seconds`.
bool EndsWithin(unsigned seconds, const std::function<void()>& action) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
    action();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CopyGame(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  fs::remove(to / "mazes" / ".lock");
}

// Whatever step of a save a kill interrupts, the next open finds the old mazes in the folder,
// levels.dat and levels.dat.bak, or the new ones in all three, and takes them as saved.
TEST_F(EditorTest, KilledAtAnyStepOfASaveTheNextOpenHasTheOldSetOrTheNew) {
  const fs::path base = dir_ / "base", work = dir_ / "work";
  Document doc;
  doc.folder = base / "mazes";
  doc.mazes = {Titled("One", 3), Titled("Two", 4), Titled("Three", 5)};
  std::string error;
  ASSERT_TRUE(editor::SaveDocument(&doc, base / "levels.dat", &error)) << error;
  doc.mazes[0] = Titled("One", 6);  // a levels.dat.bak of its own before the save killed
  ASSERT_TRUE(editor::SaveDocument(&doc, base / "levels.dat", &error)) << error;
  const Files old_files = Snapshot(base);
  const std::vector<Maze> old_mazes = doc.mazes;
  // A maze changed, one renamed, one added, two swapped.
  Document changed = doc;
  changed.mazes[1] = Titled("Two", 7);
  changed.mazes[2].title = "Drei";
  changed.mazes.push_back(Titled("Four", 2));
  std::swap(changed.mazes[0], changed.mazes[3]);

  const auto save = [&] {
    Document copy = changed;
    copy.folder = work / "mazes";
    std::string child_error;
    editor::SaveDocument(&copy, work / "levels.dat", &child_error);
  };
  CopyGame(base, work);
  const int steps = StepsOf(save);
  const Files new_files = Snapshot(work);
  ASSERT_GE(steps, 20);  // four sources, levels.dat and its copy, the journal, then the renames

  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    CopyGame(base, work);
    ASSERT_TRUE(KilledAtStep(step, save));
    const Document read = Open(work);
    const Files now = Snapshot(work);
    EXPECT_TRUE(now == old_files || now == new_files) << Names(now);
    EXPECT_EQ(read.mazes, now == old_files ? old_mazes : changed.mazes);
    EXPECT_TRUE(read.saved);
  }
  // The new sources beside the old levels.dat (what a save cut short there once left) are not
  // taken for saved.
  CopyGame(base, work);
  save();
  fs::copy_file(base / "levels.dat", work / "levels.dat", fs::copy_options::overwrite_existing);
  EXPECT_FALSE(Open(work).saved);
}

// The first open makes the folder from levels.dat whole: a kill at any step leaves no source or
// all of them, and the next open has every maze with its title, nothing beside them.
TEST_F(EditorTest, KilledAtAnyStepOfTheFirstOpenTheNextOpenHasEveryMaze) {
  const fs::path work = dir_ / "work";
  const auto fresh = [&] {
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy_file(kData / "levels.dat", work / "levels.dat");
  };
  const auto open = [&] { Open(work, {kData / "mazes"}); };
  fresh();
  const int steps = StepsOf(open);
  const Document whole = Open(work);
  const Files made = Snapshot(work);
  ASSERT_EQ(whole.mazes.size() * mazesrc::kRecordBytes, ReadFile(kData / "levels.dat").size());
  ASSERT_GE(steps, 3 * static_cast<int>(whole.mazes.size()));

  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    fresh();
    ASSERT_TRUE(KilledAtStep(step, open));
    const Document read = Open(work, {kData / "mazes"});
    EXPECT_EQ(read.mazes, whole.mazes);
    EXPECT_TRUE(read.saved);
    EXPECT_EQ(Snapshot(work), made) << Names(Snapshot(work));
  }
}

// Makes every write past `bytes` of a file fail as a full disk does, while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// levels.dat cannot be written (sources fit, three mazes do not): the save fails and changes
// nothing, and the retry leaves exactly what one save leaves.
TEST_F(EditorTest, ARetryAfterAFailedSaveLeavesWhatOneSaveLeaves) {
  const fs::path once = dir_ / "once", twice = dir_ / "twice";
  Document first, second;
  for (auto [doc, game] : {std::pair{&first, once}, std::pair{&second, twice}}) {
    doc->folder = game / "mazes";
    doc->mazes = {Titled("One", 3), Titled("Two", 4), Titled("Three", 5)};
    std::string error;
    ASSERT_TRUE(editor::SaveDocument(doc, game / "levels.dat", &error)) << error;
    doc->mazes[0].title = "Uno";
    doc->mazes.insert(doc->mazes.begin() + 1, Titled("New", 6));
  }
  const Files before = Snapshot(twice);
  std::string error;
  {
    const FileSizeLimit full_disk(1000);
    EXPECT_FALSE(editor::SaveDocument(&second, twice / "levels.dat", &error));
  }
  EXPECT_NE(error.find("levels.dat"), std::string::npos) << error;
  EXPECT_EQ(Snapshot(twice), before) << Names(Snapshot(twice));
  ASSERT_TRUE(editor::SaveDocument(&second, twice / "levels.dat", &error)) << error;
  ASSERT_TRUE(editor::SaveDocument(&first, once / "levels.dat", &error)) << error;
  EXPECT_EQ(Snapshot(twice), Snapshot(once)) << Names(Snapshot(twice));
  EXPECT_EQ(second.files, first.files);
  EXPECT_EQ(Open(twice).mazes.size(), 4u);
}

// A long title is cut to make a name, and the number of a copy comes after the cut: a name that
// files the editor did not read hold is always followed by a free one.
TEST_F(EditorTest, ALongTitleWhoseNameIsTakenGetsAFreeName) {
  Document doc;
  doc.folder = dir_ / "mazes";
  doc.mazes = {Titled("A title of twenty-four letters and more", 3)};
  const std::string own = editor::SourceName(1, doc.mazes[0].title);
  fs::create_directories(doc.folder);
  const std::string base = own.substr(0, own.size() - 4);
  WriteFile(doc.folder / own, "not a maze\n");
  WriteFile(doc.folder / (base + "-2.txt"), "nor this\n");
  std::string error;
  ASSERT_TRUE(EndsWithin(10, [&] { editor::SaveDocument(&doc, dir_ / "levels.dat", &error); }));
  EXPECT_EQ(ReadFile(doc.folder / own), "not a maze\n");
  EXPECT_EQ(ReadFile(doc.folder / (base + "-2.txt")), "nor this\n");
  EXPECT_EQ(Open(dir_).files, std::vector<std::string>{base + "-3.txt"});
  EXPECT_EQ(Open(dir_).mazes, doc.mazes);
}

// A second editor on the folder opens it read-only: it saves nothing and leaves what the first
// has staged alone. Once the first has gone, the folder is the next one's.
TEST_F(EditorTest, ASecondEditorOnTheFolderIsReadOnly) {
  Document first = Open(dir_);
  first.mazes = {Titled("One", 3)};
  std::string error;
  ASSERT_TRUE(editor::SaveDocument(&first, dir_ / "levels.dat", &error)) << error;
  EXPECT_FALSE(first.read_only);
  WriteFile(dir_ / "mazes" / ".01-one.txt.new", ReadFile(dir_ / "mazes" / "01-one.txt"));
  const Files before = Snapshot(dir_);

  Document second = Open(dir_);
  EXPECT_TRUE(second.read_only);
  EXPECT_EQ(second.mazes, first.mazes);
  second.mazes[0] = Titled("Other", 5);
  EXPECT_FALSE(editor::SaveDocument(&second, dir_ / "levels.dat", &error));
  EXPECT_NE(error.find("another editor"), std::string::npos) << error;
  EXPECT_EQ(Snapshot(dir_), before);

  first = Document();
  second = Document();
  Document third = Open(dir_);
  EXPECT_FALSE(third.read_only);
  EXPECT_FALSE(fs::exists(dir_ / "mazes" / ".01-one.txt.new"));
  third.mazes[0] = Titled("Other", 5);
  EXPECT_TRUE(editor::SaveDocument(&third, dir_ / "levels.dat", &error)) << error;
}

// A journal is read back from disk: a planted one acts only on the folder's own maze sources. It
// never removes or overwrites a file that holds no maze, nor anything outside the folder, and a
// link it drops is the link alone.
TEST_F(EditorTest, APlantedJournalTouchesOnlyTheFoldersMazeSources) {
  Document doc;
  doc.folder = dir_ / "mazes";
  doc.mazes = {Titled("One", 3)};
  std::string error;
  ASSERT_TRUE(editor::SaveDocument(&doc, dir_ / "levels.dat", &error)) << error;
  const std::string maze_text = ReadFile(doc.folder / "01-one.txt");
  const fs::path mazes = doc.folder;
  WriteFile(dir_ / "outside.txt", maze_text);
  WriteFile(dir_ / ".evil.txt.new", maze_text);
  WriteFile(mazes / "readme.txt", "read me");
  WriteFile(mazes / ".readme.txt.new", maze_text);
  WriteFile(mazes / "notes.dat", "not a source");
  fs::create_symlink(dir_ / "outside.txt", mazes / "02-link.txt");
  WriteFile(dir_ / ".other.dat.new", "0123");
  WriteFile(mazes / ".saving",
            "drop ../outside.txt\ndrop readme.txt\nput  readme.txt\ndrop notes.dat\n"
            "put  ../evil.txt\ndrop " +
                (dir_ / "outside.txt").string() + "\ndrop 02-link.txt\ngame ../other.dat\n" +
                "game other.dat\n");
  const Document read = Open(dir_);
  EXPECT_EQ(ReadFile(dir_ / "outside.txt"), maze_text);
  EXPECT_EQ(ReadFile(dir_ / ".evil.txt.new"), maze_text);
  EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
  EXPECT_EQ(ReadFile(mazes / "readme.txt"), "read me");
  EXPECT_EQ(ReadFile(mazes / "notes.dat"), "not a source");
  EXPECT_FALSE(fs::exists(fs::symlink_status(mazes / "02-link.txt")));
  EXPECT_EQ(ReadFile(dir_ / ".other.dat.new"), "0123");
  EXPECT_FALSE(fs::exists(dir_ / "other.dat"));
  EXPECT_FALSE(fs::exists(mazes / ".saving"));
  EXPECT_EQ(read.mazes, doc.mazes);
}

// A source that is a link, or whose name holds a newline, is dropped when its maze is renamed
// like any other, so that the maze is never in the folder twice; a link's target stays.
TEST_F(EditorTest, ALinkedOrNewlineNamedSourceIsDroppedOnRename) {
  const fs::path mazes = dir_ / "mazes";
  fs::create_directories(mazes);
  std::string one, two;
  std::vector<mazesrc::Problem> problems;
  ASSERT_TRUE(mazesrc::FormatSource(Titled("One", 3), &one, &problems));
  ASSERT_TRUE(mazesrc::FormatSource(Titled("Two", 4), &two, &problems));
  WriteFile(dir_ / "kept.txt", one);
  fs::create_symlink(dir_ / "kept.txt", mazes / "01-one.txt");
  WriteFile(mazes / "02-two\nlines.txt", two);
  Document doc = Open(dir_);
  ASSERT_EQ(doc.mazes.size(), 2u);
  doc.mazes[0].title = "Uno";
  doc.mazes[1].title = "Dos";
  std::string error;
  ASSERT_TRUE(editor::SaveDocument(&doc, dir_ / "levels.dat", &error)) << error;
  doc = Document();
  EXPECT_EQ(ReadFile(dir_ / "kept.txt"), one);
  EXPECT_EQ(Names(Snapshot(mazes)), "01-uno.txt 02-dos.txt ");
  EXPECT_EQ(Open(dir_).mazes.size(), 2u);
}

// What interrupted writes leave in the folder (a source's temporary file from a first open cut
// short, staged sources) is gone after the next open; other files stay.
TEST_F(EditorTest, LitterOfAnInterruptedOpenIsCleaned) {
  const fs::path mazes = dir_ / "mazes";
  fs::create_directories(mazes);
  fs::copy_file(kData / "levels.dat", dir_ / "levels.dat");
  for (const char* name : {"07-old-name.txt.tmp", ".02-x.txt.new", ".02-x.txt.new.tmp"}) {
    WriteFile(mazes / name, "title: cut sh");
  }
  WriteFile(mazes / "plan.tmp", "kept");
  const Document doc = Open(dir_);
  EXPECT_EQ(doc.mazes.size() * mazesrc::kRecordBytes, ReadFile(dir_ / "levels.dat").size());
  Files now = Snapshot(mazes);
  EXPECT_EQ(now.size(), doc.mazes.size() + 1) << Names(now);
  EXPECT_EQ(now["plan.tmp"], "kept");
}

// A source that holds no maze (a readme, a typo in the title line) is named as FILE:LINE and left
// out: the document holds a blank maze, not saved, and a save keeps the file.
TEST_F(EditorTest, AFolderWithoutAReadableMazeOpensBlankAndKeepsItsFiles) {
  const fs::path mazes = dir_ / "mazes";
  fs::create_directories(mazes);
  WriteFile(mazes / "01-mine.txt", "titel: typo\n");
  WriteFile(mazes / "readme.txt", "Hello\n");
  Document doc = Open(dir_);
  ASSERT_EQ(doc.mazes.size(), 1u);
  EXPECT_FALSE(doc.saved);
  ASSERT_EQ(doc.left_out.size(), 2u);
  EXPECT_NE(doc.left_out[0].find("01-mine.txt:1: "), std::string::npos) << doc.left_out[0];
  EXPECT_NE(doc.left_out[1].find("readme.txt:1: "), std::string::npos) << doc.left_out[1];
  std::string error;
  ASSERT_TRUE(editor::SaveDocument(&doc, dir_ / "levels.dat", &error)) << error;
  EXPECT_EQ(ReadFile(mazes / "01-mine.txt"), "titel: typo\n");
  EXPECT_EQ(ReadFile(mazes / "readme.txt"), "Hello\n");
  EXPECT_EQ(ReadFile(dir_ / "levels.dat"), Packed(doc.mazes));
}

}  // namespace
}  // namespace vorbalix::testing
