// The data files at start-up: sizes, default contents, kept copies, rebuilds that survive a kill.
#include <grp.h>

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
