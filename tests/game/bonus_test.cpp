// Tests of the bonus item and its eight effects, the fruit, and the end of a timed effect.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "game/frame.h"
#include "play_support.h"
#include "state/timers.h"

namespace vorbalix {
namespace {

using testing::Cell;

// The item lies in cell (9, 12); the hero, moving right, is 9 pixels from it.
constexpr int16_t kItemY = 111;
// Cell (9, 12) in pixels: Y is 9 * 11 + 12 = 111 and X is 12 * 13 + 10 = 166. These constants and
// kItemCell must change together.
constexpr int16_t kItemX = 166;
constexpr int kItemCell = Cell(9, 12);

// The tests call the step functions directly and set deadlines relative to Clock(), so an item can
// be due, lying or expired without playing up to that moment.
class BonusTest : public testing::PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    std::fill(std::begin(Level), std::end(Level), CELL_EMPTY);
    // X 157 is four pixels past column 11, so the hero still counts as being in cell (9, 11) while
    // touching the item.
    Man = Object{111, 157, DIR_RIGHT, SPR_HERO_RIGHT, FLIP_NONE, 0};
    for (int i = 0; i < kMonsters; ++i) {
      Chap[i] = Object{87, 140, DIR_NONE, static_cast<uint8_t>(SPR_MONSTER + i), 1, 0};
    }
  }

  // Sets up an item that already lies on the grid, with a dot remembered underneath. State 0 means
  // still to come, 1 lying, 2 gone for this level. The deadline is 5 * 18 = 90 ticks off, so the
  // item cannot expire before the hero takes it.
  static void BonusLying(uint8_t code) {
    Level[kItemCell] = code;
    Party.BonusState = 1;
    Party.BonusUnder = CELL_DOT;
    Party.BonusY = kItemY;
    Party.BonusX = kItemX;
    Party.BonusTimer = static_cast<uint16_t>(Clock() + 5 * 18);
  }
  // Leaves out the entries with frequency 0, so that a tune compares as its pitches alone, in
  // order.
  static std::vector<uint32_t> Tones() {
    std::vector<uint32_t> out;
    for (const platform::SoundEvent& e : platform::TheMachine().sound_log()) {
      if (e.hz != 0) out.push_back(e.hz);
    }
    return out;
  }
  static const uint8_t* Display(int entry) {
    return platform::TheMachine().display_palette() + 3 * entry;
  }
  // The walls use the palette entries 131, 133 and 135; they are hidden by turning all three
  // black, without redrawing the maze.
  static bool WallsHidden() {
    for (int entry : {131, 133, 135}) {
      if (Display(entry)[0] != 0 || Display(entry)[1] != 0 || Display(entry)[2] != 0) return false;
    }
    return true;
  }
  static bool WallsShown() {
    for (int k = 0; k < 3; ++k) {
      // Entry 131 + 2 * k shows the k-th triple of Colors, so entry 133 is compared with Colors[3]
      // to Colors[5].
      const uint8_t* rgb = Display(131 + 2 * k);
      if (rgb[0] != Colors[3 * k] || rgb[1] != Colors[3 * k + 1] || rgb[2] != Colors[3 * k + 2]) {
        return false;
      }
    }
    return true;
  }
  // The clock is 16 bits wide and wraps. The cast keeps the distance right across the wrap: a
  // deadline of 54 seen from 65500 is 90 ticks ahead.
  static uint16_t TicksAhead(uint16_t deadline, uint16_t from) {
    return static_cast<uint16_t>(deadline - from);
  }
};

struct EffectCase {
  const char* name;
  uint8_t code;
  uint8_t bombs, lives;  // before
  uint8_t bombs_after, lives_after;
  uint8_t effect;  // Effect after
  BonusOutcome outcome;
  // The pitches expected in the sound log; an empty list demands that the item makes no sound.
  std::vector<uint32_t> tones;
};

