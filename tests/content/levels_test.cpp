// The level tool on the shipped mazes and on broken files: the rules it checks and its messages.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "mazesrc/levelfile.h"
#include "state/maze.h"

namespace {

namespace fs = std::filesystem;
using namespace vorbalix;

// The tool and file paths go into shell commands without quotes, so neither the build directory
// nor the temporary directory may hold spaces or shell characters.
const std::string kShipped = std::string(VORBALIX_BINARY_DIR) + "/data/levels.dat";

// A file that cannot be opened reads as an empty string, so callers that need the contents check
// for that. Binary mode keeps the bytes as they are.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream is a temporary, closed at the end of the statement,
// so a tool started next sees the whole contents.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct ToolRun {
  // The raw wait status from pclose, not the exit code: an exit with 1 is 1 << 8 = 256 here, and
  // an exit with 0 stays 0. It is -1 when the command could not be started.
  int status;
  std::string output;
};

// Runs the level tool with its standard error folded into the output; a run that has not ended
// after a minute is stopped (status 124).
ToolRun Tool(const std::string& args) {
  // After 60 seconds timeout sends the tool a termination signal, and 5 seconds later it kills a
  // tool that is still there.
  const std::string command =
      std::string("timeout -k 5 60 ") + VORBALIX_LEVELS_TOOL + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // The output is read to its end before this call, because pclose waits for the command, and a
  // command whose pipe is full would wait for a reader. Lines longer than the buffer arrive in
  // pieces and are joined again.
  const int status = pipe ? pclose(pipe) : -1;
  return {status, output};
}

// Gives each test a scratch directory and the bytes of the shipped mazes. The tests work on copies
// in that directory and leave the shipped file as it is.
class LevelTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // A directory of its own, whatever the test's name holds (a parametrised one holds a '/').
    std::string pattern = (fs::temp_directory_path() / "vorbalix-levels-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer. A failed ASSERT here keeps the test body from running.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    shipped_ = ReadBytes(kShipped);
    // Without this check a missing data file would read as empty, and the tests that cut records
    // out of it would fail with less telling messages.
    ASSERT_FALSE(shipped_.empty()) << kShipped;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string shipped_;
};

TEST_F(LevelTool, ShippedMazesPassEveryCheck) {
  const ToolRun run = Tool("check " + kShipped);
  EXPECT_EQ(run.status, 0) << run.output;
  // The file is nothing but records one after another, with no header, so record n starts at n
  // times the record size.
  ASSERT_EQ(shipped_.size() % mazesrc::kRecordBytes, 0u);
  const size_t count = shipped_.size() / mazesrc::kRecordBytes;
  EXPECT_GE(count, 20u);
  size_t with_tunnels = 0, joining_rows = 0;
  for (size_t n = 0; n < count; ++n) {
    mazesrc::Record record;
    std::copy_n(shipped_.begin() + n * mazesrc::kRecordBytes, mazesrc::kRecordBytes,
                record.begin());
    const mazesrc::Maze maze = mazesrc::UnpackRecord(record);
    EXPECT_TRUE(mazesrc::CheckMaze(maze).empty()) << "maze " << n + 1;
    // A first port of 0 means that the maze has no tunnels. The comparison adds 1 or 0 to the
    // count.
    with_tunnels += maze.ports[0] != 0;
    for (int pair = 0; pair < 3; ++pair) {
      // The ports lie in pairs, left row then right row. Two different values mean a tunnel that
      // comes out on another row; an unused pair is 0 and 0 and adds nothing.
      joining_rows += maze.ports[2 * pair] != maze.ports[2 * pair + 1];
    }
  }
  // Multiplying avoids the rounding of a division: with 20 mazes, 6 would give 18 and fail, while
  // 7 give 21 and pass.
  EXPECT_GE(with_tunnels * 3, count) << "side tunnels in at least a third of the mazes";
  EXPECT_GT(joining_rows, 0u);
}

