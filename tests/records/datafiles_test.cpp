// The data files at start-up: sizes, default contents, kept copies, rebuilds that survive a kill.
#include <grp.h>
#include <sys/resource.h>

#include <cerrno>

#include "records/levels.h"
#include "records_fixture.h"

namespace vorbalix::testing {
namespace {

class DataFiles : public RecordsTest {
 protected:
  // The default top.dat for 5 March 2001, written out by hand.
  static Bytes DefaultTop() {
    Bytes out;
    for (int k = 0; k < 10; ++k) {
      const char name[12] = "Vorbalix   ";
      out.insert(out.end(), name, name + 12);
      out.insert(out.end(), 8, 0);                            // points, level
      out.insert(out.end(), {5, 3, 2001 & 0xFF, 2001 >> 8});  // day, month, year
    }
    return out;
  }

  // The default slot with the built-in maze, written out by hand.
  static Bytes DefaultSlot() {
    Bytes out = {'V', 'o', 'i', 'd', 0, 0, 0, 0};
    out.insert(out.end(), kBuiltInMaze.begin(), kBuiltInMaze.end());
    out.insert(out.end(), 12, 0);
    out.insert(out.end(), {0x6F, 0, 0x99, 0, 3, 16, 0, 0});  // hero at (111, 153), right
    out.insert(out.end(), {87, 0, 140, 0, 0, 11, 0x01, 0});  // monsters in the den
    out.insert(out.end(), {91, 0, 153, 0, 0, 12, 0xFF, 0});
    out.insert(out.end(), {87, 0, 166, 0, 0, 13, 0x01, 0});
    out.insert(out.end(), {91, 0, 153, 0, 0, 14, 0xFF, 0});
    out.insert(out.end(), {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});  // maze, level, colour set
    out.insert(out.end(), {1, 1, 3, 0, 18, 0, 182, 0});  // sound, hunting, lives, tempo, dots
    out.insert(out.end(), 4 + 10 + 8, 0);                // score .. item places
    out.insert(out.end(), {72, 0, 0, 0, 0x76, 0x02, 0x2A, 0x03, 0, 0});  // 72, 0, 630, 810, 0
    return out;
  }