TEST_F(BonusTest, EachItemHasItsEffect) {
  const std::vector<uint32_t> bomb_tune = {200, 32, 144, 176};
  const std::vector<uint32_t> life_tune = {184, 196, 184, 196, 184, 196};
  // Both counters stop at 99: five bombs added to 97 would make 102, and 99 is kept.
  const std::vector<EffectCase> cases = {
      {"one bomb", CELL_BOMB, 0, 3, 1, 3, 0, BonusOutcome::kNone, bomb_tune},
      {"one bomb at 99", CELL_BOMB, 99, 3, 99, 3, 0, BonusOutcome::kNone, bomb_tune},
      {"five bombs", CELL_BOMBS, 0, 3, 5, 3, 0, BonusOutcome::kNone, bomb_tune},
      {"five bombs at 97", CELL_BOMBS, 97, 3, 99, 3, 0, BonusOutcome::kNone, bomb_tune},
      {"freeze", CELL_FREEZE, 0, 3, 0, 3, EFFECT_FREEZE, BonusOutcome::kNone, {}},
      {"life", CELL_LIFE, 0, 3, 0, 4, 0, BonusOutcome::kNone, life_tune},
      {"life at 99", CELL_LIFE, 0, 99, 0, 99, 0, BonusOutcome::kNone, life_tune},
      {"hidden walls", CELL_HIDEWALLS, 0, 3, 0, 3, EFFECT_HIDEWALLS, BonusOutcome::kNone, {}},
      {"level's end", CELL_EXIT, 0, 3, 0, 3, 0, BonusOutcome::kExit, {}},
      {"death", CELL_DEATH, 0, 3, 0, 3, 0, BonusOutcome::kDeath, {}},
      {"release", CELL_RELEASE, 0, 3, 0, 3, EFFECT_RELEASE, BonusOutcome::kNone, {}},
  };
  for (const EffectCase& c : cases) {
    // Without this the sound log, the hidden walls and the running effect of one case would leak
    // into the next.
    SetUp();  // a fresh machine and game state for each case
    Party.Bombs = c.bombs;
    Party.Lives = c.lives;
    // Marker values: only the level's end may clear DotsLeft, and only the release item may touch
    // ReleaseTimer, which it sets to the current tick.
    Party.DotsLeft = 7;
    Party.ReleaseTimer = 5;
    BonusLying(c.code);
    const uint16_t start = Clock();

    EXPECT_EQ(BonusStep(), c.outcome) << c.name;

    EXPECT_EQ(Party.Bombs, c.bombs_after) << c.name;
    EXPECT_EQ(Party.Lives, c.lives_after) << c.name;
    EXPECT_EQ(Party.Effect, c.effect) << c.name;
    EXPECT_EQ(Tones(), c.tones) << c.name;
    if (c.effect != 0) {
      // A timed effect lasts 12 game seconds of 18 ticks plus one tick, 217 ticks in all.
      EXPECT_EQ(TicksAhead(Party.EffectTimer, start), 12 * 18 + 1) << c.name;
    }
    EXPECT_EQ(Party.ReleaseTimer, c.code == CELL_RELEASE ? start : 5) << c.name;
    EXPECT_EQ(Party.DotsLeft, c.code == CELL_EXIT ? 0 : 7) << c.name;
    if (c.code == CELL_HIDEWALLS) {
      EXPECT_TRUE(WallsHidden()) << c.name;
    }
    if (c.outcome == BonusOutcome::kNone) {
      // Taken: the dot under it is back, on the grid and on the screen.
      EXPECT_EQ(Party.BonusState, 2) << c.name;
      EXPECT_EQ(Level[kItemCell], CELL_DOT) << c.name;
      EXPECT_EQ(testing::Region(kItemX, kItemY, 13, 11),
                testing::SpritePixels(kItemY, kItemX, SPR_DOT))
          << c.name;
    } else {
      // The level's end and the death leave the item lying where it was.
      EXPECT_EQ(Party.BonusState, 1) << c.name;
      EXPECT_EQ(Level[kItemCell], c.code) << c.name;
    }
  }
}

