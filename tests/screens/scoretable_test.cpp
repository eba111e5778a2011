// The score table: where a score goes, the name editor, the table screen and top.dat.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "platform/cp866.h"
#include "records_fixture.h"

namespace vorbalix::testing {
namespace {

class ScoreTable : public RecordsTest {
 protected:
  // A table whose points fall from 900 to 0 by 100, each entry named after its place.
  static void FillTable() {
    for (int k = 0; k < kBestCount; ++k) {
      Best[k] = ScoreEntry{};
      std::snprintf(Best[k].PlayerName, sizeof Best[k].PlayerName, "P%d", k);
      Best[k].Points = static_cast<uint32_t>(900 - 100 * k);
    }
  }

  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const ScoreEntry& entry : Best) names.emplace_back(entry.PlayerName);
    return names;
  }

  // The table on disk, as the game would read it at the next start.
  static std::vector<ScoreEntry> TopDat() {
    const Bytes bytes = ReadBytes("top.dat");
    std::vector<ScoreEntry> entries;
    for (size_t at = 0; at + 24 <= 240 && at + 24 <= bytes.size(); at += 24) {
      entries.push_back(UnpackScoreEntry(bytes.data() + at));
    }
    return entries;
  }
};

TEST_F(ScoreTable, EntryPacksLittleEndianFieldByField) {
  ScoreEntry entry{};
  std::memcpy(entry.PlayerName, "Ann", 4);
  entry.Points = 0x01020304;
  entry.LevelReached = 0x0A0B0C0D;
  entry.Day = 5;
  entry.Month = 3;
  entry.Year = 2001;
  uint8_t bytes[24];
  PackScoreEntry(entry, bytes);
  const Bytes expected = {'A', 'n', 'n', 0, 0,   0,   0,   0,   0, 0, 0,    0,
                          4,   3,   2,   1, 0xD, 0xC, 0xB, 0xA, 5, 3, 0xD1, 0x07};
  EXPECT_EQ(Bytes(bytes, bytes + 24), expected);
  const ScoreEntry back = UnpackScoreEntry(bytes);
  EXPECT_STREQ(back.PlayerName, "Ann");
  EXPECT_EQ(back.Points, entry.Points);
  EXPECT_EQ(back.LevelReached, entry.LevelReached);
  EXPECT_EQ(back.Year, 2001);
}

TEST_F(ScoreTable, NameWithoutTerminatorIsCutToElevenCharacters) {
  Bytes record(24, 'W');
  const ScoreEntry entry = UnpackScoreEntry(record.data());
  EXPECT_EQ(std::string(entry.PlayerName), std::string(11, 'W'));
}