  static Bytes DefaultGames() {
    Bytes out;
    for (int n = 0; n < 5; ++n) {
      const Bytes slot = DefaultSlot();
      out.insert(out.end(), slot.begin(), slot.end());
    }
    return out;
  }
};

TEST_F(DataFiles, NoFilesAtAllCreatesDefaultTopAndGames) {
  OpenFiles();
  EXPECT_EQ(ScoreFile, 1);
  EXPECT_EQ(GamesFile, 1);
  EXPECT_EQ(LevelsFile, 0);
  EXPECT_EQ(ColorsFile, 0);
  EXPECT_EQ(Levels, 1u);
  EXPECT_EQ(ReadBytes("top.dat"), DefaultTop());
  ASSERT_EQ(DefaultSlot().size(), 503u);
  EXPECT_EQ(ReadBytes("games.dat"), DefaultGames());
  EXPECT_FALSE(Exists("top.dat.damaged"));  // nothing was there to keep
  EXPECT_FALSE(Exists("games.dat.damaged"));
  EXPECT_STREQ(Best[9].PlayerName, "Vorbalix   ");
  EXPECT_EQ(Best[0].Year, 2001);
}

// A table that could not be made (the disk refuses every sync) or was found damaged and could
// not be kept leaves nothing in Best: the game plays without a table, and what it holds is the
// same whatever the file was.
TEST_F(DataFiles, ATableTheGameCannotUseLeavesBestEmpty) {
  const struct {
    const char* what;
    bool damaged;
  } cases[] = {{"missing, not made", false}, {"damaged, not kept", true}};
  for (const auto& c : cases) {
    ClearDirectory();
    ResetState();
    if (c.damaged) WriteBytes("top.dat", Counting(100, 'A'));
    platform::FileSyncer = [](int) {
      errno = EIO;
      return -1;
    };
    OpenFiles();
    platform::FileSyncer = fsync;
    EXPECT_EQ(ScoreFile, 0) << c.what;
    for (const ScoreEntry& entry : Best) {
      EXPECT_EQ(entry.Points, 0u) << c.what;
      EXPECT_EQ(entry.Year, 0) << c.what;
      EXPECT_EQ(entry.PlayerName[0], 0) << c.what;
    }
    CloseFiles();
  }
}

TEST_F(DataFiles, DefaultSlotsHoldTheMazeInTheGridWhenMade) {
  Level[0] = CELL_EMPTY;  // the grid as it stands, not the built-in maze
  OpenFiles();
  const Bytes games = ReadBytes("games.dat");
  for (int n = 0; n < 5; ++n) EXPECT_EQ(games[503 * n + 8], CELL_EMPTY);
}

TEST_F(DataFiles, TopDatSizes) {
  struct Case {
    size_t size;
    bool kept;  // failed its check: kept and rebuilt
  };
  for (const Case c : {Case{239, true}, Case{240, false}, Case{300, false}}) {
    SCOPED_TRACE(c.size);
    ResetState();
    ClearDirectory();
    const Bytes old = Counting(c.size, 1);
    WriteBytes("top.dat", old);
    OpenFiles();
    EXPECT_EQ(ScoreFile, 1);
    EXPECT_EQ(Exists("top.dat.damaged"), c.kept);
    if (c.kept) {
      EXPECT_EQ(ReadBytes("top.dat"), DefaultTop());
      EXPECT_EQ(ReadBytes("top.dat.damaged"), old);
    } else {
      EXPECT_EQ(ReadBytes("top.dat"), old);
      EXPECT_EQ(Best[0].Points, 0x100F0E0Du);  // bytes 12-15 of the file
      EXPECT_EQ(Best[9].Year, (240 << 8 | 239) & 0xFFFF);
    }
  }
}

TEST_F(DataFiles, GamesDatSizes) {
  for (const size_t size : {2514u, 2515u, 2516u}) {
    SCOPED_TRACE(size);
    ResetState();
    ClearDirectory();
    const Bytes old = Counting(size, 7);
    WriteBytes("games.dat", old);
    OpenFiles();
    EXPECT_EQ(GamesFile, 1);
    const bool accepted = size == 2515;
    EXPECT_EQ(ReadBytes("games.dat"), accepted ? old : DefaultGames());
    EXPECT_EQ(Exists("games.dat.damaged"), !accepted);
    if (!accepted) {
      EXPECT_EQ(ReadBytes("games.dat.damaged"), old);
    }
  }
}

TEST_F(DataFiles, LevelsAndColorsSizes) {
  struct Case {
    const char* name;
    size_t size;
    uint8_t usable;
    uint32_t count;
  };
  const Case cases[] = {
      {"levels.dat", 402, 0, 1}, {"levels.dat", 403, 1, 1}, {"levels.dat", 906, 1, 2},
      {"colors.dat", 8, 0, 0},   {"colors.dat", 9, 1, 1},   {"colors.dat", 27, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
    ResetState();
    ClearDirectory();
    WriteBytes(c.name, Counting(c.size));
    OpenFiles();
    const bool levels = std::string(c.name) == "levels.dat";
    EXPECT_EQ(levels ? LevelsFile : ColorsFile, c.usable);
    EXPECT_EQ(levels ? Levels : Colors3, c.count);
    EXPECT_EQ(ReadBytes(c.name), Counting(c.size));  // neither is ever written
  }
}

// A read-only top.dat cannot be written, so it is not used; levels.dat is only read, so a
// read-only copy serves.
TEST_F(DataFiles, ReadOnlyTopIsLeftAloneAndReadOnlyLevelsAreRead) {
  WriteBytes("top.dat", Counting(300));
  WriteBytes("levels.dat", Counting(806));
  chmod("top.dat", 0444);
  chmod("levels.dat", 0444);
  chmod(".", 0777);  // the directory stays writable: only the files are locked
  // Root may write any file: the check runs as an ordinary user.
  const int result = InChild([] {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      return 99;
    }
    OpenFiles();
    return ScoreFile * 100 + LevelsFile * 10 + static_cast<int>(Levels);
  });
  EXPECT_EQ(result, 12) << "ScoreFile * 100 + LevelsFile * 10 + Levels";
  EXPECT_EQ(ReadBytes("top.dat"), Counting(300));
  EXPECT_FALSE(Exists("top.dat.damaged"));
}

TEST_F(DataFiles, EachDamagedFileIsKeptUnderTheFirstFreeName) {
  const Bytes first = Counting(100, 1);
  const Bytes second = Counting(50, 2);
  const Bytes third = Counting(10, 3);
  WriteBytes("top.dat.damaged1", second);  // taken by hand: the next name is used
  WriteBytes("top.dat", first);
  OpenFiles();
  EXPECT_EQ(ReadBytes("top.dat.damaged"), first);
  CloseFiles();
  WriteBytes("top.dat", third);
  OpenFiles();
  EXPECT_EQ(ReadBytes("top.dat.damaged"), first);
  EXPECT_EQ(ReadBytes("top.dat.damaged1"), second);
  EXPECT_EQ(ReadBytes("top.dat.damaged2"), third);
  EXPECT_EQ(ReadBytes("top.dat"), DefaultTop());
  EXPECT_EQ(ScoreFile, 1);
}

TEST_F(DataFiles, KilledDuringARebuildLeavesTheOldFileWhole) {
  for (const WritePoint point : {WritePoint::kCopyKept, WritePoint::kTempWritten}) {
    for (const char* name : {"top.dat", "games.dat"}) {
      SCOPED_TRACE(name);
      ResetState();
      ClearDirectory();
      const Bytes old = Counting(100, 9);
      WriteBytes(name, old);
      // The other file is sound, so only `name` is rebuilt.
      if (std::string(name) == "top.dat") WriteBytes("games.dat", DefaultGames());
      if (std::string(name) == "games.dat") WriteBytes("top.dat", DefaultTop());
      const int status = InChild([point] {
        KillAt(point);
        OpenFiles();
        return 0;
      });
      ASSERT_EQ(status, 128 + SIGKILL);
      EXPECT_EQ(ReadBytes(name), old);
      EXPECT_EQ(ReadBytes(std::string(name) + ".damaged"), old);

      OpenFiles();  // the next start finds the damaged file again and finishes the work
      EXPECT_EQ(ReadBytes(name), std::string(name) == "top.dat" ? DefaultTop() : DefaultGames());
      EXPECT_EQ(ReadBytes(std::string(name) + ".damaged1"), old);
      EXPECT_FALSE(Exists(std::string(name) + ".tmp"));
      EXPECT_EQ(ScoreFile, 1);
      EXPECT_EQ(GamesFile, 1);
    }
  }
}

// The disk's answer to the first open of one file: the open fails, or the stream it gives
// fails its reads or its seeks, each with EIO. Later opens reach the disk.
enum class Fails { kOpen, kRead, kSeek };
struct Fault {
  std::string name;
  Fails how = Fails::kOpen;
  int opens = 0;
};
Fault fault;

ssize_t ReadFails(void*, char*, size_t) {
  errno = EIO;
  return -1;
}
int SeekToStart(void*, off64_t* offset, int whence) {
  if (whence != SEEK_SET || *offset != 0) return errno = EIO, -1;
  return 0;
}
int SeekFails(void*, off64_t*, int) {
  errno = EIO;
  return -1;
}

std::FILE* FaultyOpen(const char* name, platform::FileAccess access) {
  if (name != fault.name || fault.opens++ > 0) return platform::OpenFileOnDisk(name, access);
  if (fault.how == Fails::kOpen) {
    errno = EIO;
    return nullptr;
  }
  cookie_io_functions_t io{};
  io.read = ReadFails;
  io.seek = fault.how == Fails::kSeek ? SeekFails : SeekToStart;
  return fopencookie(nullptr, "r+", io);
}

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(DataFiles, AFailedOpenOrReadLeavesAnIntactFileAlone) {
  struct Case {
    const char* name;
    Fails how;
  };
  const Case cases[] = {{"top.dat", Fails::kOpen},
                        {"top.dat", Fails::kRead},
                        {"games.dat", Fails::kOpen},
                        {"games.dat", Fails::kSeek}};
  const Bytes top = Counting(240, 1);
  const Bytes games = Counting(2515, 7);
  for (const Case& c : cases) {
    const bool is_top = std::string(c.name) == "top.dat";
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(c.how)));
    ResetState();
    ClearDirectory();
    WriteBytes("top.dat", top);
    WriteBytes("games.dat", games);
    fault = {c.name, c.how, 0};
    platform::FileOpener = FaultyOpen;
    ::testing::internal::CaptureStderr();
    OpenFiles();
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The failing file is not used and not touched; the other one is.
    EXPECT_EQ(is_top ? ScoreFile : GamesFile, 0);
    EXPECT_EQ(is_top ? GamesFile : ScoreFile, 1);
    EXPECT_EQ(ReadBytes("top.dat"), top);
    EXPECT_EQ(ReadBytes("games.dat"), games);
    EXPECT_FALSE(Exists(std::string(c.name) + ".damaged"));
    EXPECT_EQ(Lines(said), 1u) << said;
    EXPECT_NE(said.find(c.name), std::string::npos) << said;
    EXPECT_NE(said.find("Input/output error"), std::string::npos) << said;

