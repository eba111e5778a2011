// The shipped mazes as the game shows them: monsters bobbing in the den leave every cell around
// it as the maze was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "game/actor_table.h"
#include "game/frame.h"
#include "headless_test.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"

namespace {

using namespace vorbalix;

constexpr int kRecordBytes = 403;
// Frames after which every waiting monster has bobbed to both ends and is back in the middle
// of the den, its box exactly on row 7.
constexpr int kBobCycle = 14;

std::vector<uint8_t> Cell(const std::vector<uint8_t>& screen, int row, int col) {
  std::vector<uint8_t> out;
  for (int y = GetRowCoord(static_cast<uint8_t>(row)), r = 0; r < 11; ++r) {
    const int at = (y + r) * 320 + GetColCoord(static_cast<uint8_t>(col));
    out.insert(out.end(), screen.begin() + at, screen.begin() + at + 13);
  }
  return out;
}

class ShippedDen : public vorbalix::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    initgraph();
    std::copy(kDefaultPalette, kDefaultPalette + 768, Table);
    std::copy(kBuiltInColors, kBuiltInColors + 9, Colors);
    ResetSprites();
    ResetFrameState();
    Party = PartyRecord{};
    Party.Lives = 3;
  }
  void TearDown() override { ResetSprites(); }
};

TEST_F(ShippedDen, BobbingMonstersLeaveTheCellsAroundTheDenAsDrawn) {
  const std::string path = std::string(VORBALIX_BINARY_DIR) + "/data/levels.dat";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GE(file.size(), static_cast<size_t>(kRecordBytes)) << path;
  for (size_t n = 0; n + kRecordBytes <= file.size(); n += kRecordBytes) {
    SCOPED_TRACE("maze " + std::to_string(n / kRecordBytes + 1));
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(n), kCells, Level);
    DrawLevel();
    const std::vector<uint8_t> drawn(VideoBase, VideoBase + 64000);
    InitAll();
    bool reached_top = false;
    for (int frame = 0; frame < kBobCycle; ++frame) {
      ASSERT_EQ(MonsterStep(), MonsterOutcome::kNone);
      reached_top = reached_top || Chap[0].Y == 86;
    }
    ASSERT_TRUE(reached_top);
    for (const Object& m : Chap) ASSERT_EQ(m.Y, GetRowCoord(kDenRow));
    const std::vector<uint8_t> now(VideoBase, VideoBase + 64000);
    for (int row : {kDenRow - 1, kDenRow + 1}) {
      for (int col = 9; col <= 13; ++col) {
        EXPECT_EQ(Cell(now, row, col), Cell(drawn, row, col))
            << "row " << row << ", column " << col;
      }
    }
  }
}

}  // namespace