TEST_F(ScoreTable, WhereANewScoreGoes) {
  struct Case {
    uint32_t score;
    int place;  // -1: not entered
  };
  // Equal points go above the entry that has them.
  const Case cases[] = {{1000, 0}, {900, 0}, {601, 3}, {600, 3},
                        {599, 4},  {1, 9},   {0, -1},  {100, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    ScoreFile = 1;
    FillTable();
    const std::vector<std::string> before = Names();
    Party.Score = c.score;
    Party.LevelNo = 7;
    WriteScoreTable();  // no best.dat: the entry is made in memory only
    if (c.place < 0) {
      EXPECT_EQ(Names(), before);
      continue;
    }
    EXPECT_EQ(Best[c.place].Points, c.score);
    EXPECT_EQ(Best[c.place].LevelReached, 7u);
    EXPECT_EQ(Best[c.place].Day, 5);
    EXPECT_EQ(Best[c.place].Month, 3);
    EXPECT_EQ(Best[c.place].Year, 2001);
    EXPECT_STREQ(Best[c.place].PlayerName, "");  // not the name of the entry it displaced
    for (int k = 0; k < c.place; ++k) EXPECT_EQ(Names()[k], before[k]);
    for (int k = c.place + 1; k < kBestCount; ++k) EXPECT_EQ(Names()[k], before[k - 1]);
  }
}

TEST_F(ScoreTable, ZeroPointsTableTakesAFirstScoreOfFive) {
  OpenFiles();
  Party.Score = 5;
  WriteScoreTable();
  EXPECT_EQ(Best[0].Points, 5u);
  for (int k = 1; k < kBestCount; ++k) EXPECT_EQ(Best[k].Points, 0u);
}

TEST_F(ScoreTable, NothingHappensWithoutTheScoreFile) {
  FillTable();
  ScoreFile = 0;
  Party.Score = 5000;
  WriteScoreTable();
  EXPECT_EQ(Best[0].Points, 900u);
}

TEST_F(ScoreTable, NameEntryWritesTheWholeTableToDiskAtOnce) {
  Bytes old;
  for (int k = 0; k < kBestCount; ++k) {
    const uint8_t record[24] = {'O', 'l', 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    old.insert(old.end(), record, record + 24);
  }
  old.insert(old.end(), 60, 0xEE);  // 60 bytes past the table that must stay
  WriteBytes("top.dat", old);
  OpenFiles();
  WritePicture("best.dat");
  Party.Score = 1234;
  Party.LevelNo = 3;
  Keys({Char('B'), Char('o'), Char('b'), kEnter});
  WriteScoreTable();
  // On disk now, through a reader of its own, while the game still holds the file open.
  const std::vector<ScoreEntry> disk = TopDat();
  ASSERT_EQ(disk.size(), 10u);
  EXPECT_STREQ(disk[0].PlayerName, "Bob");
  EXPECT_EQ(disk[0].Points, 1234u);
  EXPECT_EQ(disk[0].LevelReached, 3u);
  const Bytes bytes = ReadBytes("top.dat");
  ASSERT_EQ(bytes.size(), 300u);
  EXPECT_EQ(Slice(bytes, 240, 60), Bytes(60, 0xEE));
  EXPECT_FALSE(machine().KeyWaiting());

  // The stream still works for the next entry of the same run.
  Party.Score = 5000;
  Keys({Char('Z'), kEnter});
  WriteScoreTable();
  EXPECT_STREQ(TopDat()[0].PlayerName, "Z");
  EXPECT_STREQ(TopDat()[1].PlayerName, "Bob");
  EXPECT_STREQ(TopDat()[2].PlayerName, "Old");
  EXPECT_FALSE(Exists("top.dat.tmp"));
}

// The window is closed while the player types the name: the score is kept with what was typed.
TEST_F(ScoreTable, RunEndedDuringTheNameKeepsTheScoreWithTheNameSoFar) {
  OpenFiles();
  WritePicture("best.dat");
  Party.Score = 777;
  Party.LevelNo = 2;
  Keys({Char('A'), Char('n')});
  platform::RequestStop();
  bool ended = false;
  try {
    WriteScoreTable();
  } catch (const platform::RunEnded&) {
    ended = true;
  }
  platform::ClearStopRequest();
  EXPECT_TRUE(ended) << "the run goes on ending";
  const std::vector<ScoreEntry> disk = TopDat();
  ASSERT_EQ(disk.size(), 10u);
  EXPECT_STREQ(disk[0].PlayerName, "An");
  EXPECT_EQ(disk[0].Points, 777u);
  EXPECT_EQ(disk[0].LevelReached, 2u);
}

// top.dat as a link to a big file elsewhere: where only the player can change the way there,
// the name entry writes the table into that file (the link stays, the bytes past the table
// too); where others can write the game directory, the link is never followed.
TEST_F(ScoreTable, NameEntryWritesThroughALinkOnlyWhereNoOneElseCanChangeIt) {
  for (const bool others_can_write : {false, true}) {
    SCOPED_TRACE(others_can_write ? "others can write the game directory" : "only the player");
    ResetState();
    CloseFiles();
    std::filesystem::permissions(".", std::filesystem::perms::owner_all);
    ClearDirectory();
    std::filesystem::create_directory("elsewhere");
    const Bytes outside = Counting((1 << 20) + 240, 1);
    WriteBytes("elsewhere/big", outside);
    ASSERT_EQ(symlink("elsewhere/big", "top.dat"), 0);
    if (others_can_write) chmod(".", 0777);
    ::testing::internal::CaptureStderr();
    OpenFiles();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("symbolic link") != std::string::npos, others_can_write) << said;
    EXPECT_EQ(ScoreFile, others_can_write ? 0 : 1);
    WritePicture("best.dat");
    Party.Score = 0xFFFFFFFF;  // above every number of the counting bytes
    Keys({Char('B'), Char('o'), Char('b'), kEnter});
    WriteScoreTable();
    EXPECT_TRUE(std::filesystem::is_symlink("top.dat"));
    const Bytes big = ReadBytes("elsewhere/big");
    ASSERT_EQ(big.size(), outside.size());
    EXPECT_EQ(Slice(big, 240, 1 << 20), Slice(outside, 240, 1 << 20));
    if (others_can_write) {
      EXPECT_EQ(big, outside);
    } else {
      EXPECT_STREQ(TopDat()[0].PlayerName, "Bob");
      EXPECT_EQ(TopDat()[0].Points, 0xFFFFFFFFu);
    }
  }
}

// Two games in one directory, each with the table it read at its start: the one that names
// its entry last keeps the other's entry too.
TEST_F(ScoreTable, TwoGamesInOneDirectoryBothEntriesSurvive) {
  OpenFiles();
  WritePicture("best.dat");
  const int other = InChild([] {
    ResetState();  // a game of its own: its own streams, the table read afresh
    OpenFiles();
    Party.Score = 700;
    machine().PushKey(Char('K'));
    machine().PushKey(kEnter);
    WriteScoreTable();
    return 0;
  });
  ASSERT_EQ(other, 0);
  ASSERT_STREQ(TopDat()[0].PlayerName, "K");
  Party.Score = 500;
  Keys({Char('D'), kEnter});
  WriteScoreTable();
  const std::vector<ScoreEntry> disk = TopDat();
  ASSERT_EQ(disk.size(), 10u);
  EXPECT_STREQ(disk[0].PlayerName, "K");
  EXPECT_EQ(disk[0].Points, 700u);
  EXPECT_STREQ(disk[1].PlayerName, "D");
  EXPECT_EQ(disk[1].Points, 500u);
  EXPECT_STREQ(disk[2].PlayerName, "Vorbalix   ");
  EXPECT_EQ(Names(), (std::vector<std::string>{"K", "D", "Vorbalix   ", "Vorbalix   ",
                                               "Vorbalix   ", "Vorbalix   ", "Vorbalix   ",
                                               "Vorbalix   ", "Vorbalix   ", "Vorbalix   "}));
  // A third entry of this game goes into the table as it now stands.
  Party.Score = 600;
  Keys({Char('E'), kEnter});
  WriteScoreTable();
  EXPECT_STREQ(TopDat()[0].PlayerName, "K");
  EXPECT_STREQ(TopDat()[1].PlayerName, "E");
  EXPECT_STREQ(TopDat()[2].PlayerName, "D");
}

// While another game holds the lock on top.dat and writes it in place, a name entry waits for
// it and then puts its entry into what the other game wrote.
TEST_F(ScoreTable, NameEntryWaitsWhileAnotherGameWritesTheTable) {
  OpenFiles();
  WritePicture("best.dat");
  Bytes theirs = ReadBytes("top.dat");
  theirs[0] = 'T';
  theirs[12] = 0x20;  // 800 points
  theirs[13] = 0x03;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open("top.dat", O_RDWR);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
    (void)!write(ready[1], "x", 1);
    usleep(300 * 1000);
    const bool written =
        pwrite(fd, theirs.data(), theirs.size(), 0) == static_cast<ssize_t>(theirs.size());
    _exit(written && fsync(fd) == 0 ? 0 : 3);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  Party.Score = 500;
  Keys({Char('D'), kEnter});
  WriteScoreTable();
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);
  close(ready[1]);
  const std::vector<ScoreEntry> disk = TopDat();
  ASSERT_EQ(disk.size(), 10u);
  EXPECT_EQ(disk[0].PlayerName[0], 'T');
  EXPECT_EQ(disk[0].Points, 800u);
  EXPECT_STREQ(disk[1].PlayerName, "D");
}

