// The one owner of file writing and capped reading: replacement that keeps the old file whole
// until the new one is, and reads that never wait, never run past their limit.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Exercises the file functions on real files, links, pipes and directories, each test in a
// directory of its own. SetUp empties and makes that directory, Path names things inside it, and
// Read and Write go around the code under test to prepare and inspect content. Entries counts what
// is left, which is how a forgotten temporary file shows up.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("files_test_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, which would upset the counts and the
    // calls that need a free name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
  // proves that the file is there.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
  }
  // Counts links, pipes and directories as well as files, but does not look inside subdirectories.
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

TEST_F(FilesTest, ReplacementKeepsTheModeAndLeavesNoTemporaryFile) {
  const std::string file = Path("vorbalix.conf");
  Write(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileSafely(file.c_str(), "new text", 8));
  EXPECT_EQ(Read(file), "new text");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FilesTest, ALinkInThePlaceIsReplacedAndItsTargetLeftAlone) {
  const std::string target = Path("target");
  const std::string link = Path("top.dat");
  Write(target, "the player's own");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Writing through the link would change the target; the link itself has to give way to a regular
  // file.
  ASSERT_TRUE(WriteFileSafely(link.c_str(), "ours", 4));
  EXPECT_EQ(Read(target), "the player's own");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(Read(link), "ours");
}

// Synced or not, a new file is made only where nothing is: never over a file, never through a
// link, even one that points nowhere.
TEST_F(FilesTest, NewFilesSyncedOrNotNeverTakeAnExistingName) {
  for (const bool synced : {true, false}) {
    const std::string file = Path(synced ? "synced" : "scratch");
    ASSERT_TRUE(WriteNewFile(file.c_str(), "first", 5, 0600, synced));
    EXPECT_FALSE(WriteNewFile(file.c_str(), "second", 6, 0600, synced));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read(file), "first");
    const std::string link = Path(synced ? "link-synced" : "link-scratch");
    // An open that creates but does not insist on a new name would follow this link and make
    // "nowhere".
    ASSERT_EQ(symlink(Path("nowhere").c_str(), link.c_str()), 0);
    EXPECT_FALSE(WriteNewFile(link.c_str(), "x", 1, 0600, synced));
    EXPECT_FALSE(fs::exists(Path("nowhere")));
  }
}

