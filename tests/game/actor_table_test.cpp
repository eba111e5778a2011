// Tests of the actor table: den and start places, release and return, contacts, item cells.
#include "game/actor_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "draw/sprites.h"
#include "headless_test.h"
#include "platform/platform.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"

namespace vorbalix {
namespace {

constexpr uint8_t kUntouched = 0xEE;  // fills the screen so that any drawing shows

// The functions under test read and write the globals Level, Man, Chap and Party directly, so the
// fixture copies all four aside before a test and puts them back afterwards. A test may therefore
// overwrite any of them freely, but a change to some other global would need a save and restore of
// its own.
class ActorTableTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    // The copies must be taken before the built-in maze is laid over Level, or TearDown would
    // restore the maze instead of the earlier contents.
    HeadlessTest::SetUp();
    std::memcpy(level_, Level, sizeof level_);
    std::copy(kBuiltInMaze.begin(), kBuiltInMaze.end(), Level);
    man_ = Man;
    std::copy(Chap, Chap + kMonsters, chap_);
    party_ = Party;
    ResetSprites();
  }
  void TearDown() override {
    std::memcpy(Level, level_, sizeof level_);
    Man = man_;
    std::copy(chap_, chap_ + kMonsters, Chap);
    Party = party_;
    ResetSprites();
  }

  static void FillScreen() {
    std::memset(platform::FrameBuffer(), kUntouched, platform::kScreenBytes);
  }
  // Returns a copy rather than a pointer, so a picture taken now survives the next FillScreen and
  // can be compared with one drawn later.
  static std::vector<uint8_t> Screen() {
    const uint8_t* frame = platform::FrameBuffer();
    return {frame, frame + platform::kScreenBytes};
  }
  // Sets the coordinates alone; the hero's direction, sprite and the grid stay as they were, so he
  // can be put on a wall cell too.
  static void PutHero(int row, int col) {
    Man.Y = GetRowCoord(static_cast<uint8_t>(row));
    Man.X = GetColCoord(static_cast<uint8_t>(col));
  }

 private:
  uint8_t level_[kCells] = {};
  Object man_{};
  Object chap_[kMonsters] = {};
  PartyRecord party_{};
};

struct DenPlace {
  int16_t y;
  int16_t x;
  int8_t aux;
};

// The den's middle row is row 7, at Y 7 * 11 + 12 = 89. Monsters 0 and 2 wait two pixels above it
// in columns 10 and 12, while 1 and 3 share one place two pixels below it in column 11.
TEST_F(ActorTableTest, Init1PutsEachMonsterIntoItsDenPlaceWaiting) {
  constexpr std::array<DenPlace, kMonsters> kPlaces = {
      {{87, 140, 1}, {91, 153, -1}, {87, 166, 1}, {91, 153, -1}}};
  for (int i = 0; i < kMonsters; ++i) {
    // Starts from values that are wrong in each field checked below, so a field that Init1 forgot
    // to write would show.
    Chap[i] = Object{1, 2, DIR_LEFT, SPR_SCARED, 0, 0};
    Init1(&Chap[i], i);
    EXPECT_EQ(Chap[i].Y, kPlaces[i].y) << i;
    EXPECT_EQ(Chap[i].X, kPlaces[i].x) << i;
    EXPECT_EQ(Chap[i].Aux, kPlaces[i].aux) << i;
    EXPECT_EQ(Chap[i].Dir, DIR_NONE) << i;
    EXPECT_EQ(Chap[i].Sprite, SPR_MONSTER + i) << i;
  }
}

TEST_F(ActorTableTest, InitAllPlacesTheMonstersAndTheHero) {
  Man = Object{5, 5, DIR_UP, 21, FLIP_UPDOWN, 0};
  FillScreen();
  EXPECT_EQ(InitAll(), 1);
  for (int i = 0; i < kMonsters; ++i) EXPECT_EQ(Chap[i].Dir, DIR_NONE) << i;
  EXPECT_EQ(Chap[1].Y, Chap[3].Y);
  EXPECT_EQ(Chap[1].X, Chap[3].X);
  EXPECT_EQ(Chap[1].Aux, Chap[3].Aux);
  // The hero's start is cell (9, 11): Y is 9 * 11 + 12 = 111 and X is 11 * 13 + 10 = 153.
  EXPECT_EQ(Man.Y, 111);
  EXPECT_EQ(Man.X, 153);
  EXPECT_EQ(Man.Dir, DIR_RIGHT);
  EXPECT_EQ(Man.Sprite, SPR_HERO_RIGHT);
  EXPECT_EQ(Man.Aux, FLIP_NONE);
  // The hero is drawn in his start cell.
  const std::vector<uint8_t> screen = Screen();
  // Counts the pixels of the start cell that lost the fill value. The sprite's background pixels
  // count as well, so the cell has to be painted whole.
  int painted = 0;
  for (int y = 111; y < 111 + kSpriteHeight; ++y) {
    for (int x = 153; x < 153 + kSpriteWidth; ++x) painted += screen[y * 320 + x] != kUntouched;
  }
  EXPECT_EQ(painted, kSpriteBytes);
}