    // Once the disk answers again, the next start finds the file as it was.
    CloseFiles();
    platform::FileOpener = platform::OpenFileOnDisk;
    ::testing::internal::CaptureStderr();
    OpenFiles();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ScoreFile, 1);
    EXPECT_EQ(GamesFile, 1);
    EXPECT_EQ(Best[0].Points, 0x100F0E0Du);  // bytes 12-15 of top.dat
  }
}

// A pipe, a device or a directory under the name of a record file is not the game's: it is
// neither read (a pipe would never answer), kept, nor replaced.
TEST_F(DataFiles, WhatIsNotARegularFileIsLeftAloneWithoutWaiting) {
  for (const char* name : {"top.dat", "games.dat"}) {
    for (const bool pipe : {true, false}) {
      SCOPED_TRACE(std::string(name) + (pipe ? " pipe" : " directory"));
      ResetState();
      ClearDirectory();
      ASSERT_EQ(pipe ? mkfifo(name, 0644) : mkdir(name, 0755), 0);
      const int status = InChild([name] {
        alarm(10);  // a start-up that waits on the pipe ends here
        ::testing::internal::CaptureStderr();
        OpenFiles();
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (Lines(said) != 1 || said.find(name) == std::string::npos) return 9;
        return ScoreFile * 10 + GamesFile;
      });
      EXPECT_EQ(status, std::string(name) == "top.dat" ? 1 : 10) << "ScoreFile * 10 + GamesFile";
      struct stat info {};
      ASSERT_EQ(lstat(name, &info), 0);
      EXPECT_EQ(pipe ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode), true);
      EXPECT_FALSE(Exists(std::string(name) + ".damaged"));
    }
  }
}