TEST_F(BonusTest, CountersOnTheStatusLineFollowTheItems) {
  Party.Bombs = 3;
  BonusLying(CELL_BOMBS);
  BonusStep();
  // The counters have two digits, padded with a zero: 3 + 5 bombs print as 08, and 9 + 1 lives
  // below as 10.
  EXPECT_EQ(testing::Region(290, 2, 16, 8), testing::PrintedText(290, 2, 16, 8, 14, "08"));
  Party.Lives = 9;
  BonusLying(CELL_LIFE);
  BonusStep();
  EXPECT_EQ(testing::Region(252, 2, 16, 8), testing::PrintedText(252, 2, 16, 8, 11, "10"));
}

TEST_F(BonusTest, ItemShowsSixteenGameSecondsBeforeItsDeadlineAndGoesAtIt) {
  // The deadline is the moment the item goes, not the moment it comes. At 289 ticks before it
  // nothing may appear; at 287 the item must lie on the grid.
  Party.BonusTimer = static_cast<uint16_t>(Clock() + 16 * 18 + 1);
  BonusStep();
  EXPECT_EQ(Party.BonusState, 0);

  Party.BonusTimer = static_cast<uint16_t>(Clock() + 16 * 18 - 1);
  BonusStep();
  ASSERT_EQ(Party.BonusState, 1);
  const int row = GetRow(Party.BonusY);
  const int col = GetCol(Party.BonusX);
  EXPECT_EQ(Party.BonusY, GetRowCoord(static_cast<uint8_t>(row)));
  EXPECT_EQ(Party.BonusX, GetColCoord(static_cast<uint8_t>(col)));
  // The hero stands in cell (9, 11), and the item keeps two rows and two columns away from him.
  EXPECT_GE(std::abs(row - 9), 2);
  EXPECT_GE(std::abs(col - 11), 2);
  const uint8_t code = Level[Cell(row, col)];
  EXPECT_GE(code, CELL_BOMB);
  EXPECT_LE(code, CELL_RELEASE);
  EXPECT_EQ(Party.BonusUnder, CELL_EMPTY);
  EXPECT_EQ(testing::Region(Party.BonusX, Party.BonusY, 13, 11),
            testing::SpritePixels(Party.BonusY, Party.BonusX, code));

  // One tick past the deadline. The cell gets back what was under the item, here nothing, so its
  // 13 * 11 = 143 pixels are all 0.
  Party.BonusTimer = static_cast<uint16_t>(Clock() - 1);
  BonusStep();
  EXPECT_EQ(Party.BonusState, 2);
  EXPECT_EQ(Level[Cell(row, col)], CELL_EMPTY);
  EXPECT_EQ(testing::Region(Party.BonusX, Party.BonusY, 13, 11), std::vector<uint8_t>(143, 0));
}

TEST_F(BonusTest, ItemKindsComeWithTheirChances) {
  std::map<uint8_t, int> counts;
  constexpr int kDraws = 4000;
  for (int k = 0; k < kDraws; ++k) {
    // Clearing the grid and the state makes each round independent; a deadline of now makes the
    // item appear on the very next step.
    std::fill(std::begin(Level), std::end(Level), CELL_EMPTY);
    Party.BonusState = 0;
    Party.BonusTimer = static_cast<uint16_t>(Clock());
    BonusStep();
    ASSERT_EQ(Party.BonusState, 1);
    ++counts[Level[Cell(GetRow(Party.BonusY), GetCol(Party.BonusX))]];
    if (k % 16 == 0) platform::Delay(1);
  }
  const std::map<uint8_t, int> percent = {{CELL_BOMB, 15}, {CELL_BOMBS, 5},      {CELL_FREEZE, 20},
                                          {CELL_LIFE, 5},  {CELL_HIDEWALLS, 25}, {CELL_EXIT, 15},
                                          {CELL_DEATH, 5}, {CELL_RELEASE, 10}};
  int total = 0;
  for (const auto& [code, p] : percent) {
    // With 4000 draws the standard deviation of the commonest kind, 25 percent, is about 0.7
    // points, so a tolerance of 2.5 leaves room for chance while still telling 5 percent from 10.
    EXPECT_NEAR(counts[code] * 100.0 / kDraws, p, 2.5) << int{code};
    total += counts[code];
  }
  // Any code outside the table would be missing from the sum.
  EXPECT_EQ(total, kDraws);
}

