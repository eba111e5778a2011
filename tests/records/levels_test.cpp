// Mazes and tunnel tables from levels.dat, wall colours from colors.dat.
#include "records/levels.h"

#include "records_fixture.h"

namespace vorbalix::testing {
namespace {

// A level record is 403 bytes, 391 grid cells followed by six 16-bit tunnel values, and a colour
// set is 9 bytes. The offsets in these tests follow from those sizes.
class LevelFiles : public RecordsTest {
 protected:
  static Bytes Colors9() { return Bytes(Colors, Colors + 9); }
};

TEST_F(LevelFiles, SecondRecordOfTwoComesFromItsOffsets) {
  // Counting repeats every 256 bytes but records every 403, so reading the wrong record shows:
  // record 1 begins with byte 1, record 2 with 148.
  const Bytes file = Counting(806, 1);
  WriteBytes("levels.dat", file);
  OpenFiles();
  ASSERT_EQ(Levels, 2u);
  EXPECT_EQ(LoadLevel(2), 1);
  EXPECT_EQ(Bytes(Level, Level + kCells), Slice(file, 403, 391));
  for (int k = 0; k < 6; ++k) {
    const int at = 794 + 2 * k;
    // Low byte first: bytes 794 and 795 are 27 and 28, so Ports[0] must be 27 + 28 * 256 = 7195.
    EXPECT_EQ(Ports[k], static_cast<int16_t>(file[at] | file[at + 1] << 8)) << k;
  }
}

TEST_F(LevelFiles, TunnelValuesJoinRowSevenToRowEight) {
  Bytes record(kBuiltInMaze.begin(), kBuiltInMaze.end());
  record.insert(record.end(), {77, 0, 88, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  WriteBytes("levels.dat", record);
  Ports[2] = 5;  // every value is replaced
  OpenFiles();
  ASSERT_EQ(LoadLevel(1), 1);
  EXPECT_EQ(Ports[0], 77);
  EXPECT_EQ(Ports[1], 88);
  for (int k = 2; k < 6; ++k) EXPECT_EQ(Ports[k], 0);
}

TEST_F(LevelFiles, NegativeTunnelValueIsSigned) {
  Bytes record(391, CELL_DOT);
  // The bytes F5 FF make 0xFFF5, which as a signed 16-bit value is 65525 - 65536 = -11.
  record.insert(record.end(), {0xF5, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  WriteBytes("levels.dat", record);
  OpenFiles();
  ASSERT_EQ(LoadLevel(1), 1);
  EXPECT_EQ(Ports[0], -11);
}

TEST_F(LevelFiles, LoadLevelBringsTheColourSetOfTheGame) {
  WriteBytes("levels.dat", Counting(403));
  const Bytes colors = Counting(27, 100);
  WriteBytes("colors.dat", colors);
  OpenFiles();
  // Sets are numbered from 1, so set 3 starts at 2 * 9 = 18.
  Party.ColorSetNo = 3;
  ASSERT_EQ(LoadLevel(1), 1);
  EXPECT_EQ(Colors9(), Slice(colors, 18, 9));
}

TEST_F(LevelFiles, ShortReadStopsAtOnceAndKeepsWhatArrived) {
  // Two whole records and a trailing piece of 200 bytes, read as record 3.
  const Bytes file = Counting(1006, 1);
  WriteBytes("levels.dat", file);
  WriteBytes("colors.dat", Counting(9, 200));
  OpenFiles();
  // Only whole records count: 1006 / 403 gives 2, with 200 bytes over. LoadLevel(3) still reads
  // that remainder.
  ASSERT_EQ(Levels, 2u);
  Party.ColorSetNo = 1;
  EXPECT_EQ(LoadLevel(3), 0);
  EXPECT_EQ(Bytes(Level, Level + 200), Slice(file, 806, 200));
  const Bytes maze(kBuiltInMaze.begin(), kBuiltInMaze.end());
  EXPECT_EQ(Bytes(Level + 200, Level + kCells), Slice(maze, 200, 191));
  EXPECT_EQ(Colors9(), Bytes(kBuiltInColors, kBuiltInColors + 9));  // LoadColors not reached
}

TEST_F(LevelFiles, ShortTunnelTableStopsAtTheValueCutShort) {
  // The tunnels of record 3 start at 806 + 391 = 1197, so the lone last byte is at 1201.
  const Bytes file = Counting(806 + 391 + 5, 1);  // record 3: the grid, two values and a byte
  WriteBytes("levels.dat", file);
  OpenFiles();
  EXPECT_EQ(LoadLevel(3), 0);
  EXPECT_EQ(Ports[0], static_cast<int16_t>(file[1197] | file[1198] << 8));
  EXPECT_EQ(Ports[1], static_cast<int16_t>(file[1199] | file[1200] << 8));
  // That lone byte is 178; a half-read value must not reach Ports.
  EXPECT_EQ(Ports[2], 0);
}

TEST_F(LevelFiles, LoadColorsReadsTheSetOfColorSetNo) {
  const Bytes colors = Counting(27, 10);
  WriteBytes("colors.dat", colors);
  OpenFiles();
  ASSERT_EQ(ColorsFile, 1);
  Party.ColorSetNo = 2;
  LoadColors();
  EXPECT_EQ(Colors9(), Slice(colors, 9, 9));
  // Each of these must leave the colours of set 2, loaded just above, as they are.
  for (const uint32_t beyond : {4u, 0u, 0xFFFFFFFFu}) {  // past the last set: nothing changes
    Party.ColorSetNo = beyond;
    LoadColors();
    EXPECT_EQ(Colors9(), Slice(colors, 9, 9)) << beyond;
  }
}

TEST_F(LevelFiles, ColourSetCutShortKeepsTheOldValuesPastTheEnd) {
  WriteBytes("colors.dat", Counting(13, 40));  // set 2 has only its first 4 bytes
  OpenFiles();
  Party.ColorSetNo = 2;
  LoadColors();
  Bytes expected(kBuiltInColors, kBuiltInColors + 9);
  // Set 2 starts at offset 9, where the file holds 40 + 9 = 49.
  for (int k = 0; k < 4; ++k) expected[k] = static_cast<uint8_t>(49 + k);
  EXPECT_EQ(Colors9(), expected);
}

TEST_F(LevelFiles, WithoutColorsDatNothingIsRead) {
  OpenFiles();
  EXPECT_EQ(ColorsFile, 0);
  EXPECT_EQ(ReadColors(), 0);
  Party.ColorSetNo = 1;
  LoadColors();
  EXPECT_EQ(Colors9(), Bytes(kBuiltInColors, kBuiltInColors + 9));
}

}  // namespace
}  // namespace vorbalix::testing