TEST_F(DataFiles, LevelsOrColoursThatAreAPipeAreNotUsedAndNotWaitedFor) {
  for (const char* name : {"levels.dat", "colors.dat"}) {
    SCOPED_TRACE(name);
    ResetState();
    ClearDirectory();
    ASSERT_EQ(mkfifo(name, 0644), 0);
    const int status = InChild([] {
      alarm(10);  // a start-up that waits on the pipe ends here
      OpenFiles();
      return LevelsFile * 10 + ColorsFile;
    });
    EXPECT_EQ(status, 0) << "LevelsFile * 10 + ColorsFile";
  }
}

TEST_F(DataFiles, KeptCopyOfAHugeDamagedFileIsItsFirst64KiB) {
  const Bytes start = Counting(4096, 3);
  WriteBytes("games.dat", start);
  ASSERT_EQ(truncate("games.dat", 512 << 20), 0);  // sparse: 512 MiB that take no room
  OpenFiles();
  EXPECT_EQ(GamesFile, 1);
  EXPECT_EQ(ReadBytes("games.dat"), DefaultGames());
  const Bytes kept = ReadBytes("games.dat.damaged");
  ASSERT_EQ(kept.size(), 64u << 10);
  EXPECT_EQ(Slice(kept, 0, 4096), start);
  EXPECT_EQ(Slice(kept, 4096, 4096), Bytes(4096, 0));
}