// Steps from `from` to every passage cell, walking (no tunnels); -1 where it cannot be reached.
std::vector<int> Steps(const mazesrc::Maze& maze, int from) {
  // A tunnel mouth is not open here, which is what keeps the walk from using the tunnels.
  auto open = [&](int cell) {
    const uint8_t code = maze.cells[cell];
    return code == CELL_DOT || code == CELL_EMPTY || code == CELL_PILL;
  };
  // The -1 also marks a cell as not yet seen, so a cell enters the list once and keeps the first,
  // shortest count.
  std::vector<int> steps(kCells, -1);
  std::vector<int> todo{from};
  steps[from] = 0;
  // The list grows while it is read, which makes this a breadth-first walk. It goes by index
  // because push_back may move the elements and would leave an iterator dangling.
  for (size_t k = 0; k < todo.size(); ++k) {
    const int cell = todo[k], row = cell / kCols, col = cell % kCols;
    // A step over the edge becomes -1. Without the column tests, a step left from column 0 would
    // land in the last column of the row above.
    const int next[] = {row > 0 ? cell - kCols : -1, row < kRows - 1 ? cell + kCols : -1,
                        col > 0 ? cell - 1 : -1, col < kCols - 1 ? cell + 1 : -1};
    for (int n : next) {
      // The test for -1 has to come first, since the other two use n as an index.
      if (n < 0 || steps[n] >= 0 || !open(n)) continue;
      steps[n] = steps[cell] + 1;
      todo.push_back(n);
    }
  }
  return steps;
}

// The first maze is where a new player learns: no dead end to be caught in, and a long way for
// the monsters from the den door to the hero's start.
TEST_F(LevelTool, FirstMazeIsGentle) {
  mazesrc::Record record;
  std::copy_n(shipped_.begin(), mazesrc::kRecordBytes, record.begin());
  const mazesrc::Maze maze = mazesrc::UnpackRecord(record);
  // The door is at row 6, column 11, so this is row 5: 5 * 23 + 11 = cell 126.
  const int above_door = (kDenDoorRow - 1) * kCols + 11;
  // A start that cannot be reached would be -1, so this also fails when there is no way at all.
  EXPECT_GE(Steps(maze, above_door)[kStartCell], 30);
  const std::vector<int> from_start = Steps(maze, kStartCell);
  for (int cell = 0; cell < kCells; ++cell) {
    // Skips walls and whatever else cannot be walked to from the start.
    if (from_start[cell] < 0) continue;
    int ways = 0;
    for (int n : {cell - kCols, cell + kCols, cell - 1, cell + 1}) {
      // The column test drops neighbours that wrap around: from column 22, cell + 1 is column 0 of
      // the next row, 22 columns away. Upper and lower neighbours differ by 0. Tunnel mouths have
      // no step count, so a passage whose second way out is a tunnel counts as a dead end.
      ways += n >= 0 && n < kCells && from_start[n] >= 0 && std::abs(n % kCols - cell % kCols) <= 1;
    }
    EXPECT_GE(ways, 2) << "dead end at row " << cell / kCols << ", column " << cell % kCols;
  }
}

// One broken copy of the shipped file per case, and the message the check must give for it.
struct Breakage {
  // Becomes part of the test's name, where GoogleTest takes letters, digits and underscores but no
  // spaces.
  const char* name;
  int maze;  // 1-based record to damage
  // Gets the 403 bytes of one record, not the file, and must keep their number, since the record
  // is put back in the same place.
  void (*damage)(std::string& record);
  // Looked for right after the file's path and a colon, so it has to match from the start of the
  // message but may stop before its end.
  const char* message;
};

// Rows and columns count from 0, as in the messages: row 3, column 5 is byte 3 * 23 + 5 = 74 of
// the record.
void SetCell(std::string& r, int row, int col, uint8_t code) {
  r[row * kCols + col] = static_cast<char>(code);
}
// The six ports follow the 391 cells as 16-bit numbers, low byte first. Even k is a left side and
// odd k a right one: port 0 is bytes 391 and 392, port 1 is 393 and 394. A value is the row times
// 11, so row 7 is 77.
void SetPort(std::string& r, int k, int16_t v) {
  r[kCells + 2 * k] = static_cast<char>(v & 0xFF);
  r[kCells + 2 * k + 1] = static_cast<char>(v >> 8);
}