TEST_F(FilesTest, AFailedReplacementKeepsTheOldContentAndNoTemporaryFile) {
  const std::string file = Path("top.dat");
  Write(file, "old");
  // The temporary name is taken by a directory that cannot be removed as a file.
  fs::create_directories(file + ".tmp/inside");
  // With its temporary name blocked the write has to give up before it touches the old file.
  EXPECT_FALSE(WriteFileSafely(file.c_str(), "new", 3));
  EXPECT_EQ(Read(file), "old");
  // Neither is what is not a regular file replaced.
  const std::string pipe = Path("fifo");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(WriteFileSafely(pipe.c_str(), "new", 3));
  // A pipe is turned down with EINVAL and is still a pipe afterwards.
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// A disk that cannot sync: nothing counts as written, and nothing half-made is left behind.
TEST_F(FilesTest, AFailedSyncFailsTheWriteAndLeavesTheOldContent) {
  const std::string file = Path("top.dat");
  Write(file, "old");
  // FileSyncer is shared by the whole process, so the real fsync goes back in before any result is
  // checked.
  FileSyncer = [](int) {
    errno = EIO;
    return -1;
  };
  const bool replaced = WriteFileSafely(file.c_str(), "new", 3);
  // Saved at once, because the next call may overwrite errno.
  const int replace_error = errno;
  // Leaves the mode and sync arguments out, so the failure also shows that a new file is synced by
  // default.
  const bool made = WriteNewFile(Path("new").c_str(), "new", 3);
  const int make_error = errno;
  FileSyncer = fsync;
  EXPECT_FALSE(replaced);
  EXPECT_EQ(replace_error, EIO);
  EXPECT_FALSE(made);
  EXPECT_EQ(make_error, EIO);
  EXPECT_EQ(Read(file), "old");
  // Only top.dat remains: neither a temporary file nor the unfinished "new".
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FilesTest, ACopyIsWholeOrNotMade) {
  const std::string from = Path("shipped");
  const std::string to = Path("levels.dat");
  Write(from, "new mazes");
  Write(to, "old mazes");
  // "new mazes" is exactly nine bytes, so a source as long as the limit is still copied; the ten
  // bytes below are one too many.
  ASSERT_TRUE(CopyFileSafely(from.c_str(), to.c_str(), 9));
  EXPECT_EQ(Read(to), "new mazes");
  // A source past the limit, a missing one or a pipe copies nothing.
  Write(from, "ten bytes!");
  EXPECT_FALSE(CopyFileSafely(from.c_str(), to.c_str(), 9));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_FALSE(CopyFileSafely(Path("missing").c_str(), to.c_str(), 9));
  EXPECT_EQ(errno, ENOENT);
  const std::string pipe = Path("fifo");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
  EXPECT_FALSE(CopyFileSafely(pipe.c_str(), to.c_str(), 9));
  EXPECT_EQ(Read(to), "new mazes");
  // The source, the copy and the pipe; a fourth entry would be a leftover temporary file.
  EXPECT_EQ(Entries(), 3u);
}

TEST_F(FilesTest, TheHookSeesTheNewContentBesideTheOldFile) {
  // The hook is a lambda without captures, so what it shares with the test has to be static.
  static std::string seen_old;
  static std::string seen_temp;
  static std::string file;
  file = Path("games.dat");
  Write(file, "old");
  // The hook runs when the temporary file is complete but has not yet taken the old one's place.
  ASSERT_TRUE(WriteFileSafely(file.c_str(), "new", 3, [] {
    seen_old = Read(file);
    seen_temp = Read(file + ".tmp");
  }));
  EXPECT_EQ(seen_old, "old");
  EXPECT_EQ(seen_temp, "new");
}

TEST_F(FilesTest, CappedReadsNeverWaitAndNeverRunPastTheirLimit) {
  const std::string small = Path("small");
  Write(small, "12345");
  const std::string big = Path("big");
  {
    // The block closes the stream, so the file has its full size before it is read.
    std::ofstream out(big, std::ios::binary);
    out.seekp((std::streamoff{1} << 30) - 1);  // a sparse GiB
    out.put('x');
  }
  const std::string pipe = Path("fifo");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string link = Path("link");
  ASSERT_EQ(symlink(small.c_str(), link.c_str()), 0);

  struct Case {
    std::string name;
    size_t limit;
    ReadResult result;
    size_t bytes;
  };
  // One byte past the limit is what shows that a file is too large, and it stays in the output:
  // limit 4 leaves 5 bytes, limit 1000 leaves 1001. Reading follows a link, but an endless device,
  // a pipe or a directory fails.
  const Case cases[] = {
      {small, 5, ReadResult::kRead, 5},
      {small, 4, ReadResult::kTooLarge, 5},
      {link, 64, ReadResult::kRead, 5},
      {big, 1000, ReadResult::kTooLarge, 1001},
      {Path("absent"), 9, ReadResult::kMissing, 0},
      {pipe, 9, ReadResult::kFailed, 0},
      {"/dev/zero", 9, ReadResult::kFailed, 0},
      {dir_.string(), 9, ReadResult::kFailed, 0},
  };
  for (const Case& c : cases) {
    // Starts non-empty so that the cases expecting 0 bytes prove that the output is cleared on
    // failure.
    std::string out = "stale";
    EXPECT_EQ(ReadFileCapped(c.name.c_str(), c.limit, &out), c.result) << c.name;
    EXPECT_EQ(out.size(), c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace platform