// A record file that is a symbolic link is never read, copied or written through: the link is
// replaced by a file of the game's own and what it points at stays as it was.
// A player keeps top.dat or games.dat elsewhere (a synced folder) through a link: where no one
// else can change the link or its target's directory, the link is followed (a missing target
// is made, a damaged one kept beside itself and made anew); where others can write either, the
// link and its target are left alone and the file's feature is off for the run, said once. A
// link is never replaced by a file.
TEST_F(DataFiles, ASymbolicLinkIsFollowedOnlyWhereNoOneElseCanChangeIt) {
  enum class Open { kNone, kGameDir, kTargetDir };  // which directory others can write
  struct Case {
    const char* name;
    const char* target;
    Open open;
    int flags;                 // ScoreFile * 10 + GamesFile
    int lines;                 // lines on stderr
    const char* target_holds;  // "outside", "default", "left" (as it was: not a file made)
  };
  const Case cases[] = {
      {"top.dat", "elsewhere/table", Open::kNone, 11, 0, "outside"},
      {"games.dat", "elsewhere/games", Open::kNone, 11, 0, "outside"},
      {"games.dat", "elsewhere/missing", Open::kNone, 11, 0, "default"},
      {"games.dat", "elsewhere/table", Open::kNone, 11, 0, "default"},  // damaged: 3000 bytes
      {"top.dat", "/dev/zero", Open::kNone, 1, 1, "left"},
      {"top.dat", "elsewhere/table", Open::kGameDir, 1, 1, "outside"},
      {"games.dat", "elsewhere/games", Open::kGameDir, 10, 1, "outside"},
      {"top.dat", "elsewhere/table", Open::kTargetDir, 1, 1, "outside"},
      {"games.dat", "elsewhere/missing", Open::kTargetDir, 10, 1, "left"},
  };
  const Bytes table = Counting(3000, 5);
  const Bytes games = Counting(2515, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " -> " + c.target + " open " +
                 std::to_string(static_cast<int>(c.open)));
    ResetState();
    std::filesystem::permissions(".", std::filesystem::perms::owner_all);
    ClearDirectory();
    std::filesystem::create_directory("elsewhere");
    WriteBytes("elsewhere/table", table);
    WriteBytes("elsewhere/games", games);
    ASSERT_EQ(symlink(c.target, c.name), 0);
    if (c.open == Open::kGameDir) chmod(".", 0777);
    if (c.open == Open::kTargetDir) chmod("elsewhere", 0777);
    const int status = InChild([] {
      // A start-up that copies from /dev/zero is stopped at 1 MiB, or after 20 seconds.
      const rlimit limit{1 << 20, 1 << 20};
      setrlimit(RLIMIT_FSIZE, &limit);
      alarm(20);
      ::testing::internal::CaptureStderr();
      OpenFiles();
      const std::string said = ::testing::internal::GetCapturedStderr();
      return static_cast<int>(std::min<size_t>(Lines(said), 9)) * 100 + ScoreFile * 10 + GamesFile;
    });
    EXPECT_EQ(status % 100, c.flags) << "ScoreFile * 10 + GamesFile";
    EXPECT_EQ(status / 100, c.lines) << "lines on stderr";
    EXPECT_TRUE(std::filesystem::is_symlink(c.name)) << "the link stays a link";
    EXPECT_EQ(std::filesystem::read_symlink(c.name), c.target);
    const bool top = std::string(c.name) == "top.dat";
    const std::string target = c.target;
    const Bytes as_it_was = target == "elsewhere/table" ? table : games;
    if (std::string(c.target_holds) == "outside") {
      EXPECT_EQ(ReadBytes(target), as_it_was);
    }
    if (std::string(c.target_holds) == "default") {
      EXPECT_EQ(ReadBytes(target), top ? DefaultTop() : DefaultGames());
    }
    if (target == "elsewhere/missing" && std::string(c.target_holds) == "left") {
      EXPECT_FALSE(Exists(target));
    }
    // A damaged target is kept beside itself before it is made anew; nothing else is kept.
    const bool damaged = !top && target == "elsewhere/table" && c.open == Open::kNone;
    EXPECT_EQ(Exists("elsewhere/table.damaged"), damaged);
    if (damaged) {
      EXPECT_EQ(ReadBytes("elsewhere/table.damaged"), table);
    }
    EXPECT_FALSE(Exists(std::string(c.name) + ".damaged"));
    for (const std::string other : {"elsewhere/table", "elsewhere/games"}) {
      if (other != target) {
        EXPECT_EQ(ReadBytes(other), other == "elsewhere/table" ? table : games);
      }
    }
  }
}