// The damage is fitted to the shapes of shipped mazes 1, 2 and 9. Redrawing one of those can make
// a case break another rule first, or none, and the case then has to be fitted again.
const Breakage kBreakages[] = {
    {"UnknownCode", 1, [](std::string& r) { SetCell(r, 3, 5, 70); },
     "maze 1, row 3, column 5: unknown cell code 70"},
    {"HoleInTheRing", 1, [](std::string& r) { SetCell(r, 16, 5, CELL_DOT); },
     "maze 1, row 16, column 5: the outer ring must be wall"},
    {"OpenDen", 1, [](std::string& r) { SetCell(r, 7, 10, CELL_EMPTY); },
     "maze 1, row 7, column 10: the den must be a block cell"},
    {"OpenDoor", 1, [](std::string& r) { SetCell(r, 6, 11, CELL_DOT); },
     "maze 1, row 6, column 11: the den door must be a block cell"},
    {"DoorWalledUp", 1, [](std::string& r) { SetCell(r, 5, 11, CELL_BLOCK); },
     "maze 1, row 5, column 11: the cell above the den door must be open"},
    {"StartInAWall", 1, [](std::string& r) { SetCell(r, 9, 11, CELL_BLOCK); },
     "maze 1, row 9, column 11: the hero's start must be a passage"},
    {"TunnelInsideTheMaze", 1, [](std::string& r) { SetCell(r, 3, 5, CELL_TUNNEL); },
     "maze 1, row 3, column 5: tunnel mouth outside columns 0 and 22"},
    {"TunnelValueOffItsRow", 2, [](std::string& r) { SetPort(r, 0, 8 * 11); },
     "maze 2, row 8, column 0: tunnel pair 1 leads here, but the cell is no tunnel mouth"},
    {"MouthWithoutPair", 2, [](std::string& r) { SetPort(r, 1, 0), SetPort(r, 0, 0); },
     "maze 2, row 7, column 22: tunnel mouth without a tunnel pair"},
    {"ValueNotARow", 2, [](std::string& r) { SetPort(r, 1, 80); },
     "maze 2: tunnel pair 1: value 80 is not row x 11"},
    {"PillShutAway", 1,
     [](std::string& r) { SetCell(r, 1, 2, CELL_BLOCK), SetCell(r, 2, 1, CELL_BLOCK); },
     "maze 1, row 1, column 1: pill the hero cannot reach"},
    {"NoDots", 1,
     [](std::string& r) {
       // Dots become empty passages, so the ways through the maze stay open and the missing dots
       // are what is left to report.
       for (int i = 0; i < kCells; ++i) {
         if (r[i] == CELL_DOT) r[i] = static_cast<char>(CELL_EMPTY);
       }
     },
     "maze 1: the maze has no dot"},
    {"WallPieceTurnedAway", 1, [](std::string& r) { SetCell(r, 2, 3, CELL_WALL_VERT); },
     "maze 1, row 2, column 3: wall piece 7 joins the cell above, which is no wall"},
    {"WallPieceMissingAJoin", 1, [](std::string& r) { SetCell(r, 2, 3, CELL_WALL_STUB_LEFT); },
     "maze 1, row 2, column 4: wall piece 15 joins the wall to the left, which does not join it "
     "back"},
    // The wall of maze 9 turning into the cell above the den's left place, as a corner that is
    // drawn flipped: the left monster's bob would uncover its unflipped rows.
    {"FlippedCornerAboveTheDen", 9,
     [](std::string& r) {
       // Two cells change together: the corner joins up and left, and the cell above has to join
       // it back, or the rule about joins would be broken as well.
       SetCell(r, 6, 10, CELL_WALL_UP_LEFT), SetCell(r, 5, 10, CELL_WALL_VERT);
     },
     "maze 9, row 6, column 10: wall piece 8 is drawn flipped top to bottom, but a monster "
     "bobbing in the den reaches into this cell"},
    {"FlippedStubBelowTheDen", 1,
     [](std::string& r) {
       // The two stubs point at each other, so their join is sound and the flipped drawing is the
       // rule under test.
       SetCell(r, 8, 10, CELL_WALL_STUB_DOWN), SetCell(r, 9, 10, CELL_WALL_STUB_UP);
     },
     "maze 1, row 8, column 10: wall piece 16 is drawn flipped top to bottom"},
};

class BrokenLevels : public LevelTool, public ::testing::WithParamInterface<Breakage> {};

