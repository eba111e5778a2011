// Saved games: the list, saving and loading a slot, refusing impossible slots, the journal.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>

#include "draw/sprites.h"
#include "platform/cp866.h"
#include "records/gameslot.h"
#include "records_fixture.h"

namespace vorbalix::testing {
namespace {

// Slots are counted from 0 to 4 here and take 503 bytes each in games.dat. Within a slot the name
// is at 0, the grid at 8, the tunnels at 399, the hero at 411, the four monsters at 419 and the
// party state at 451, with the timers in its last ten bytes.
class SavedGames : public RecordsTest {
 protected:
  // A game in progress: a dot eaten, tunnels, the hero in the maze, monster 1 out, the timers.
  static void PlaySomething() {
    // The values set here differ from those of an empty slot, so that a test can tell a saved game
    // from a fresh one. They must also pass CheckGameSlot, or the tests that load them back would
    // be refused.
    Level[24] = CELL_EMPTY;
    Ports[0] = 77;
    Ports[1] = 88;
    // The first two numbers of an object are Y and then X, so the hero is at Y 111, X 150.
    Man = {111, 150, DIR_LEFT, 17, FLIP_LEFTRIGHT, 0x5A};
    Chap[0] = {87, 140, DIR_NONE, 11, 1, 0};
    Chap[1] = {45, 101, DIR_UP, SPR_SCARED, -1, 0};
    Chap[2] = {88, 166, DIR_NONE, 13, 1, 0};
    Chap[3] = {90, 153, DIR_NONE, 14, -1, 0};
    Party.MazeNo = 2;
    Party.LevelNo = 12;
    Party.ColorSetNo = 3;
    Party.Lives = 2;
    Party.Bombs = 4;
    Party.Score = 31415;
    Party.Tempo = 17;
    Party.DotsLeft = 150;
    Party.Hunting = 0;
    // This must equal the number of monsters with a direction other than DIR_NONE, here Chap[1]
    // alone; CheckGameSlot refuses a slot where the two disagree.
    Party.ActiveMonsters = 1;
    Party.Reserved0F = 0xAB;
    Party.Reserved21 = 0xCD;
    Party.ReleaseTimer = 60000;  // deadlines on the clock: not what goes into the slot
    // Ticks left for each timer. SaveGame puts these into the slot in place of the deadlines in
    // Party.
    const int16_t left[kTimerCount] = {10, 200, 0, 4000, 50};
    std::copy(left, left + kTimerCount, SaveTime);
  }

  static Bytes SlotOnDisk(int n) { return Slice(ReadBytes("games.dat"), 503 * n, 503); }

  // Sets up list.dat with its marker (colour 40) drawn at slot 0, with a margin row above and
  // below inside the strip.
  static void WriteList() {
    // Colour 2 fills the rest of the picture, so a pixel still of colour 2 shows that nothing was
    // drawn there.
    WritePicture("list.dat", 2, [](Bytes& pixels) {
      for (int y = 51; y <= 61; ++y) {
        for (int x = 170; x <= 186; ++x) pixels[y * 320 + x] = 40;
      }
    });
  }