TEST_F(DataFiles, AGameStartingWhereAnotherRunsIsToldSo) {
  const auto start_another = [] {
    return InChild([] {
      ResetState();  // a game of its own
      ::testing::internal::CaptureStderr();
      OpenFiles();
      const std::string said = ::testing::internal::GetCapturedStderr();
      if (ScoreFile != 1 || GamesFile != 1) return 9;
      return said.find("another game is running") != std::string::npos ? 1 : 0;
    });
  };
  OpenFiles();
  EXPECT_EQ(start_another(), 1);
  CloseFiles();  // this game has ended
  EXPECT_EQ(start_another(), 0);
}

TEST_F(DataFiles, RebuiltStreamsStayUsable) {
  WriteBytes("top.dat", Counting(10));
  OpenFiles();
  ASSERT_NE(fScore, nullptr);
  ASSERT_NE(fGames, nullptr);
  uint8_t byte = 0;
  ASSERT_EQ(std::fseek(fGames, 503 * 4, SEEK_SET), 0);
  ASSERT_EQ(std::fread(&byte, 1, 1, fGames), 1u);
  EXPECT_EQ(byte, 'V');
  ASSERT_EQ(std::fseek(fScore, 0, SEEK_SET), 0);
  EXPECT_EQ(std::fputc('X', fScore), 'X');
  EXPECT_TRUE(SyncFile(fScore));
  EXPECT_EQ(ReadBytes("top.dat")[0], 'X');
}

TEST_F(DataFiles, CloseFilesTwice) {
  WriteBytes("colors.dat", Counting(9));
  WriteBytes("levels.dat", Counting(403));
  OpenFiles();
  CloseFiles();
  EXPECT_EQ(fScore, nullptr);
  EXPECT_EQ(fLevels, nullptr);
  EXPECT_EQ(fGames, nullptr);
  EXPECT_EQ(fColors, nullptr);
  CloseFiles();
  LoadColors();  // the flag is still 1, the stream gone: nothing happens
  EXPECT_EQ(LoadLevel(1), 0);
}

TEST_F(DataFiles, GetDateReadsTheMachinesDate) {
  platform::headless::Start(OnDate(31, 12, 1999));
  GetDate();
  EXPECT_EQ(DAY, 31);
  EXPECT_EQ(MON, 12);
  EXPECT_EQ(YEAR, 1999);
}

TEST_F(DataFiles, SyncFileWritesTheBufferThrough) {
  FILE* file = std::fopen("probe", "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("abc", file);
  EXPECT_TRUE(ReadBytes("probe").empty());  // still in the stream buffer
  EXPECT_TRUE(SyncFile(file));
  EXPECT_EQ(ReadBytes("probe"), (Bytes{'a', 'b', 'c'}));
  std::fclose(file);
  EXPECT_FALSE(SyncFile(nullptr));
}

}  // namespace
}  // namespace vorbalix::testing