// The nine free cells are all within one row and one column of the hero in (9, 11), so none
// qualifies. The step must then leave the state at 0 and set a new deadline, or it would try again
// on every call.
TEST_F(BonusTest, WithoutAFreeCellTheItemsWaitAndTheirTimersAreArmedAgain) {
  // Walls everywhere but the cells around the hero: no place lies far enough from him.
  std::fill(std::begin(Level), std::end(Level), CELL_WALL_HORIZ);
  for (int r = 8; r <= 10; ++r) {
    for (int c = 10; c <= 12; ++c) Level[Cell(r, c)] = CELL_DOT;
  }
  const std::array<uint8_t, kCells> grid = [] {
    std::array<uint8_t, kCells> cells{};
    std::copy(std::begin(Level), std::end(Level), cells.begin());
    return cells;
  }();
  const uint16_t now = Clock();
  Party.BonusTimer = now;
  Party.FruitTimer = now;
  BonusStep();
  FruitStep();
  EXPECT_EQ(Party.BonusState, 0);
  EXPECT_EQ(Party.FruitState, 0);
  EXPECT_TRUE(std::equal(grid.begin(), grid.end(), Level));
  // The new deadlines are random, so only their limits are checked: 506 to 1212 ticks for the
  // bonus and 434 to 1321 for the fruit.
  const uint16_t bonus = TicksAhead(Party.BonusTimer, now);
  EXPECT_GE(bonus, 28 * 18 + 2);
  EXPECT_LE(bonus, 67 * 18 + 6);
  const uint16_t fruit = TicksAhead(Party.FruitTimer, now);
  EXPECT_GE(fruit, 24 * 18 + 2);
  EXPECT_LE(fruit, 73 * 18 + 7);
  // It comes once a cell is free again.
  Level[Cell(2, 2)] = CELL_EMPTY;
  // Makes the bonus due again at once. Cell (2, 2) is now the only one that qualifies, which lets
  // the test name the exact place.
  Party.BonusTimer = now;
  BonusStep();
  EXPECT_EQ(Party.BonusState, 1);
  EXPECT_EQ(Party.BonusY, GetRowCoord(2));
  EXPECT_EQ(Party.BonusX, GetColCoord(2));
}

TEST_F(BonusTest, FruitIsEatenForTwoHundredPointsOncePerLevel) {
  std::vector<std::vector<uint8_t>> pictures;
  // The picture of the points is replaced by the dot before FruitStep returns, so it has to be
  // taken from inside the wait, while the 232 Hz tone sounds.
  StartPlayer([&](platform::Machine&, const testing::WaitInfo& w) {
    if (w.tone_hz == 232) pictures.push_back(testing::Region(kItemX, kItemY, 13, 11));
  });
  Level[kItemCell] = 30;
  Party.FruitState = 1;
  Party.FruitUnder = CELL_DOT;
  Party.FruitY = kItemY;
  Party.FruitX = kItemX;
  Party.FruitTimer = static_cast<uint16_t>(Clock() + 3 * 18);
  Party.Score = 95;
  FruitStep();
  // 95 + 200 = 295, which the status line must show as well.
  EXPECT_EQ(Party.Score, 295u);
  EXPECT_EQ(Party.FruitState, 2);
  EXPECT_EQ(Level[kItemCell], CELL_DOT);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0], testing::SpritePixels(kItemY, kItemX, SPR_POINTS + 1));
  EXPECT_EQ(testing::Region(kItemX, kItemY, 13, 11),
            testing::SpritePixels(kItemY, kItemX, SPR_DOT));
  EXPECT_EQ(testing::Region(50, 2, 24, 8), testing::PrintedText(50, 2, 24, 8, 11, "295"));
  // Eaten: no more fruit on this level.
  Party.FruitTimer = static_cast<uint16_t>(Clock() + 3 * 18);
  FruitStep();
  EXPECT_EQ(Party.FruitState, 2);
}