  // The first row of the marker on screen.
  static int MarkerTop() {
    const uint8_t* screen = platform::FrameBuffer();
    for (int y = 0; y < 200; ++y) {
      // Column 178 runs through the middle of the marker, which spans 170 to 186. For slot n the
      // marker starts at row 51 + 12 * n, so row 75 means slot 2.
      if (screen[y * 320 + 178] == 40) return y;
    }
    return -1;
  }
};

TEST_F(SavedGames, SaveWritesTheSlotAtItsOffsetWithTheTimersLeft) {
  OpenFiles();
  const Bytes before = ReadBytes("games.dat");
  PlaySomething();
  std::memcpy(GameName[2], "Test", 5);
  SaveGame(2);
  const Bytes disk = ReadBytes("games.dat");  // on disk at once, with the file still open
  ASSERT_EQ(disk.size(), 2515u);
  // Slots 0 and 1 fill bytes 0 to 1005, slots 3 and 4 bytes 1509 to 2514. Saving slot 2 must leave
  // both ranges alone.
  EXPECT_EQ(Slice(disk, 0, 1006), Slice(before, 0, 1006));
  EXPECT_EQ(Slice(disk, 1509, 1006), Slice(before, 1509, 1006));
  const Bytes slot = Slice(disk, 1006, 503);
  EXPECT_EQ(Slice(slot, 0, 8), (Bytes{'T', 'e', 's', 't', 0, 0, 0, 0}));
  EXPECT_EQ(slot[8 + 24], CELL_EMPTY);
  EXPECT_EQ(Slice(slot, 399, 4), (Bytes{77, 0, 88, 0}));
  EXPECT_EQ(Slice(slot, 411, 8), (Bytes{111, 0, 150, 0, DIR_LEFT, 17, FLIP_LEFTRIGHT, 0x5A}));
  // Monster 1 is at 419 + 8 = 427. Its step of -1 is stored as the single byte 0xFF.
  EXPECT_EQ(Slice(slot, 427, 8), (Bytes{45, 0, 101, 0, DIR_UP, SPR_SCARED, 0xFF, 0}));
  EXPECT_EQ(Slice(slot, 451, 4), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(slot[451 + 0x0F], 0xAB);
  EXPECT_EQ(slot[451 + 0x21], 0xCD);
  // Ticks left, not deadlines: 10, 200, 0, 4000, 50.
  EXPECT_EQ(Slice(slot, 451 + 0x2A, 10), (Bytes{10, 0, 200, 0, 0, 0, 0xA0, 0x0F, 50, 0}));
  EXPECT_EQ(Party.ReleaseTimer, 10);  // kept in memory for the FreeTime that follows
  EXPECT_FALSE(Exists(kJournalName));
}

// Another game in the directory is saving (it holds the lock and its journal is on disk): a
// save waits until that one is done, and neither the other's journal nor its slot is disturbed.
TEST_F(SavedGames, SaveWaitsWhileAnotherGameSaves) {
  OpenFiles();
  const Bytes journal = Counting(kJournalBytes, 4);
  // The pipe orders the two processes: the byte is sent only after the child has the lock and its
  // journal is on disk, so SaveGame below cannot start too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // flock belongs to the open file description, and fork shares the parent's. The child opens
    // the file anew so that its lock really excludes the parent.
    const int fd = open("games.dat", O_RDWR);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
    WriteBytes(kJournalName, journal);
    (void)!write(ready[1], "x", 1);
    // Time for the parent to enter SaveGame and meet the lock. The journal is compared only after
    // this wait, when a save that did not wait would have replaced it.
    usleep(300 * 1000);
    const bool intact = ReadBytes(kJournalName) == journal;
    const Bytes slot(503, 0x33);
    const bool written = pwrite(fd, slot.data(), slot.size(), 0) == 503 && fsync(fd) == 0;
    // The journal goes while the lock is still held; the lock ends only with the process. The
    // waiting save can then write a journal of its own under the same name.
    unlink(kJournalName);
    _exit(intact && written ? 0 : 3);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  PlaySomething();
  std::memcpy(GameName[2], "Mine", 5);
  SaveGame(2);
  int status = 0;
  waitpid(pid, &status, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other game's journal was disturbed";
  // Both saves must stand: the child's in slot 0 and this process's in slot 2.
  EXPECT_EQ(SlotOnDisk(0), Bytes(503, 0x33));
  EXPECT_EQ(Slice(SlotOnDisk(2), 0, 5), (Bytes{'M', 'i', 'n', 'e', 0}));
  EXPECT_FALSE(Exists(kJournalName));
}

// A load while another game is halfway through saving that slot waits for the whole slot.
TEST_F(SavedGames, LoadWaitsForASlotAnotherGameIsSaving) {
  OpenFiles();
  const Bytes before = ReadBytes("games.dat");
  PlaySomething();
  std::memcpy(GameName[2], "New", 4);
  SaveGame(2);
  const Bytes saved = SlotOnDisk(2);
  // Truncating and rewriting keeps the same file behind the name, so the stream opened by
  // OpenFiles still refers to it.
  WriteBytes("games.dat", before);  // the same file, its old content again
  // Cleared so that the score checked below can only come from the load.
  Party = {};
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open("games.dat", O_RDWR);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
    // Half a slot: bytes 0 to 250 are new while the rest is still the old content. The remaining
    // 252 bytes follow at 1006 + 251 = 1257, after the wait.
    const bool first = pwrite(fd, saved.data(), 251, 1006) == 251;
    (void)!write(ready[1], "x", 1);
    usleep(300 * 1000);
    const bool rest = pwrite(fd, saved.data() + 251, 252, 1006 + 251) == 252;
    _exit(first && rest && fsync(fd) == 0 ? 0 : 3);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(LoadGame(2), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The party state starts at byte 451, in the half written last, so this score shows that the
  // load waited for the whole slot.
  EXPECT_EQ(Party.Score, 31415u);
  EXPECT_EQ(Level[24], CELL_EMPTY);
  EXPECT_STREQ(GameName[2], "New");
}

// A save that the disk refuses (here: a file-size limit, as a full disk refuses it) is told in
// the game's own window, which waits for a key, and once on stderr; the slot stays as it was.
TEST_F(SavedGames, AFailedSaveIsToldOnScreenAndOnStderr) {
  OpenFiles();
  const Bytes before = ReadBytes("games.dat");
  // A child process, because the limit and the ignored signal apply to the whole process, and a
  // lowered hard limit cannot normally be raised again.
  const int status = InChild([] {
    const rlimit limit{1000, 1000};  // slot 3 starts at byte 1006
    setrlimit(RLIMIT_FSIZE, &limit);
    // By default SIGXFSZ ends a process that writes past the limit. When it is ignored the write
    // fails with an error instead, which SaveGame can report.
    signal(SIGXFSZ, SIG_IGN);
    PlaySomething();
    std::memcpy(GameName[2], "Mine", 5);
    ::testing::internal::CaptureStderr();
    const bool waited = RunToEnd([] { SaveGame(2); });  // the window waits for a key
    const std::string said = ::testing::internal::GetCapturedStderr();
    // "Игра не записана!", 17 characters, in a window centred on the screen.
    if (!waited || !ShowsText(90, 87, 14, 11, CP866("Игра не записана!").c_str())) return 1;
    const bool once = std::count(said.begin(), said.end(), '\n') == 1;
    // The message counts slots from 1, so GameName[2] is told as slot 3.
    return once && said.find("slot 3") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: nothing on screen, 2: not once on stderr";
  EXPECT_EQ(Slice(ReadBytes("games.dat"), 1006, 503), Slice(before, 1006, 503));
}

TEST_F(SavedGames, LoadBringsBackTheWholeGame) {
  OpenFiles();
  PlaySomething();
  std::memcpy(GameName[4], "Mine", 5);
  SaveGame(4);
  const Bytes grid(Level, Level + kCells);
  const PartyRecord saved = Party;
  const Object hero = Man;
  const Object monster = Chap[1];

  // Wipes the game in memory, so what is compared below has to come from games.dat.
  ResetState();
  OpenFiles();
  ASSERT_EQ(LoadGame(4), 1);
  EXPECT_EQ(Bytes(Level, Level + kCells), grid);
  EXPECT_EQ(Ports[0], 77);
  EXPECT_EQ(Ports[1], 88);
  EXPECT_EQ(Man.X, hero.X);
  EXPECT_EQ(Man.Spare, 0x5A);
  EXPECT_EQ(Chap[1].Y, monster.Y);
  EXPECT_EQ(Chap[1].Aux, -1);
  EXPECT_EQ(Party.Score, saved.Score);
  EXPECT_EQ(Party.Tempo, 17);
  EXPECT_EQ(Party.Reserved21, 0xCD);
  const int16_t left[kTimerCount] = {10, 200, 0, 4000, 50};
  // The timers come back as ticks left in SaveTime, the same form in which they were saved.
  for (int k = 0; k < kTimerCount; ++k) EXPECT_EQ(SaveTime[k], left[k]) << k;
  EXPECT_STREQ(GameName[4], "Mine");
}

TEST_F(SavedGames, LoadingAnEmptySlotStartsLevelOne) {
  OpenFiles();
  PlaySomething();
  // OpenFiles has made games.dat with empty slots. Such a slot is a complete new game, so loading
  // it succeeds and replaces the game set up above: level 12 becomes 1 and 2 lives become 3.
  ASSERT_EQ(LoadGame(0), 1);
  EXPECT_EQ(Party.LevelNo, 1u);
  EXPECT_EQ(Party.Lives, 3);
  EXPECT_EQ(Party.Score, 0u);
  EXPECT_EQ(Party.DotsLeft, 182);
  EXPECT_EQ(Bytes(Level, Level + kCells), Bytes(kBuiltInMaze.begin(), kBuiltInMaze.end()));
  EXPECT_EQ(SaveTime[0], 72);
  EXPECT_EQ(SaveTime[2], 630);
  EXPECT_EQ(SaveTime[3], 810);
}

TEST_F(SavedGames, SlotPartsRoundTrip) {
  GameSlot slot = EmptyGameSlot(kBuiltInMaze.data());
  slot.Tunnels[5] = -3;
  // A value with its top bit set, so a score handled as signed or cut to 16 bits would not come
  // back the same.
  slot.State.Score = 0xDEADBEEF;
  uint8_t bytes[kSlotBytes];
  PackGameSlot(slot, bytes);
  // The sixth tunnel is at 399 + 2 * 5 = 409, and -3 is 0xFFFD, stored low byte first.
  EXPECT_EQ(Slice(Bytes(bytes, bytes + 503), 409, 2), (Bytes{0xFD, 0xFF}));
  const GameSlot back = UnpackGameSlot(bytes);
  EXPECT_EQ(back.Tunnels[5], -3);
  EXPECT_EQ(back.State.Score, 0xDEADBEEFu);
  EXPECT_EQ(back.Monsters[3].Aux, -1);
  // Packing and unpacking carry an impossible value through unchanged; it is CheckGameSlot that
  // rejects it.
  EXPECT_EQ(CheckGameSlot(back), SlotFault::kTunnel);
}

TEST_F(SavedGames, ImpossibleSlotsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(GameSlot&)> damage;
    SlotFault fault;
  };
  // A monster counts as out when it has a direction, so the direction and ActiveMonsters change
  // together to keep the slot possible.
  const auto monster_out = [](GameSlot& s) {
    s.Monsters[2].Dir = DIR_LEFT;
    s.State.ActiveMonsters = 1;
  };
  const auto bonus_at = [](int16_t y, int16_t x, uint8_t under) {
    // Captures by copy, since the returned function runs after bonus_at has returned and its
    // parameters are gone.
    return [=](GameSlot& s) {
      s.State.BonusState = 1;
      s.State.BonusY = y;
      s.State.BonusX = x;
      s.State.BonusUnder = under;
    };
  };
  // Many cases come in pairs on either side of a limit: tunnel 176 is accepted and 177 refused,
  // lives 99 accepted and 100 refused. The place of a bonus or fruit matters only while its state
  // is 1, which is why the stale place with state 2 passes.
  const Case cases[] = {
      {"sound slot", [](GameSlot&) {}, SlotFault::kPossible},
      {"cell 66", [](GameSlot& s) { s.Grid[100] = 66; }, SlotFault::kPossible},
      {"cell 252 254 255", [](GameSlot& s) { s.Grid[0] = 252, s.Grid[1] = 254, s.Grid[2] = 255; },
       SlotFault::kPossible},
      {"cell 67", [](GameSlot& s) { s.Grid[100] = 67; }, SlotFault::kCellCode},
      {"cell 251", [](GameSlot& s) { s.Grid[390] = 251; }, SlotFault::kCellCode},
      {"cell 253", [](GameSlot& s) { s.Grid[0] = 253; }, SlotFault::kCellCode},
      {"tunnel 176", [](GameSlot& s) { s.Tunnels[3] = 176; }, SlotFault::kPossible},
      {"tunnel 177", [](GameSlot& s) { s.Tunnels[3] = 177; }, SlotFault::kTunnel},
      {"tunnel -11", [](GameSlot& s) { s.Tunnels[0] = -11; }, SlotFault::kTunnel},
      {"hero at 189, 307", [](GameSlot& s) { s.Hero.Y = 189, s.Hero.X = 307; },
       SlotFault::kPossible},
      {"hero at 0, 0", [](GameSlot& s) { s.Hero.Y = 0, s.Hero.X = 0; }, SlotFault::kPossible},
      {"hero y 190", [](GameSlot& s) { s.Hero.Y = 190; }, SlotFault::kPosition},
      {"hero x 308", [](GameSlot& s) { s.Hero.X = 308; }, SlotFault::kPosition},
      {"monster y -1", [](GameSlot& s) { s.Monsters[3].Y = -1; }, SlotFault::kPosition},
      {"monster x -32768", [](GameSlot& s) { s.Monsters[0].X = -32768; }, SlotFault::kPosition},
      {"hero dir 5", [](GameSlot& s) { s.Hero.Dir = 5; }, SlotFault::kDirection},
      {"monster dir 255", [](GameSlot& s) { s.Monsters[1].Dir = 255; }, SlotFault::kDirection},
      {"hero sprite 66", [](GameSlot& s) { s.Hero.Sprite = 66; }, SlotFault::kPossible},
      {"hero sprite 67", [](GameSlot& s) { s.Hero.Sprite = 67; }, SlotFault::kSprite},
      {"monster sprite 255", [](GameSlot& s) { s.Monsters[2].Sprite = 255; }, SlotFault::kSprite},
      {"hero mirror 3", [](GameSlot& s) { s.Hero.Aux = 3; }, SlotFault::kPossible},
      {"hero mirror 4", [](GameSlot& s) { s.Hero.Aux = 4; }, SlotFault::kAux},
      {"hero mirror -1", [](GameSlot& s) { s.Hero.Aux = -1; }, SlotFault::kAux},
      {"monster step 0", [](GameSlot& s) { s.Monsters[0].Aux = 0; }, SlotFault::kAux},
      {"monster step 2", [](GameSlot& s) { s.Monsters[3].Aux = 2; }, SlotFault::kAux},
      {"one monster out", monster_out, SlotFault::kPossible},
      {"active 5",
       [](GameSlot& s) {
         // All four monsters are out, the highest count there can be, and 5 is still refused.
         for (Object& m : s.Monsters) m.Dir = DIR_UP;
         s.State.ActiveMonsters = 5;
       },
       SlotFault::kActiveMonsters},
      {"active 1, none out", [](GameSlot& s) { s.State.ActiveMonsters = 1; },
       SlotFault::kActiveMonsters},
      {"one out, active 0", [](GameSlot& s) { s.Monsters[1].Dir = DIR_DOWN; },
       SlotFault::kActiveMonsters},
      {"tempo 0", [](GameSlot& s) { s.State.Tempo = 0; }, SlotFault::kTempo},
      {"tempo -18", [](GameSlot& s) { s.State.Tempo = -18; }, SlotFault::kTempo},
      {"lives 99, bombs 99", [](GameSlot& s) { s.State.Lives = 99, s.State.Bombs = 99; },
       SlotFault::kPossible},
      {"lives 100", [](GameSlot& s) { s.State.Lives = 100; }, SlotFault::kLives},
      {"bombs 255", [](GameSlot& s) { s.State.Bombs = 255; }, SlotFault::kBombs},
      {"eaten 4", [](GameSlot& s) { s.State.EatenCount = 4; }, SlotFault::kPossible},
      {"eaten 5", [](GameSlot& s) { s.State.EatenCount = 5; }, SlotFault::kEatenCount},
      {"bonus state 3", [](GameSlot& s) { s.State.BonusState = 3; }, SlotFault::kItemState},
      {"fruit state 200", [](GameSlot& s) { s.State.FruitState = 200; }, SlotFault::kItemState},
      {"bonus on a cell", bonus_at(45, 75, CELL_DOT), SlotFault::kPossible},
      {"bonus off the grid", bonus_at(0, 75, CELL_DOT), SlotFault::kItemPlace},
      {"bonus between cells", bonus_at(45, 76, CELL_DOT), SlotFault::kItemPlace},
      {"bonus past the last row", bonus_at(199, 75, CELL_DOT), SlotFault::kItemPlace},
      {"bonus over code 100", bonus_at(45, 75, 100), SlotFault::kItemPlace},
      {"fruit off the grid",
       [](GameSlot& s) {
         // State 1 makes the place count; without it the X below would not be looked at.
         s.State.FruitState = 1;
         s.State.FruitY = 12;
         s.State.FruitX = 309;
       },
       SlotFault::kItemPlace},
      {"stale place of a bonus taken",
       [](GameSlot& s) { s.State.BonusState = 2, s.State.BonusY = -5; }, SlotFault::kPossible},
      {"effect 56", [](GameSlot& s) { s.State.Effect = EFFECT_HIDEWALLS; }, SlotFault::kPossible},
      {"effect 55", [](GameSlot& s) { s.State.Effect = 55; }, SlotFault::kEffect},
      {"effect 1", [](GameSlot& s) { s.State.Effect = 1; }, SlotFault::kEffect},
      {"maze 0", [](GameSlot& s) { s.State.MazeNo = 0; }, SlotFault::kMazeOrColorSet},
      {"colour set 0", [](GameSlot& s) { s.State.ColorSetNo = 0; }, SlotFault::kMazeOrColorSet},
      {"dots 0", [](GameSlot& s) { s.State.DotsLeft = 0; }, SlotFault::kPossible},
      {"dots -1", [](GameSlot& s) { s.State.DotsLeft = -1; }, SlotFault::kDotsLeft},
  };
  OpenFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a sound slot, so the one change made by damage accounts for the fault
    // found.
    GameSlot slot = EmptyGameSlot(kBuiltInMaze.data());
    c.damage(slot);
    EXPECT_EQ(CheckGameSlot(slot), c.fault);

    // Through the file: a refused slot changes nothing at all.
    uint8_t bytes[kSlotBytes];
    PackGameSlot(slot, bytes);
    ASSERT_EQ(std::fseek(fGames, 503 * 3, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(bytes, 1, sizeof bytes, fGames), sizeof bytes);
    // The slot was written through the game's own stream. C requires a flush or a seek between
    // writing and reading on one stream, and the flush also puts the bytes in the file itself.
    std::fflush(fGames);
    // Gives the memory known contents after the slot is on disk, so any part of a refused slot
    // that leaked in would show below.
    PlaySomething();
    std::memcpy(GameName[3], "Here", 5);
    const Bytes grid(Level, Level + kCells);
    const PartyRecord party = Party;
    const int16_t release = SaveTime[0];
    const uint8_t loaded = LoadGame(3);
    // LoadGame has to agree with CheckGameSlot: 1 for a possible slot and 0 for each of the
    // faults.
    EXPECT_EQ(loaded, c.fault == SlotFault::kPossible ? 1 : 0);
    if (!loaded) {
      EXPECT_EQ(Bytes(Level, Level + kCells), grid);
      // Compares the whole record byte by byte, so the timers and the reserved fields are covered
      // too.
      EXPECT_EQ(std::memcmp(&Party, &party, sizeof Party), 0);
      EXPECT_EQ(Man.X, 150);
      EXPECT_EQ(Chap[1].Y, 45);
      EXPECT_EQ(Ports[0], 77);
      EXPECT_EQ(SaveTime[0], release);
      EXPECT_STREQ(GameName[3], "Here");
    }
  }
}

TEST_F(SavedGames, ShortSlotIsAFailedLoadThatChangesNothing) {
  OpenFiles();
  // Shortened while the game runs: a stream of its own, so no buffered byte hides the cut.
  ASSERT_EQ(truncate("games.dat", 503 * 4 + 500), 0);
  std::fclose(fGames);
  fGames = std::fopen("games.dat", "r+b");
  ASSERT_NE(fGames, nullptr);
  PlaySomething();
  const PartyRecord party = Party;
  // Slot 4 starts at 2012 and the file now ends at 2512, three bytes short. What could be read
  // must not reach the game.
  EXPECT_EQ(LoadGame(4), 0);
  EXPECT_EQ(std::memcmp(&Party, &party, sizeof Party), 0);
  EXPECT_EQ(Level[24], CELL_EMPTY);
  // Slot 3 ends exactly at 2012, before the cut, so it still loads.
  EXPECT_EQ(LoadGame(3), 1);
  // Slot numbers outside 0 to 4 are refused.
  EXPECT_EQ(LoadGame(-1), 0);
  EXPECT_EQ(LoadGame(5), 0);
}

TEST_F(SavedGames, ListChoosesWithTheCursorKeysWithinTheFiveSlots) {
  OpenFiles();
  WriteList();
  struct Case {
    std::initializer_list<platform::Keystroke> keys;
    uint8_t result;
    int marker;  // first row of the marker afterwards
  };
  // The result is the slot number plus 1, and 0 after Esc. The marker stops at both ends and does
  // not count further presses: five Downs and one Up end on slot 3, so the result is 4. Keys such
  // as x and Left do nothing.
  const Case cases[] = {
      {{kEnter}, 1, 51},
      {{kUp, kUp, kEnter}, 1, 51},  // nothing above slot 0
      {{kDown, kDown, kEnter}, 3, 75},
      {{kDown, kDown, kDown, kDown, kDown, kDown, kEnter}, 5, 99},  // nothing below slot 4
      {{kDown, kDown, kDown, kDown, kDown, kUp, kEnter}, 4, 87},
      {{kDown, Char('x'), kLeft, kEsc}, 0, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    for (const platform::Keystroke& key : c.keys) machine().PushKey(key);
    EXPECT_EQ(SelectGame(0), c.result);
    // Each call starts again at slot 0: in the last case, one Down moves the marker to row 63,
    // slot 1, although the case before ended on slot 3.
    EXPECT_EQ(MarkerTop(), c.marker);
    EXPECT_FALSE(machine().KeyWaiting());
  }
  EXPECT_TRUE(ShowsText(190, 50, 15, 15, "Void"));
  // Names are 12 rows apart, so the name of slot 4 is at 50 + 48 = 98.
  EXPECT_TRUE(ShowsText(190, 98, 15, 15, "Void"));
}

TEST_F(SavedGames, SavingAsksForTheNameInItsSlot) {
  OpenFiles();
  WriteList();
  PlaySomething();
  // Down and Enter choose slot 1, four Backspaces erase its name Void, and the last Enter ends the
  // input.
  Keys({kDown, kEnter, kBackspace, kBackspace, kBackspace, kBackspace, Char('A'), Char('b'),
        kEnter});
  const uint8_t chosen = SelectGame(1);
  ASSERT_EQ(chosen, 2);
  EXPECT_STREQ(GameName[1], "Ab");
  EXPECT_TRUE(ShowsText(190, 62, 15, 15, "Ab"));
  EXPECT_TRUE(ShowsText(8, 190, 15, 15, CP866("Введите имя и нажмите $Enter$")));
  // SelectGame returns the slot plus 1 so that 0 can mean no choice; SaveGame counts from 0.
  SaveGame(static_cast<int16_t>(chosen - 1));
  EXPECT_EQ(Slice(SlotOnDisk(1), 0, 8), (Bytes{'A', 'b', 0, 0, 0, 0, 0, 0}));

  // Enter at once keeps the name; a name that fills the field refuses an eighth character.
  Keys({kEnter, kEnter});
  EXPECT_EQ(SelectGame(1), 1);
  EXPECT_STREQ(GameName[0], "Void");
  Keys({kEnter, Char('1'), Char('2'), Char('3'), Char('4'), kEnter});
  EXPECT_EQ(SelectGame(1), 1);
  // The name field has 8 bytes including the final zero. Void and three digits fill its 7
  // characters, so the 4 is dropped.
  EXPECT_STREQ(GameName[0], "Void123");
}

TEST_F(SavedGames, SlotNameWithoutTerminatorStaysInItsField) {
  OpenFiles();
  WriteList();
  ASSERT_EQ(std::fseek(fGames, 503 * 2, SEEK_SET), 0);
  // Fills all 8 bytes of the name, leaving no zero to end it. The list must cut it to 7 characters
  // and end it itself.
  ASSERT_EQ(std::fwrite("ABCDEFGH", 1, 8, fGames), 8u);
  std::fflush(fGames);
  Keys({kEsc});
  EXPECT_EQ(SelectGame(0), 0);
  EXPECT_STREQ(GameName[2], "ABCDEFG");
  // Slot 2 is printed at row 74 in glyphs 8 pixels wide, so an eighth letter would cover columns
  // 246 to 253. This pixel, at column 248, must keep the background colour.
  EXPECT_EQ(platform::FrameBuffer()[(74 + 3) * 320 + 190 + 7 * 8 + 2], 2);  // nothing past it
}

TEST_F(SavedGames, NoListWithoutGamesDatOrListPicture) {
  Keys({kEnter});
  EXPECT_EQ(SelectGame(1), 0);  // GamesFile is 0
  OpenFiles();
  EXPECT_EQ(SelectGame(1), 0);  // no list.dat
  // The Enter pushed at the start is still waiting, so neither call read the keyboard before
  // giving up.
  EXPECT_EQ(machine().key_count(), 1u);
}

TEST_F(SavedGames, KilledAfterTheJournalTheNextStartFinishesTheSave) {
  OpenFiles();
  const Bytes before = ReadBytes("games.dat");
  PlaySomething();
  std::memcpy(GameName[2], "Kill", 5);
  const int status = InChild([] {
    // Set in the child only, so the saves and loads of this process run to their end. The kill
    // comes before the return, which makes the status 128 + SIGKILL.
    KillAt(WritePoint::kJournalWritten);
    SaveGame(2);
    return 0;
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(ReadBytes("games.dat"), before);  // the slot itself not touched yet
  EXPECT_EQ(ReadBytes(kJournalName).size(), kJournalBytes);

  // Closing and opening again stands for the next program start. OpenFiles finds the whole
  // journal, writes its slot into games.dat and removes the journal.
  CloseFiles();
  OpenFiles();
  EXPECT_FALSE(Exists(kJournalName));
  EXPECT_EQ(GamesFile, 1);
  EXPECT_EQ(Slice(SlotOnDisk(2), 0, 5), (Bytes{'K', 'i', 'l', 'l', 0}));
  // Finishing the save writes slot 2 only; its neighbour stays as it was.
  EXPECT_EQ(SlotOnDisk(1), Slice(before, 503, 503));
  ASSERT_EQ(LoadGame(2), 1);
  EXPECT_EQ(Party.Score, 31415u);
  EXPECT_EQ(SaveTime[3], 4000);
}

TEST_F(SavedGames, KilledAfterTheSlotWasWrittenTheSaveStands) {
  OpenFiles();
  PlaySomething();
  std::memcpy(GameName[0], "Done", 5);
  const int status = InChild([] {
    KillAt(WritePoint::kSlotWritten);
    SaveGame(0);
    return 0;
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  const Bytes saved = SlotOnDisk(0);
  EXPECT_EQ(Slice(saved, 0, 5), (Bytes{'D', 'o', 'n', 'e', 0}));
  // The slot is complete but its journal has not been removed yet, so the next start applies it
  // once more. That writes the same bytes again and changes nothing.
  EXPECT_TRUE(Exists(kJournalName));
  CloseFiles();
  OpenFiles();
  EXPECT_FALSE(Exists(kJournalName));
  EXPECT_EQ(SlotOnDisk(0), saved);
  EXPECT_EQ(ReadBytes("games.dat").size(), 2515u);
}

TEST_F(SavedGames, TornJournalIsRemovedAndTheSlotLeftAlone) {
  OpenFiles();
  const Bytes before = ReadBytes("games.dat");
  PlaySomething();
  // A save killed at this point leaves a genuine journal for slot 1, from which the damaged ones
  // below are made.
  ASSERT_EQ(InChild([] {
              KillAt(WritePoint::kJournalWritten);
              SaveGame(1);
              return 0;
            }),
            128 + SIGKILL);
  const Bytes journal = ReadBytes(kJournalName);
  ASSERT_EQ(journal.size(), kJournalBytes);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes flipped = journal;
  // One changed bit leaves the length right, so only the checksum can tell.
  flipped[100] ^= 1;
  Bytes other_slot = journal;  // whole and summed, but for a sixth slot
  other_slot[4] = 5;
  // The last four bytes hold the checksum of all those before them, low byte first. It is computed
  // anew here so that the journal is refused for its slot number and not for its sum.
  const uint32_t sum = Crc32(other_slot.data(), kJournalBytes - 4);
  for (int k = 0; k < 4; ++k)
    other_slot[kJournalBytes - 4 + k] = static_cast<uint8_t>(sum >> (8 * k));
  const Case cases[] = {
      {"cut short", Slice(journal, 0, 300)},
      {"empty", {}},
      {"one byte changed", flipped},
      {"slot 5", other_slot},
      {"longer",
       [&] {
         Bytes b = journal;
         // One byte too many: the length must match exactly, even when the journal at the front is
         // whole.
         b.push_back(0);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseFiles();
    // The journal is put in place while the files are closed, because OpenFiles is what examines
    // it.
    WriteBytes(kJournalName, c.bytes);
    OpenFiles();
    EXPECT_FALSE(Exists(kJournalName));
    EXPECT_EQ(ReadBytes("games.dat"), before);
  }
}

TEST_F(SavedGames, JournalForAGamesDatOfTheWrongSizeIsDropped) {
  OpenFiles();
  PlaySomething();
  ASSERT_EQ(InChild([] {
              KillAt(WritePoint::kJournalWritten);
              SaveGame(1);
              return 0;
            }),
            128 + SIGKILL);
  CloseFiles();
  // The journal itself is still whole, but the games.dat it was written for is gone.
  WriteBytes("games.dat", Counting(100));
  OpenFiles();
  EXPECT_FALSE(Exists(kJournalName));
  // The file of the wrong size is kept under another name, and a new games.dat with five empty
  // slots takes its place.
  EXPECT_EQ(ReadBytes("games.dat.damaged"), Counting(100));
  EXPECT_EQ(ReadBytes("games.dat").size(), 2515u);
  // Slot 1 is named Void, so the journal was dropped and not applied to the new file.
  EXPECT_EQ(Slice(SlotOnDisk(1), 0, 5), (Bytes{'V', 'o', 'i', 'd', 0}));
}

}  // namespace
}  // namespace vorbalix::testing