TEST_P(BrokenLevels, CheckNamesMazeCellAndRule) {
  const Breakage& b = GetParam();
  std::string bytes = shipped_;
  // Maze numbers start at 1: maze 2 begins at byte 403 and maze 9 at byte 8 * 403 = 3224.
  std::string record = bytes.substr((b.maze - 1) * mazesrc::kRecordBytes, mazesrc::kRecordBytes);
  b.damage(record);
  bytes.replace((b.maze - 1) * mazesrc::kRecordBytes, mazesrc::kRecordBytes, record);
  WriteBytes(Path("levels.dat"), bytes);
  const ToolRun run = Tool("check " + Path("levels.dat"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find(Path("levels.dat") + ": " + b.message), std::string::npos)
      << run.output;
  // The tool must not report a problem and then still pass the file.
  EXPECT_EQ(run.output.find("all good"), std::string::npos);
}

// Names the cases after their first field, so a failure shows the rule in place of an index.
INSTANTIATE_TEST_SUITE_P(LevelTool, BrokenLevels, ::testing::ValuesIn(kBreakages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelTool, CheckRefusesSizesThatAreNotWholeRecords) {
  // Ten bytes too many leave a broken last record. The empty file is its own case: 0 is a multiple
  // of 403, so a remainder test alone would accept it.
  for (const std::string& bytes : {shipped_ + std::string(10, '\0'), std::string()}) {
    WriteBytes(Path("levels.dat"), bytes);
    const ToolRun run = Tool("check " + Path("levels.dat"));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("is not a non-zero multiple of 403 bytes"), std::string::npos)
        << run.output;
  }
}

TEST_F(LevelTool, UnpackThenPackGivesTheSameFile) {
  ASSERT_EQ(Tool("unpack " + kShipped + " -o " + Path("src")).status, 0);
  std::vector<std::string> sources;
  for (const auto& entry : fs::directory_iterator(dir_ / "src")) sources.push_back(entry.path());
  // A directory is listed in no fixed order, while pack writes the mazes in the order of its
  // arguments. The file names start with two-digit numbers, so sorting them restores the order of
  // the mazes.
  std::sort(sources.begin(), sources.end());
  ASSERT_EQ(sources.size(), shipped_.size() / mazesrc::kRecordBytes);
  std::string args;
  for (const auto& s : sources) args += s + " ";
  const ToolRun run = Tool("pack " + args + "-o " + Path("again.dat"));
  ASSERT_EQ(run.status, 0) << run.output;
  // The sources draw a wall as a plain '#', so equal bytes also mean that pack chose the same wall
  // pieces as the shipped file has.
  EXPECT_EQ(ReadBytes(Path("again.dat")), shipped_);
}

// A small maze source: ring, den, start, one tunnel pair; `edit` changes it before packing.
std::string Source(int row, int col, char ch) {
  std::vector<std::string> g = {
      "#######################", "#o...................o#", "#.###.#####.#####.###.#",
      "#.....................#", "#.###.#.#######.#.###.#", "#.....#.........#.....#",
      "###.#....##=##....#.###", "<...#....#===#....#...>", "###.#....#####....#.###",
      "#.....................#", "#.###.#.#######.#.###.#", "#.....#.........#.....#",
      "#.###.###.###.###.###.#", "#.....................#", "#.#####.###.###.#####.#",
      "#o...................o#", "#######################"};
  // A negative row leaves the maze as drawn, and the other two arguments are then not used.
  if (row >= 0) g[row][col] = ch;
  std::string text = "title: Test maze\n";
  for (const auto& line : g) text += line + "\n";
  return text + "tunnel 7 7\n";
}

TEST_F(LevelTool, PackChoosesWallPiecesFromTheShape) {
  WriteBytes(Path("a.txt"), Source(-1, 0, 0));
  const ToolRun run = Tool("pack " + Path("a.txt") + " -o " + Path("a.dat"));
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string bytes = ReadBytes(Path("a.dat"));
  ASSERT_EQ(bytes.size(), 403u);
  // The cast matters because char may be signed, and a code above 127 would then compare as a
  // negative number.
  auto cell = [&](int r, int c) { return static_cast<uint8_t>(bytes[r * kCols + c]); };
  EXPECT_EQ(cell(0, 0), CELL_WALL_DOWN_RIGHT);
  EXPECT_EQ(cell(0, 22), CELL_WALL_DOWN_LEFT);
  EXPECT_EQ(cell(16, 0), CELL_WALL_UP_RIGHT);
  EXPECT_EQ(cell(16, 22), CELL_WALL_UP_LEFT);
  EXPECT_EQ(cell(0, 5), CELL_WALL_HORIZ);
  EXPECT_EQ(cell(3, 0), CELL_WALL_VERT);
  EXPECT_EQ(cell(6, 0), CELL_WALL_UP_RIGHT);  // the tunnel mouth below is no wall
  EXPECT_EQ(cell(2, 2), CELL_WALL_STUB_RIGHT);
  EXPECT_EQ(cell(2, 4), CELL_WALL_STUB_LEFT);
  EXPECT_EQ(cell(4, 6), CELL_WALL_STUB_DOWN);
  EXPECT_EQ(cell(5, 6), CELL_WALL_STUB_UP);
  EXPECT_EQ(cell(7, 4), CELL_WALL_VERT);
  EXPECT_EQ(cell(12, 6), CELL_WALL_UP_RIGHT);
  EXPECT_EQ(cell(12, 7), CELL_WALL_HORIZ);
  // The wall piece at the den's edge joins its left neighbour alone: the door to its right is a
  // block cell, not a wall.
  EXPECT_EQ(cell(6, 10), CELL_WALL_STUB_LEFT);
  EXPECT_EQ(cell(6, 9), CELL_WALL_DOWN_RIGHT);
  EXPECT_EQ(cell(8, 13), CELL_WALL_UP_LEFT);
  EXPECT_EQ(cell(10, 11), CELL_WALL_HORIZ);
  EXPECT_EQ(cell(7, 10), CELL_BLOCK);
  EXPECT_EQ(cell(7, 0), CELL_TUNNEL);
  EXPECT_EQ(cell(1, 1), CELL_PILL);
  // Row 7 on both sides, 7 * 11 = 77, is the low byte of the first two ports.
  EXPECT_EQ(bytes[391], 77);
  EXPECT_EQ(bytes[393], 77);
  // Tees and the cross, from the shapes around the cell.
  const uint8_t tees[][2] = {{0b1110, CELL_WALL_TEE_DOWN},
                             {0b0111, CELL_WALL_TEE_UP},
                             {0b1101, CELL_WALL_TEE_RIGHT},
                             {0b1011, CELL_WALL_TEE_LEFT},
                             {0b1111, CELL_WALL_CROSS}};
  // The mask has one bit for each side that has a wall. In 0b1110 the lowest bit, for the wall
  // above, is missing, which leaves left, right and below: the tee pointing down. With all four
  // bits set it is the cross.
  for (const auto& t : tees) EXPECT_EQ(mazesrc::PieceFor(t[0]), t[1]);
}

// A wall that comes down onto a den side place and turns along the den's top would need a
// corner drawn flipped; the packer ends it above the cell instead, so the check passes.
TEST_F(LevelTool, PackEndsAWallAboveTheDenRatherThanFlipIt) {
  struct Case {
    int col;
    // The piece expected in row 6, which keeps its join along the den's top and gives up the one
    // upwards.
    uint8_t beside_den;
  };
  const Case cases[] = {{10, CELL_WALL_STUB_LEFT}, {12, CELL_WALL_STUB_RIGHT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    // The added wall in row 5 links the bar in row 4 with the den's top in row 6. For column 10
    // the cell in row 6 would then have walls above and to the left, which is the flipped corner
    // that the check refuses.
    WriteBytes(Path("a.txt"), Source(5, c.col, '#'));
    const ToolRun run = Tool("pack " + Path("a.txt") + " -o " + Path("a.dat"));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string bytes = ReadBytes(Path("a.dat"));
    ASSERT_EQ(bytes.size(), 403u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[6 * kCols + c.col]), c.beside_den);
    // The added cell joins upwards alone, and the bar above it turns into a tee. With the row 6
    // piece not reaching up, both sides of the gap agree.
    EXPECT_EQ(static_cast<uint8_t>(bytes[5 * kCols + c.col]), CELL_WALL_STUB_UP);
    EXPECT_EQ(static_cast<uint8_t>(bytes[4 * kCols + c.col]), CELL_WALL_TEE_DOWN);
    EXPECT_EQ(Tool("check " + Path("a.dat")).status, 0);
  }
}

struct SourceFault {
  const char* name;
  // The cell of the sample maze to overwrite, counted from 0, while the place in the message
  // counts columns from 1.
  int row, col;
  char ch;
  const char* place;  // LINE:COLUMN in the file: the title is line 1, so row R is line R + 2
  const char* message;
};
// The place told is not always the changed cell. A wall at row 1, column 1 closes a 2x2 block
// whose top left cell is row 0, column 0, so the message names 2:1.
const SourceFault kSourceFaults[] = {
    {"LoneWall", 3, 5, '#', "5:6", "a wall cell with no wall beside it"},
    {"SolidBlock", 1, 1, '#', "2:1", "a solid 2x2 block of walls cannot be drawn"},
    {"UnknownCharacter", 5, 3, '*', "7:4", "unknown character '*'"},
    {"MouthInTheWrongColumn", 7, 22, '<', "9:23", "tunnel mouth '<' belongs in column 0"},
    {"DenLeftOpen", 7, 11, '.', "9:12", "the den must be a block cell"},
};

class BrokenSources : public LevelTool, public ::testing::WithParamInterface<SourceFault> {};

TEST_P(BrokenSources, PackNamesFileMazeAndCell) {
  const SourceFault& f = GetParam();
  // A sound first source makes the faulty one the second maze, so the message has to carry the
  // right file as well as the right number.
  WriteBytes(Path("a.txt"), Source(-1, 0, 0));
  WriteBytes(Path("b.txt"), Source(f.row, f.col, f.ch));
  const ToolRun run = Tool("pack " + Path("a.txt") + " " + Path("b.txt") + " -o " + Path("x.dat"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find(Path("b.txt") + ":" + f.place + ": maze 2 (Test maze): " + f.message),
            std::string::npos)
      << run.output;
  // One faulty source stops the whole pack, even though the first maze was good.
  EXPECT_FALSE(fs::exists(Path("x.dat")));
}

INSTANTIATE_TEST_SUITE_P(LevelTool, BrokenSources, ::testing::ValuesIn(kSourceFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelTool, PackRefusesBadTunnelLines) {
  std::string text = Source(-1, 0, 0);
  WriteBytes(Path("a.txt"), text + "tunnel 3\n");
  ToolRun run = Tool("pack " + Path("a.txt") + " -o " + Path("x.dat"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find(Path("a.txt") +
                            ":20: maze 1 (Test maze): expected 'tunnel LEFT-ROW RIGHT-ROW'"),
            std::string::npos)
      << run.output;
  // The sample maze already has one tunnel line, so three more make four, one past the limit.
  WriteBytes(Path("a.txt"), text + "tunnel 3 3\ntunnel 5 5\ntunnel 9 9\n");
  run = Tool("pack " + Path("a.txt") + " -o " + Path("x.dat"));
  EXPECT_NE(run.output.find("at most three tunnel pairs"), std::string::npos) << run.output;
}

TEST_F(LevelTool, ColourSetsAreNineBytesEach) {
  const std::string shipped = ReadBytes(std::string(VORBALIX_BINARY_DIR) + "/data/colors.dat");
  EXPECT_EQ(shipped.size() % 9, 0u);
  EXPECT_GE(shipped.size() / 9, 8u);
  // The loop variable is unsigned so that a byte above 127 is seen as large; as a signed char it
  // would be negative and pass.
  for (unsigned char v : shipped) EXPECT_LE(v, 63);

  // The comment and the blank line add nothing to the output, and the names of the sets are not
  // stored: two sets give 18 bytes.
  WriteBytes(Path("c.txt"), "; comment\nblue 1 2 3 4 5 6 7 8 9\n\nred 63 0 0 40 0 0 20 0 0\n");
  ASSERT_EQ(Tool("colors " + Path("c.txt") + " -o " + Path("c.dat")).status, 0);
  // The length is given because the expected bytes hold zeros, at the first of which a plain
  // literal would end.
  EXPECT_EQ(ReadBytes(Path("c.dat")),
            std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x3F\0\0\x28\0\0\x14\0\0", 18));

  // 64 is the first value past the range. The line number counts from 1.
  WriteBytes(Path("c.txt"), "blue 1 2 3 4 5 6 7 8 64\n");
  ToolRun run = Tool("colors " + Path("c.txt") + " -o " + Path("c.dat"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("line 1: set 'blue': 64 is not a value from 0 to 63"),
            std::string::npos)
      << run.output;
  WriteBytes(Path("c.txt"), "blue 1 2 3\n");
  run = Tool("colors " + Path("c.txt") + " -o " + Path("c.dat"));
  EXPECT_NE(run.output.find("needs nine values"), std::string::npos) << run.output;
}

TEST_F(LevelTool, HelpAndVersionGoToStandardOutputWithStatus0) {
  for (const char* flag : {"--help", "-h"}) {
    const ToolRun run = Tool(std::string(flag) + " 2>/dev/null");
    EXPECT_EQ(run.status, 0) << flag;
    EXPECT_NE(run.output.find("vorbalix-levels unpack levels.dat -o DIR [--force]"),
              std::string::npos)
        << run.output;
  }
  const ToolRun version = Tool("--version 2>/dev/null");
  EXPECT_EQ(version.status, 0);
  // Searching backwards from position 0 can match at the very start alone, which makes this a test
  // for a prefix.
  EXPECT_EQ(version.output.rfind("vorbalix-levels ", 0), 0u) << version.output;
  for (const char* bad : {"", "frobnicate x", "check", "pack a.txt", "check a b", "pack --bogus",
                          "unpack x.dat -o out --sources /nonexistent"}) {
    const ToolRun run = Tool(bad);
    // Wrong usage ends with status 2, which is 512 in the raw wait status, while input that cannot
    // be read ends with 1.
    EXPECT_EQ(run.status, 2 << 8) << bad;
    EXPECT_NE(run.output.find("Try 'vorbalix-levels --help'"), std::string::npos) << run.output;
  }
}

TEST_F(LevelTool, CountsSayOneMazeOrMazes) {
  WriteBytes(Path("a.txt"), Source(-1, 0, 0));
  ToolRun run = Tool("pack " + Path("a.txt") + " -o " + Path("one.dat"));
  EXPECT_NE(run.output.find(": 1 maze\n"), std::string::npos) << run.output;
  run = Tool("check " + Path("one.dat"));
  EXPECT_NE(run.output.find("one.dat: 1 maze, all good"), std::string::npos) << run.output;
  // The same source given twice makes two records; nothing asks for the mazes to differ.
  run = Tool("pack " + Path("a.txt") + " " + Path("a.txt") + " -o " + Path("two.dat"));
  run = Tool("check " + Path("two.dat"));
  EXPECT_NE(run.output.find("two.dat: 2 mazes, all good"), std::string::npos) << run.output;
}

TEST_F(LevelTool, PackTellsEveryProblemOfASourceAtOnceInFileOrder) {
  // A comment line first, so that file lines and maze rows differ by more than the title.
  std::string text = "; made by hand\n" + Source(5, 3, '*');
  text.replace(text.find("##=##"), 5, "##.##");  // the den door open: a checker rule
  // The search includes the start of the bottom wall, because row 1 looks just like row 15. One
  // character goes, which leaves 22.
  text.replace(text.find("#o...................o#\n#######"), 1, "");  // row 15 one short
  text += "tunnel 3\n";
  WriteBytes(Path("a.txt"), text);
  const ToolRun run = Tool("pack " + Path("a.txt") + " -o " + Path("x.dat"));
  EXPECT_NE(run.status, 0);
  const std::string at = Path("a.txt") + ":";
  const std::vector<std::string> expected = {
      at + "8:4: maze 1 (Test maze): unknown character '*'",
      at + "9:12: maze 1 (Test maze): the den door must be a block cell",
      at + "18: maze 1 (Test maze): row 15: the row has 22 characters",
      at + "21: maze 1 (Test maze): expected 'tunnel LEFT-ROW RIGHT-ROW'",
  };
  size_t from = 0;
  for (const std::string& line : expected) {
    const size_t found = run.output.find(line, from);
    EXPECT_NE(found, std::string::npos) << line << "\n" << run.output;
    // The next search starts at this message, so messages out of order are not found. After a
    // missing one the old position is kept and the rest are still looked for.
    if (found != std::string::npos) from = found;
  }
  // The cells the reading has told of are not told again by the checker.
  EXPECT_EQ(run.output.find("unknown cell code"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(Path("x.dat")));
}

TEST_F(LevelTool, UnpackKeepsFilesThatAreThereUnlessForced) {
  ASSERT_EQ(Tool("unpack " + kShipped + " -o " + Path("src")).status, 0);
  // Stands for a file the user has changed: without --force it must survive, and with it the
  // generated source takes its place.
  WriteBytes(Path("src/01-maze.txt"), "mine");
  ToolRun run = Tool("unpack " + kShipped + " -o " + Path("src"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("01-maze.txt: is there already"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--force"), std::string::npos) << run.output;
  EXPECT_EQ(ReadBytes(Path("src/01-maze.txt")), "mine");
  run = Tool("unpack " + kShipped + " -o " + Path("src") + " --force");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadBytes(Path("src/01-maze.txt")).rfind("title: Maze 1\n", 0), 0u);
}

TEST_F(LevelTool, UnpackKeepsTitlesAndNamesWhereTheSourcesAreAtHand) {
  const fs::path shipped_sources = fs::path(VORBALIX_SOURCE_DIR) / "data" / "levels";
  // With the sources at hand, unpacking gives them back byte for byte.
  ToolRun run = Tool("unpack " + kShipped + " -o " + Path("again") + " --sources " +
                     shipped_sources.string());
  ASSERT_EQ(run.status, 0) << run.output;
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(shipped_sources)) {
    ++count;
    EXPECT_EQ(ReadBytes((dir_ / "again" / entry.path().filename()).string()),
              ReadBytes(entry.path().string()))
        << entry.path().filename();
  }
  // The loop compares the sources it finds; this ties their number to the records, so a source
  // that belongs to no maze, or a maze without one, shows.
  EXPECT_EQ(count, shipped_.size() / mazesrc::kRecordBytes);
  // A maze changed since has no source: it is maze N. The sources in the output directory
  // count too, so unpacking over them keeps the titles of those that did not change.
  std::string bytes = shipped_;
  // Empties row 1, column 1 of the third maze: byte 2 * 403 + 23 + 1 = 830. The shipped maze must
  // have something else in that cell, or the record would still match its source.
  bytes[2 * mazesrc::kRecordBytes + 1 * kCols + 1] = static_cast<char>(CELL_EMPTY);
  WriteBytes(Path("changed.dat"), bytes);
  run = Tool("unpack " + Path("changed.dat") + " -o " + Path("again") + " --force");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadBytes(Path("again/03-maze.txt")).rfind("title: Maze 3\n", 0), 0u);
  // No --sources is given this time, so the title of maze 1 can come back from the source already
  // in the output directory.
  EXPECT_EQ(ReadBytes(Path("again/01-pervye-shagi.txt")),
            ReadBytes((shipped_sources / "01-pervye-shagi.txt").string()));
}

TEST_F(LevelTool, NoReadGoesOnWithoutEnd) {
  // Nobody writes to this pipe, so opening it for reading in the ordinary way would wait for good.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  // A file far larger than any the tool reads, which takes no room on the disk.
  std::ofstream(Path("huge")).close();
  // Sets the size to 20 GiB without writing any data.
  fs::resize_file(Path("huge"), std::uintmax_t{20} << 30);
  for (const std::string& input : {std::string("/dev/zero"), Path("pipe"), Path("huge")}) {
    for (const std::string& command :
         {"check " + input, "pack " + input + " -o " + Path("out.dat"),
          "colors " + input + " -o " + Path("out.dat"), "unpack " + input + " -o " + Path("out")}) {
      const ToolRun run = Tool(command);
      // The exact status matters: a tool that hung and was stopped by timeout would give 124 << 8,
      // which a test for failure alone would accept.
      EXPECT_EQ(run.status, 1 << 8) << command << "\n" << run.output;
      EXPECT_NE(run.output.find(input + ": cannot be read: "), std::string::npos) << run.output;
    }
  }
  // The unreadable input has to be found before an output file or directory is made.
  EXPECT_FALSE(fs::exists(Path("out.dat")));
  EXPECT_FALSE(fs::exists(Path("out")));
}

TEST_F(LevelTool, NothingIsWrittenThroughALink) {
  WriteBytes(Path("mine.txt"), "mine");
  fs::create_directories(Path("src"));
  // Without --force a link counts as a file that is there, even one that leads nowhere.
  fs::create_symlink(Path("nowhere.txt"), Path("src/01-maze.txt"));
  ToolRun run = Tool("unpack " + kShipped + " -o " + Path("src"));
  EXPECT_EQ(run.status, 1 << 8) << run.output;
  EXPECT_NE(run.output.find("01-maze.txt: is there already"), std::string::npos) << run.output;
  // exists follows links, but this is the target's own path: had the tool written through the
  // link, the file would be here.
  EXPECT_FALSE(fs::exists(Path("nowhere.txt")));
  // With it the link is replaced by the source; the file it led to stays as it was.
  fs::remove(Path("src/01-maze.txt"));
  // create_symlink fails on a name that is taken, so the old link is removed first.
  fs::create_symlink(Path("mine.txt"), Path("src/01-maze.txt"));
  run = Tool("unpack " + kShipped + " -o " + Path("src") + " --force");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::is_symlink(Path("src/01-maze.txt")));
  EXPECT_EQ(ReadBytes(Path("src/01-maze.txt")).rfind("title: Maze 1\n", 0), 0u);
  // So do the outputs of pack and colors.
  WriteBytes(Path("c.txt"), "blue 1 2 3 4 5 6 7 8 9\n");
  for (const std::string& command :
       {"pack " + Path("src/01-maze.txt") + " -o ", "colors " + Path("c.txt") + " -o "}) {
    // Removes the link or file of the round before, not what a link leads to; in the first round
    // there is nothing to remove.
    fs::remove(Path("out"));
    fs::create_symlink(Path("mine.txt"), Path("out"));
    run = Tool(command + Path("out"));
    EXPECT_EQ(run.status, 0) << command << run.output;
    EXPECT_FALSE(fs::is_symlink(Path("out"))) << command;
  }
  // Checked after unpack, pack and colors have each met a link to this file, so one comparison
  // covers the three.
  EXPECT_EQ(ReadBytes(Path("mine.txt")), "mine");
}

}  // namespace