// Fruit that runs out goes back to state 0 and gets a new deadline, whereas eaten fruit stays in
// state 2.
TEST_F(BonusTest, UneatenFruitGoesAndComesBackLater) {
  Party.FruitTimer = static_cast<uint16_t>(Clock() + 11 * 18);
  FruitStep();
  ASSERT_EQ(Party.FruitState, 1);
  const int row = GetRow(Party.FruitY);
  const int col = GetCol(Party.FruitX);
  const uint8_t code = Level[Cell(row, col)];
  EXPECT_GE(code, CELL_FRUIT_FIRST);
  EXPECT_LE(code, CELL_FRUIT_LAST);
  EXPECT_EQ(testing::Region(Party.FruitX, Party.FruitY, 13, 11),
            testing::SpritePixels(Party.FruitY, Party.FruitX, code));

  const uint16_t now = Clock();
  Party.FruitTimer = static_cast<uint16_t>(now - 1);
  FruitStep();
  EXPECT_EQ(Party.FruitState, 0);
  EXPECT_EQ(Level[Cell(row, col)], CELL_EMPTY);
  const uint16_t ahead = TicksAhead(Party.FruitTimer, now);
  // The limits are 470 and 1357 ticks, each two game seconds (36 ticks) later than when no free
  // cell was found.
  EXPECT_GE(ahead, 26 * 18 + 2);
  EXPECT_LE(ahead, 75 * 18 + 7);
}

// Both items are overdue, so each step wants to restore the cell beneath. Coordinates outside the
// maze must not turn into a write to Level, yet the states still move on.
TEST_F(BonusTest, ItemPlaceFromALoadedGameOffTheGridIsNotWritten) {
  std::copy(kBuiltInMaze.begin(), kBuiltInMaze.end(), Level);
  const std::array<uint8_t, kCells> grid = [] {
    std::array<uint8_t, kCells> cells{};
    std::copy(std::begin(Level), std::end(Level), cells.begin());
    return cells;
  }();
  Party.BonusState = 1;
  Party.BonusUnder = CELL_DOT;
  Party.BonusY = 30000;
  Party.BonusX = -30000;
  Party.BonusTimer = static_cast<uint16_t>(Clock() - 1);
  Party.FruitState = 1;
  Party.FruitY = -5;
  Party.FruitX = 500;
  Party.FruitTimer = static_cast<uint16_t>(Clock() - 1);
  BonusStep();
  FruitStep();
  EXPECT_EQ(Party.BonusState, 2);
  EXPECT_EQ(Party.FruitState, 0);
  EXPECT_TRUE(std::equal(grid.begin(), grid.end(), Level));
}

TEST_F(BonusTest, EndOfTheInvisibleWallsShowsThemAgain) {
  HideWalls();
  Party.Effect = EFFECT_HIDEWALLS;
  // Ten ticks remain, so the first call must change nothing; the second comes one tick after the
  // deadline.
  Party.EffectTimer = static_cast<uint16_t>(Clock() + 10);
  EffectEndStep();
  EXPECT_EQ(Party.Effect, EFFECT_HIDEWALLS);
  EXPECT_TRUE(WallsHidden());
  Party.EffectTimer = static_cast<uint16_t>(Clock() - 1);
  // Measured on the test machine's own clock in microseconds: four waits of 20 ms make 80000.
  const uint64_t before = platform::TheMachine().now_us();
  EffectEndStep();
  EXPECT_EQ(Party.Effect, EFFECT_NONE);
  EXPECT_TRUE(WallsShown());
  EXPECT_EQ(platform::TheMachine().now_us() - before, 4 * 20 * 1000u);  // four blinks
}

}  // namespace
}  // namespace vorbalix