// Another program takes the lock on top.dat and keeps it; kill() lets it go.
class LockHolder {
 public:
  explicit LockHolder(const char* name) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(name, O_RDWR);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
      (void)!write(ready[1], "x", 1);
      for (;;) pause();
    }
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
  }
  ~LockHolder() { Release(); }
  void Kill() const { kill(pid_, SIGKILL); }
  void Release() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The lock stays taken: the name entry gives up after about two seconds, tells the player, and
// the entry stays pending until a later name entry of the same run can write it.
TEST_F(ScoreTable, ALockHeldElsewhereIsWaitedForABoundedTimeAndTheEntryKept) {
  OpenFiles();
  WritePicture("best.dat");
  const Bytes before = ReadBytes("top.dat");
  static LockHolder* holder = nullptr;
  LockHolder held("top.dat");
  holder = &held;
  const int status = InChild([] {
    alarm(20);  // a name entry that hangs on the lock fails here rather than hanging the test
    Party.Score = 300;
    machine().PushKey(Char('L'));
    machine().PushKey(kEnter);
    ::testing::internal::CaptureStderr();
    const double start = Seconds();
    const bool waited = RunToEnd([] { WriteScoreTable(); });
    const double took = Seconds() - start;
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (!waited || !ShowsText(78, 87, 14, 11, CP866("Таблица не записана!").c_str())) return 1;
    if (took < 1.5 || took > 4) return 2;
    if (said.find("holds its lock") == std::string::npos) return 3;
    if (TopDat()[0].Points != 0) return 4;
    holder->Kill();  // the other program ends: its lock goes with it
    Party.Score = 100;
    machine().PushKey(Char('K'));
    machine().PushKey(kEnter);
    WriteScoreTable();
    const std::vector<ScoreEntry> disk = TopDat();
    const bool both = std::string(disk[0].PlayerName) == "L" && disk[0].Points == 300 &&
                      std::string(disk[1].PlayerName) == "K" && disk[2].Points == 0;
    return both ? 0 : 5;
  });
  EXPECT_EQ(status, 0) << "1: not told on screen, 2: not about 2 s, 3: not on stderr, "
                          "4: written all the same, 5: the pending entry was not written later";
  held.Release();
  EXPECT_NE(ReadBytes("top.dat"), before);
}