// The list names the monsters that are out, not those that wait: SetWaiting({0, 2}) leaves 1 and 3
// in the den. DIR_NONE is what marks a waiting monster; DIR_UP merely stands for one that is
// moving.
void SetWaiting(std::initializer_list<int> out) {
  for (int i = 0; i < kMonsters; ++i) Chap[i].Dir = DIR_NONE;
  for (int i : out) Chap[i].Dir = DIR_UP;
}

// The expected value comes from drawing random() with the same seed, then seeding again before the
// call. That ties NextChap to one draw, made first, with the number of waiting monsters as its
// range. With 0 and 2 out, a draw of 0 means monster 1 and a draw of 1 means monster 3.
TEST_F(ActorTableTest, NextChapPicksTheKthWaitingMonster) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SetWaiting({});
    // ActiveMonsters has to match the records here, because the range of the draw follows from it:
    // 4, then 2, then 1.
    Party.ActiveMonsters = 0;
    SeedRandom(seed);
    const int16_t k = random(4);
    SeedRandom(seed);
    EXPECT_EQ(NextChap(), k) << "seed " << seed;

    SetWaiting({0, 2});
    Party.ActiveMonsters = 2;
    SeedRandom(seed);
    const int16_t k2 = random(2);
    SeedRandom(seed);
    EXPECT_EQ(NextChap(), k2 == 0 ? 1 : 3) << "seed " << seed;

    SetWaiting({0, 1, 3});
    Party.ActiveMonsters = 3;  // random(1) is always 0: the only waiting monster
    SeedRandom(seed);
    EXPECT_EQ(NextChap(), 2) << "seed " << seed;
  }
}

TEST_F(ActorTableTest, NextChapNeverPicksAMonsterThatIsOut) {
  // A loaded game whose count disagrees with the records.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SeedRandom(seed);
    SetWaiting({0, 1, 2});
    // The count claims four waiting monsters although only number 3 is; the Dir fields must win
    // over the count.
    Party.ActiveMonsters = 0;
    EXPECT_EQ(NextChap(), 3) << "seed " << seed;
    SetWaiting({1});
    // A count above kMonsters would make the number of waiting monsters negative. Any monster
    // except 1, the one that is out, is a valid answer.
    Party.ActiveMonsters = 200;
    EXPECT_NE(Chap[NextChap()].Dir, DIR_UP) << "seed " << seed;
    // Nobody waits, so there is no right answer; the result must still stay below kMonsters, since
    // callers index Chap with it.
    SetWaiting({0, 1, 2, 3});
    Party.ActiveMonsters = 1;
    EXPECT_LT(NextChap(), kMonsters) << "seed " << seed;
  }
}

TEST_F(ActorTableTest, ActivateBlanksTheDenCellAndPutsTheMonsterOnTheDoor) {
  InitAll();
  Chap[2].Y = 89;  // released only at the middle of its bobbing
  FillScreen();
  EXPECT_EQ(Activate(2), 1);
  // The door is cell (6, 11), at Y 6 * 11 + 12 = 78 and X 11 * 13 + 10 = 153.
  EXPECT_EQ(Chap[2].Y, 78);
  EXPECT_EQ(Chap[2].X, 153);
  EXPECT_EQ(Chap[2].Dir, DIR_UP);
  EXPECT_EQ(Chap[2].Sprite, SPR_MONSTER + 2);
  const Object released = Chap[2];
  const std::vector<uint8_t> got = Screen();

  ResetSprites();
  InitAll();
  // Builds the expected picture by hand. The released record goes back into Chap before Eyes is
  // called for monster 2, and the screen is filled only after InitAll, which draws the hero.
  Chap[2] = released;
  FillScreen();
  DrawSprite(89, 166, SPR_EMPTY, FLIP_NONE);  // den cell (7, 12)
  DrawSprite(78, 153, SPR_MONSTER + 2, FLIP_NONE);
  Eyes(2, DIR_UP);
  EXPECT_EQ(got, Screen());
}

struct DeActivateCase {
  Object monster;
  // The cells expected to be repainted: pixel place and the sprite and mirror of their codes.
  std::array<std::array<int16_t, 4>, 2> repaint;  // y, x, sprite, mirror
  // How many entries of repaint are in use; the others are zeros and must not be drawn.
  int count;
};

// The cells are snapped to the grid only along the axis of motion. At X 15 and Y 28 the monster
// lies between columns 0 and 1, so the repaint goes to X 10 and X 23, but Y stays 28 although row
// 1 begins at 23.
TEST_F(ActorTableTest, DeActivateRepaintsTheCellsAlongTheAxisOfMotion) {
  const std::array<DeActivateCase, 5> kCases = {{
      // Moving left at X 150, Y 78: cells (6, 10) (a wall stub) and (6, 11) (the door block).
      {{78, 150, DIR_LEFT, SPR_SCARED, 0, 0}, {{{78, 140, 9, 0}, {78, 153, 0, 0}}}, 2},
      // Moving down at Y 80, X 153: cells (6, 11) and (7, 11), both blocks, at X 153.
      {{80, 153, DIR_DOWN, SPR_MONSTER + 1, 0, 0}, {{{78, 153, 0, 0}, {89, 153, 0, 0}}}, 2},
      // Moving right at X 15, Y 28 in row 1: the outer wall (1, 0) and the pill (1, 1).
      {{28, 15, DIR_RIGHT, SPR_SCARED, 0, 0}, {{{28, 10, 8, 0}, {28, 23, 2, 0}}}, 2},
      // Moving up at Y 20, X 140 in column 10: the top wall (0, 10) and the dot (1, 10).
      {{20, 140, DIR_UP, SPR_SCARED, 0, 0}, {{{12, 140, 7, 0}, {23, 140, 1, 0}}}, 2},
      // Waiting in the den: nothing repainted.
      {{89, 153, DIR_NONE, SPR_MONSTER + 1, 1, 0}, {}, 0},
  }};
  for (const DeActivateCase& c : kCases) {
    SCOPED_TRACE(c.monster.Dir);
    ResetSprites();
    Object monster = c.monster;
    FillScreen();
    DeActivate(&monster, 1);
    EXPECT_EQ(monster.Dir, DIR_NONE);
    EXPECT_EQ(monster.Sprite, SPR_MONSTER + 1) << "back to its own sprite";
    EXPECT_EQ(monster.Y, 91);
    EXPECT_EQ(monster.X, 153);
    const std::vector<uint8_t> got = Screen();

    ResetSprites();
    FillScreen();
    for (int k = 0; k < c.count; ++k) {
      const auto& [y, x, sprite, mirror] = c.repaint[k];
      DrawSprite(y, x, static_cast<uint8_t>(sprite), static_cast<uint8_t>(mirror));
    }
    // Init1 runs on a throwaway record before the comparison, so anything it drew for this monster
    // would be in the expected picture too.
    Object reference{};
    Init1(&reference, 1);
    EXPECT_EQ(got, Screen());
  }
}

// The limits are 11 pixels down and 13 across, a cell's height and width, both inclusive. Both
// must hold: 12 down with 13 across is no contact.
TEST_F(ActorTableTest, EatTouchesWithinACellInclusive) {
  constexpr std::array<std::array<int16_t, 3>, 10> kCases = {{
      {0, 0, 1},
      {11, 13, 1},
      {-11, -13, 1},
      {11, -13, 1},
      {-11, 13, 1},
      {0, 14, 0},
      {0, -14, 0},
      {12, 0, 0},
      {-12, 0, 0},
      {12, 13, 0},
  }};
  Man = Object{100, 150, DIR_RIGHT, SPR_HERO_RIGHT, 0, 0};
  for (const auto& [dy, dx, expected] : kCases) {
    const Object monster{static_cast<int16_t>(100 + dy),
                         static_cast<int16_t>(150 + dx),
                         DIR_LEFT,
                         SPR_MONSTER,
                         0,
                         0};
    EXPECT_EQ(Eat(&monster), expected) << dy << "," << dx;
  }
}