// The window closes (or SIGTERM comes) while the lock is held elsewhere: the run ends at once.
TEST_F(ScoreTable, AStopDuringALockHeldElsewhereEndsTheRunAtOnce) {
  OpenFiles();
  WritePicture("best.dat");
  LockHolder holder("top.dat");
  const int status = InChild([] {
    alarm(20);
    Party.Score = 300;
    machine().PushKey(Char('S'));
    machine().PushKey(kEnter);
    std::thread stop([] {
      usleep(300 * 1000);
      platform::RequestStop();
    });
    const double start = Seconds();
    ::testing::internal::CaptureStderr();
    const bool ended = RunToEnd([] { WriteScoreTable(); });
    ::testing::internal::GetCapturedStderr();
    const double took = Seconds() - start;
    stop.join();
    if (!ended) return 1;
    return took < 1 ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: the run did not end, 2: not at once";
}

// top.dat on a full disk: no new file can be made, and writing in place fails too.
ssize_t ReadOn(void* real, char* out, size_t size) {
  return static_cast<ssize_t>(std::fread(out, 1, size, static_cast<std::FILE*>(real)));
}
ssize_t WriteFails(void*, const char*, size_t) {
  errno = ENOSPC;
  return -1;
}
int SeekOn(void* real, off64_t* offset, int whence) {
  auto* file = static_cast<std::FILE*>(real);
  if (fseeko(file, *offset, whence) != 0) return -1;
  *offset = ftello(file);
  return 0;
}
int CloseOn(void* real) {
  return std::fclose(static_cast<std::FILE*>(real));
}
std::FILE* OpenOnAFullDisk(const char* name, platform::FileAccess access) {
  std::FILE* real = platform::OpenFileOnDisk(name, access);
  if (real == nullptr || std::string(name) != "top.dat") return real;
  return fopencookie(real, "r+", {ReadOn, WriteFails, SeekOn, CloseOn});
}

TEST_F(ScoreTable, AFailedNameEntryIsToldOnScreenAndOnStderr) {
  OpenFiles();
  CloseFiles();
  WritePicture("best.dat");
  const Bytes before = ReadBytes("top.dat");
  const int status = InChild([] {
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
    platform::FileOpener = OpenOnAFullDisk;
    OpenFiles();
    Party.Score = 300;
    machine().PushKey(Char('A'));
    machine().PushKey(kEnter);
    ::testing::internal::CaptureStderr();
    const bool waited = RunToEnd([] { WriteScoreTable(); });  // the window waits for a key
    const std::string said = ::testing::internal::GetCapturedStderr();
    // "Таблица не записана!", 20 characters, in a window centred on the screen.
    if (!waited || !ShowsText(78, 87, 14, 11, CP866("Таблица не записана!").c_str())) return 1;
    const bool once = std::count(said.begin(), said.end(), '\n') == 1;
    return once && said.find("No space left") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: nothing on screen, 2: not once on stderr";
  EXPECT_EQ(ReadBytes("top.dat"), before);
}

int SyncFails(int) {
  errno = EIO;
  return -1;
}

// fsync fails as on a worn disk: the first entry reaches top.dat but cannot be confirmed, so it
// stays pending; the next name entry finds it on disk and puts it in only once.
TEST_F(ScoreTable, AFailedSyncNeverMakesALaterEntryRepeatOne) {
  OpenFiles();
  WritePicture("best.dat");
  platform::FileSyncer = SyncFails;
  Party.Score = 10;
  Keys({Char('N'), kEnter});
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(RunToEnd([] { WriteScoreTable(); })) << "\"Таблица не записана!\" waits for a key";
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Input/output error"), std::string::npos);
  EXPECT_STREQ(TopDat()[0].PlayerName, "N");
  platform::FileSyncer = fsync;
  Party.Score = 5;
  Keys({Char('M'), kEnter});
  WriteScoreTable();
  std::vector<std::string> names;
  for (const ScoreEntry& entry : TopDat()) names.emplace_back(entry.PlayerName);
  names.resize(3);
  EXPECT_EQ(names, (std::vector<std::string>{"N", "M", "Vorbalix   "}));
  EXPECT_EQ(Names()[1], "M");
}

TEST_F(ScoreTable, KilledWhileTheTableIsWrittenLeavesTheOldTable) {
  OpenFiles();
  const Bytes before = ReadBytes("top.dat");
  WritePicture("best.dat");
  const int status = InChild([] {
    Party.Score = 77;
    machine().PushKey(Char('Q'));
    machine().PushKey(kEnter);
    KillAt(WritePoint::kTempWritten);
    WriteScoreTable();
    return 0;
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(ReadBytes("top.dat"), before);
}

TEST_F(ScoreTable, TableScreenShowsEveryEntry) {
  OpenFiles();
  WritePicture("best.dat", 9);
  Best[2].Points = 123456789;
  Best[2].LevelReached = 42;
  Best[2].Day = 9;
  Best[2].Month = 11;
  Best[2].Year = 1998;
  Keys({Char('x')});
  ShowScoreTable(10);
  EXPECT_EQ(platform::FrameBuffer()[0], 9);  // the top of the picture stays
  EXPECT_TRUE(ShowsText(8, 84, 15, 15, "Vorbalix   "));
  EXPECT_TRUE(ShowsText(104, 84, 15, 15, "123456789"));
  EXPECT_TRUE(ShowsText(192, 84, 15, 15, "42"));
  EXPECT_TRUE(ShowsText(240, 84, 15, 15, "09/11/98"));
  EXPECT_TRUE(ShowsText(104, 168, 15, 15, "0"));
  EXPECT_TRUE(ShowsText(240, 168, 15, 15, "05/03/01"));
  EXPECT_FALSE(machine().KeyWaiting());  // one key closed it
}

TEST_F(ScoreTable, WithoutTheScoreFileOnlyThePictureTopAndAWait) {
  WritePicture("best.dat", 9);
  ScoreFile = 0;
  Keys({Char('x')});
  ShowScoreTable(10);
  const uint8_t* screen = platform::FrameBuffer();
  EXPECT_EQ(screen[53 * 320 + 100], 9);
  EXPECT_TRUE(std::all_of(screen + 54 * 320, screen + 64000, [](uint8_t p) { return p == 0; }));
  EXPECT_FALSE(machine().KeyWaiting());
  EXPECT_TRUE(RunToEnd([] { ShowScoreTable(10); }));  // it waits for a key
}

TEST_F(ScoreTable, WithoutBestDatNothingIsShownOrWritten) {
  OpenFiles();
  const Bytes before = ReadBytes("top.dat");
  Party.Score = 10;
  Keys({Char('A'), kEnter});
  WriteScoreTable();
  EXPECT_EQ(ReadBytes("top.dat"), before);
  EXPECT_EQ(machine().key_count(), 2u);  // no key was read
}

TEST_F(ScoreTable, DamagedNumbersAndDatesStayInTheirCells) {
  // Ten-digit numbers and impossible dates from the file: shown without overrunning anything.
  OpenFiles();
  WritePicture("best.dat");
  Best[0].Points = 4294967295u;
  Best[0].Day = 255;
  Best[0].Month = 200;
  Best[0].Year = 65535;
  Keys({Char('x')});
  ShowScoreTable(10);
  EXPECT_TRUE(ShowsText(104, 60, 15, 15, "4294967295"));
  EXPECT_TRUE(ShowsText(240, 60, 15, 15, "55/00/35"));
}

class NameEditor : public RecordsTest {
 protected:
  // Types `keys` into an empty field of `max` characters and ends with Enter.
  static std::string Typed(std::initializer_list<platform::Keystroke> keys, int16_t max = 11) {
    char text[16] = {};
    for (const platform::Keystroke& key : keys) machine().PushKey(key);
    machine().PushKey(kEnter);
    EXPECT_EQ(InputName(8, 60, text, max), KEY_ENTER);
    return text;
  }
};

TEST_F(NameEditor, AcceptedCharacters) {
  struct Case {
    platform::Keystroke key;
    bool accepted;
  };
  const Case cases[] = {
      {Char('A'), true},  {Char('Z'), true},  {Char('a'), true},   {Char('z'), true},
      {Char('0'), true},  {Char('9'), true},  {Char(' '), true},   {Char(0x80), true},
      {Char(0xAF), true}, {Char(0xE0), true}, {Char(0xEF), true},  {Char(0xF0), true},
      {Char('.'), false}, {Char('-'), false}, {Char(0xF1), false}, {Char(0xB0), false},
      {Char('@'), false}, {Char('['), false}, {Char('`'), false},  {Char('{'), false},
      {kUp, false},       {kLeft, false},     {{0x3B, 0}, false},  {{0x0F, 0x09}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key.scan) + " " + std::to_string(c.key.chr));
    const std::string text = Typed({c.key});
    EXPECT_EQ(text, c.accepted ? std::string(1, static_cast<char>(c.key.chr)) : "");
  }
}

TEST_F(NameEditor, CyrillicFromTheLayoutTable) {
  // Scroll Lock on: "q" arrives as "й" (0xA9), which the editor takes.
  machine().ToggleScrollLock();
  EXPECT_EQ(Typed({Char('q')}), "\xA9");
}

TEST_F(NameEditor, TheLayoutIsShownBesideThePictureAndFollowsScrollLock) {
  // LAT while the name is typed, РУС from the Scroll Lock toggle on (before the 'q' that it
  // turns into a Cyrillic letter), nothing once the name is done.
  StartWithScript("@100 a\n@200 scroll\n@300 q\n@400 Enter\n");
  char text[12] = {};
  EXPECT_EQ(InputName(8, 60, text, 11), KEY_ENTER);
  EXPECT_STREQ(text, "a\xA9");
  EXPECT_EQ(machine().status_log(), (std::vector<std::string>{"LAT", "РУС", ""}));
}

TEST_F(NameEditor, MaximumLength) {
  EXPECT_EQ(Typed({Char('a'), Char('b'), Char('c'), Char('d'), Char('e'), Char('f'), Char('g'),
                   Char('h'), Char('i'), Char('j'), Char('k'), Char('l'), Char('m')}),
            "abcdefghijk");
  EXPECT_EQ(Typed({Char('1'), Char('2'), Char('3'), Char('4'), Char('5'), Char('6'), Char('7'),
                   Char('8')},
                  7),
            "1234567");
}

TEST_F(NameEditor, Backspace) {
  EXPECT_EQ(Typed({kBackspace, Char('a')}), "a");  // nothing to delete at position 0
  EXPECT_EQ(Typed({Char('a'), Char('b'), kBackspace}), "a");
  EXPECT_EQ(Typed({Char('a'), kBackspace, kBackspace, Char('c')}), "c");
}

TEST_F(NameEditor, EscKeepsTheTextAsTyped) {
  char text[12] = {};
  Keys({Char('a'), Char('b'), Char('c'), kEsc});
  EXPECT_EQ(InputName(8, 60, text, 11), KEY_ESC);
  EXPECT_STREQ(text, "abc");
}

TEST_F(NameEditor, StartsAfterAnExistingNameAndCutsALongOne) {
  char text[8] = {'V', 'o', 'i', 'd', 0, 0, 0, 0};
  Keys({Char('X'), kEnter});
  InputName(190, 50, text, 7);
  EXPECT_STREQ(text, "VoidX");
  char full[8] = {'L', 'o', 'n', 'g', 'N', 'a', 'm', 'e'};  // no terminator at all
  Keys({Char('Y'), kEnter});
  InputName(190, 50, full, 7);
  EXPECT_STREQ(full, "LongNam");
}

TEST_F(NameEditor, FieldAndCursorOnScreen) {
  char text[12] = {};
  uint8_t* screen = platform::FrameBuffer();
  std::fill(screen, screen + platform::kScreenBytes, uint8_t{5});
  Keys({Char('a'), kEnter});
  InputName(8, 60, text, 11);
  EXPECT_EQ(screen[60 * 320 + 8 + 88], 0);  // the field, 8 x 11 + 1 wide, was cleared
  EXPECT_EQ(screen[71 * 320 + 8], 0);       // and 12 rows high
  EXPECT_EQ(screen[72 * 320 + 8], 5);
  EXPECT_EQ(screen[60 * 320 + 8 + 89], 5);
  EXPECT_TRUE(ShowsText(8, 60, 15, 15, "a"));  // the cursor is gone after the last key

  std::fill(screen, screen + platform::kScreenBytes, uint8_t{5});
  ShowCursor(8, 60, 2);
  for (int y = 60; y <= 68; ++y) {
    EXPECT_EQ(screen[y * 320 + 24], 5 ^ 255);
    EXPECT_EQ(screen[y * 320 + 25], 5 ^ 255);
    EXPECT_EQ(screen[y * 320 + 26], 5);
  }
  EXPECT_EQ(screen[69 * 320 + 24], 5);
  ShowCursor(8, 60, 2);
  EXPECT_EQ(screen[60 * 320 + 24], 5);
}

TEST_F(ScoreTable, FormDateGivesTwoDigitsEach) {
  struct Case {
    uint8_t day, month;
    uint16_t year;
    const char* text;
  };
  const Case cases[] = {{5, 3, 2001, "05/03/01"},
                        {31, 12, 1999, "31/12/99"},
                        {1, 1, 2100, "01/01/00"},
                        {10, 10, 2010, "10/10/10"}};
  for (const Case& c : cases) {
    char text[9];
    std::memset(text, 'x', sizeof text);
    FormDate(c.day, c.month, c.year, text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(NameEditor, BackspaceClearsTheErasedLetterFromTheScreen) {
  char text[12] = {};
  uint8_t* screen = platform::FrameBuffer();
  std::fill(screen, screen + platform::kScreenBytes, uint8_t{5});
  // "W" fills much of its cell: after the Backspace none of it may be left beside the "a".
  Keys({Char('a'), Char('W'), kBackspace, kEnter});
  InputName(8, 60, text, 11);
  EXPECT_STREQ(text, "a");
  EXPECT_TRUE(ShowsText(8, 60, 15, 15, "a"));
  for (int y = 60; y <= 71; ++y) {
    for (int x = 16; x <= 8 + 88; ++x) ASSERT_EQ(screen[y * 320 + x], 0) << x << ", " << y;
  }
}

TEST_F(ScoreTable, KeysTypedWhileTheTableShowsAreThrownAway) {
  OpenFiles();
  WritePicture("best.dat");
  // Shown from the menu: the first key closes it, the others go.
  Keys({Char('x'), Char('y'), Char('z')});
  ShowScoreTable(10);
  EXPECT_EQ(machine().key_count(), 0u);
  // After a name entry: keys after the Enter do not reach the menu either.
  Party.Score = 10;
  Keys({Char('A'), kEnter, kDown, kEnter});
  WriteScoreTable();
  EXPECT_STREQ(Best[0].PlayerName, "A");
  EXPECT_EQ(machine().key_count(), 0u);
  EXPECT_TRUE(RunToEnd([] { Get_Key(); })) << "no queued Enter is left either";
}

TEST_F(ScoreTable, TableWindowFrameRunsFromRow54To184) {
  OpenFiles();
  WritePicture("best.dat", 9);
  Keys({Char('x')});
  ShowScoreTable(10);
  const auto pixel = [](int x, int y) { return platform::FrameBuffer()[y * 320 + x]; };
  for (int x = 2; x <= 312; ++x) {
    ASSERT_EQ(pixel(x, 54), 255) << x;
    ASSERT_EQ(pixel(x, 184), 255) << x;
  }
  for (int y = 54; y <= 184; ++y) {
    ASSERT_EQ(pixel(2, y), 255) << y;
    ASSERT_EQ(pixel(312, y), 255) << y;
  }
  // Below the frame only its shadow and the black of the cleared area.
  for (int y = 185; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(x, y), 0) << x << ", " << y;
  }
  EXPECT_EQ(pixel(100, 53), 9);  // the picture's top
}

}  // namespace
}  // namespace vorbalix::testing