// Here the limits are 9 down and 11 across. Ten pixels straight down still counts for Eat but no
// longer for Hap.
TEST_F(ActorTableTest, HapIsTighterThanEat) {
  constexpr std::array<std::array<int16_t, 3>, 8> kCases = {{
      {-10, 0, 0},
      {-9, 0, 1},
      {10, 0, 0},
      {9, 11, 1},
      {0, 12, 0},
      {0, -12, 0},
      {0, -11, 1},
      {-9, -11, 1},
  }};
  Man = Object{100, 150, DIR_RIGHT, SPR_HERO_RIGHT, 0, 0};
  for (const auto& [dy, dx, expected] : kCases) {
    EXPECT_EQ(Hap(static_cast<int16_t>(100 + dy), static_cast<int16_t>(150 + dx)), expected)
        << dy << "," << dx;
  }
}

TEST_F(ActorTableTest, GeneratePosChoosesAFreeInnerCellAwayFromTheHero) {
  // Items, pills and empty passages among the dots.
  Level[3 * kCols + 5] = CELL_FRUIT_FIRST + 4;
  Level[5 * kCols + 17] = CELL_LIFE;
  Level[9 * kCols + 3] = CELL_PILL;
  // Alternates free and dotted cells along row 3, so that both codes GeneratePos may return are
  // available there.
  for (int col = 1; col <= 21; ++col) Level[3 * kCols + col] = col % 2 ? CELL_EMPTY : CELL_DOT;
  Level[3 * kCols + 8] = CELL_FRUIT_LAST;
  const std::array<uint8_t, kCells> before = [] {
    std::array<uint8_t, kCells> cells{};
    std::copy(Level, Level + kCells, cells.begin());
    return cells;
  }();
  int empties = 0;
  SeedRandom(77);
  // Tries the hero on every cell of the grid, walls and border included, with four draws for each.
  for (int hero = 0; hero < kCells; ++hero) {
    PutHero(hero / kCols, hero % kCols);
    for (int n = 0; n < 4; ++n) {
      int16_t row = -1;
      int16_t col = -1;
      const uint8_t code = GeneratePos(&row, &col);
      ASSERT_TRUE(row >= 1 && row <= 15 && col >= 1 && col <= 21) << row << "," << col;
      EXPECT_EQ(code, Level[row * kCols + col]);
      EXPECT_TRUE(code == CELL_DOT || code == CELL_EMPTY) << int{code};
      // Row and column must each differ by at least 2. A cell in the hero's own row is refused
      // however far along it lies.
      EXPECT_GE(std::abs(row - hero / kCols), 2);
      EXPECT_GE(std::abs(col - hero % kCols), 2);
      empties += code == CELL_EMPTY;
    }
  }
  EXPECT_GT(empties, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), Level)) << "the grid is not written";
}

TEST_F(ActorTableTest, GeneratePosFindsALoneQualifyingCell) {
  std::fill(Level, Level + kCells, CELL_WALL_HORIZ);
  // The last row and last column that may be chosen, so a search that stopped one short in either
  // direction would miss it.
  Level[15 * kCols + 21] = CELL_EMPTY;
  PutHero(kStartRow, kStartCol);
  // Enough seeds that some of them miss the cell in every random round and need the scan.
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SeedRandom(seed);
    int16_t row = 0;
    int16_t col = 0;
    EXPECT_EQ(GeneratePos(&row, &col), CELL_EMPTY);
    EXPECT_EQ(row, 15);
    EXPECT_EQ(col, 21);
  }
}

TEST_F(ActorTableTest, GeneratePosGivesUpWhenNoCellQualifies) {
  // Free cells only in the three rows and three columns around the hero, items elsewhere.
  std::fill(Level, Level + kCells, CELL_PILL);
  // The dots on the border are free but lie outside the inner cells; those in the bands around the
  // hero are inner cells but too near in row or column.
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (r == 0 || r == kRows - 1 || c == 0 || c == kCols - 1) Level[r * kCols + c] = CELL_DOT;
      if (std::abs(r - kStartRow) < 2 || std::abs(c - kStartCol) < 2)
        Level[r * kCols + c] = CELL_DOT;
    }
  }
  Level[2 * kCols + 2] = CELL_BOMB;
  Level[14 * kCols + 3] = CELL_WALL_CROSS;
  Level[13 * kCols + 20] = CELL_BLOCK;
  const std::vector<uint8_t> before(Level, Level + kCells);
  PutHero(kStartRow, kStartCol);
  // No real row or column is negative, so finding -7 afterwards proves that the outputs were left
  // alone.
  int16_t row = -7;
  int16_t col = -7;
  EXPECT_EQ(GeneratePos(&row, &col), kNoFreeCell);
  EXPECT_EQ(row, -7) << "nothing is written";
  EXPECT_EQ(col, -7);
  EXPECT_EQ(std::vector<uint8_t>(Level, Level + kCells), before);
}

}  // namespace
}  // namespace vorbalix
