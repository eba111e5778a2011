// Tests of the hero's step: queued turns, tunnels, the mouth, eating dots and pills.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/frame.h"
#include "play_support.h"
#include "state/timers.h"

namespace vorbalix {
namespace {

using testing::Cell;

// Moves the hero one step at a time over a prepared grid and compares the global game state and
// the screen with worked-out values. A test sets Level, places Man with PlaceHero, may put turns
// in the key ring with QueueTurn, calls HeroStep and then reads Man, Party, Level or pixels. Cells
// are 13 pixels wide and 11 high, with cell (row 9, column 11) at x 153, y 111. Since this state
// is global, the table-driven tests rebuild what an earlier case changed before running the next.
class HeroTest : public testing::PlayTest {
 protected:
  // Every cell an empty passage: the hero may go anywhere.
  static void OpenField() { std::fill(std::begin(Level), std::end(Level), CELL_EMPTY); }

  // Starts from a fresh Object, so no field of an earlier hero survives. The turn ring and Party
  // stay as they were: a test that places the hero twice must know which turns are still queued.
  static void PlaceHero(int16_t x, int16_t y, uint8_t dir) {
    Man = Object{};
    Man.X = x;
    Man.Y = y;
    Man.Dir = dir;
    Man.Sprite = SPR_HERO_RIGHT;
  }

  // Copies the ring from the read index up to the write index without consuming anything; equal
  // indexes mean an empty ring. The walk wraps at kTurnSlots, so it ends only if TurnWrite is
  // below that limit.
  static std::vector<uint16_t> Pending() {
    std::vector<uint16_t> out;
    for (uint8_t i = TurnRead; i != TurnWrite; i = static_cast<uint8_t>((i + 1) % kTurnSlots)) {
      out.push_back(KeyTurns[i]);
    }
    return out;
  }
};

struct QueueCase {
  const char* name;
  uint8_t hero_dir;
  // Keys are given in the order pressed, and pending holds what must remain, oldest first. The
  // expected numbers show the codes: up 1, left 2, down 4.
  std::vector<uint8_t> keys;
  std::vector<uint16_t> pending;
};

TEST_F(HeroTest, TurnKeysQueueUpToFourAndAFifthEmptiesTheRing) {
  const std::vector<QueueCase> cases = {
      {"one turn", DIR_RIGHT, {DIR_UP}, {DIR_UP}},
      {"the way he goes queues nothing", DIR_RIGHT, {DIR_RIGHT}, {}},
      {"four turns", DIR_RIGHT, {DIR_UP, DIR_LEFT, DIR_DOWN, DIR_UP}, {1, 2, 4, 1}},
      {"a fifth loses all", DIR_RIGHT, {DIR_UP, DIR_LEFT, DIR_DOWN, DIR_UP, DIR_LEFT}, {}},
      {"a sixth starts again", DIR_NONE, {1, 2, 3, 4, 1, 2}, {2}},
      {"repeats are queued", DIR_LEFT, {DIR_UP, DIR_UP}, {DIR_UP, DIR_UP}},
  };
  for (const QueueCase& c : cases) {
    // Empties the ring as well; otherwise the turn left by the first case would show up in the
    // second, which expects none.
    ResetFrameState();
    Man.Dir = c.hero_dir;
    for (uint8_t key : c.keys) {
      QueueTurn(key);
      // QueueTurn may leave the write index past the last slot, so the wrap has to follow each
      // key. After a fifth key the wrapped write index meets the read index again, which reads as
      // empty: four turns are lost and a sixth key stands alone.
      WrapTurnWrite();
      // Guards Pending below, whose loop would not end with a write index outside the ring.
      ASSERT_LT(TurnWrite, kTurnSlots) << c.name;
    }
    EXPECT_EQ(Pending(), c.pending) << c.name;
  }
}

TEST_F(HeroTest, QueuedTurnWaitsForTheJunctionThenIsTaken) {
  // Row 9 of the built-in maze, five pixels before column 5, below which row 10 is open.
  PlaceHero(static_cast<int16_t>(GetColCoord(5) - 5), GetRowCoord(9), DIR_RIGHT);
  QueueTurn(DIR_DOWN);
  // From x 70 to x 75, where column 5 begins. The queued turn must survive these five steps
  // without changing the direction.
  for (int step = 0; step < 5; ++step) {
    HeroStep();
    ASSERT_EQ(Man.Dir, DIR_RIGHT) << "step " << step;
  }
  EXPECT_EQ(Man.X, GetColCoord(5));
  // The turn and the first pixel downwards belong to the same step: x stays 75 while y grows by
  // one, and the ring is empty afterwards.
  HeroStep();
  EXPECT_EQ(Man.Dir, DIR_DOWN);
  EXPECT_EQ(Man.X, GetColCoord(5));
  EXPECT_EQ(Man.Y, GetRowCoord(9) + 1);
  EXPECT_TRUE(Pending().empty());
}

TEST_F(HeroTest, TurnIntoAWallIsDroppedWhenStandingAndKeptWhenMoving) {
  // Row 9, column 2: the cell above (row 8) is a wall.
  PlaceHero(GetColCoord(2), GetRowCoord(9), DIR_NONE);
  QueueTurn(DIR_UP);
  HeroStep();
  // A standing hero has no later junction to save the turn for, so it is discarded at once. The
  // second half relies on this, since PlaceHero does not clear the ring.
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(Man.Dir, DIR_NONE);

  PlaceHero(GetColCoord(2), GetRowCoord(9), DIR_RIGHT);
  QueueTurn(DIR_UP);
  HeroStep();
  // While he moves, the blocked turn stays queued for a later opening, and he goes on to the
  // right.
  EXPECT_EQ(Pending(), std::vector<uint16_t>{DIR_UP});
  EXPECT_EQ(Man.Dir, DIR_RIGHT);
}

TEST_F(HeroTest, TurningBackIsTakenAtAnyPixel) {
  PlaceHero(static_cast<int16_t>(GetColCoord(5) + 3), GetRowCoord(9), DIR_RIGHT);
  QueueTurn(DIR_LEFT);
  // Reversing needs no alignment with the grid: from three pixels into the cell he turns and is at
  // two after this same step.
  HeroStep();
  EXPECT_EQ(Man.Dir, DIR_LEFT);
  EXPECT_EQ(Man.X, GetColCoord(5) + 2);
}

TEST_F(HeroTest, HeroStopsAtAWallAndDrawsNothingWhileStanding) {
  // Row 9 ends at column 21; column 22 is the outer wall.
  PlaceHero(static_cast<int16_t>(GetColCoord(21) - 1), GetRowCoord(9), DIR_RIGHT);
  HeroStep();
  EXPECT_EQ(Man.X, GetColCoord(21));
  // The previous step brought him level with column 21. Only this one meets the wall, clearing the
  // direction and leaving x alone.
  HeroStep();
  EXPECT_EQ(Man.Dir, DIR_NONE);
  EXPECT_EQ(Man.X, GetColCoord(21));
  const std::vector<uint8_t> before = testing::Region(0, 0, 320, 200);
  // Compares the whole 320 by 200 screen, so a redraw that changed a single pixel anywhere would
  // show.
  HeroStep();
  EXPECT_EQ(testing::Region(0, 0, 320, 200), before);
}

struct MouthCase {
  uint8_t dir;
  // Counted from the cell's left or top edge, also for left and up. Across, the mouth changes at
  // 2, 5, 8 and 11 of 13 pixels; downwards at 2, 4, 7 and 9 of 11.
  int offset;  // within the cell along the movement, before the step
  uint8_t sprite;
  uint8_t mirror;
};

TEST_F(HeroTest, MouthFrameFollowsTheOffsetWithinTheCell) {
  const std::vector<MouthCase> cases = {
      {DIR_RIGHT, 0, 16, FLIP_NONE},     {DIR_RIGHT, 1, 16, FLIP_NONE},
      {DIR_RIGHT, 2, 17, FLIP_NONE},     {DIR_RIGHT, 4, 17, FLIP_NONE},
      {DIR_RIGHT, 5, 18, FLIP_NONE},     {DIR_RIGHT, 7, 18, FLIP_NONE},
      {DIR_RIGHT, 8, 17, FLIP_NONE},     {DIR_RIGHT, 10, 17, FLIP_NONE},
      {DIR_RIGHT, 11, 16, FLIP_NONE},    {DIR_RIGHT, 12, 16, FLIP_NONE},
      {DIR_LEFT, 6, 18, FLIP_LEFTRIGHT}, {DIR_LEFT, 3, 17, FLIP_LEFTRIGHT},
      {DIR_LEFT, 0, 16, FLIP_LEFTRIGHT}, {DIR_DOWN, 0, 19, FLIP_NONE},
      {DIR_DOWN, 1, 19, FLIP_NONE},      {DIR_DOWN, 2, 20, FLIP_NONE},
      {DIR_DOWN, 3, 20, FLIP_NONE},      {DIR_DOWN, 4, 21, FLIP_NONE},
      {DIR_DOWN, 6, 21, FLIP_NONE},      {DIR_DOWN, 7, 20, FLIP_NONE},
      {DIR_DOWN, 8, 20, FLIP_NONE},      {DIR_DOWN, 9, 19, FLIP_NONE},
      {DIR_UP, 5, 21, FLIP_UPDOWN},      {DIR_UP, 10, 19, FLIP_UPDOWN},
  };
  for (const MouthCase& c : cases) {
    OpenField();
    const bool across = c.dir == DIR_LEFT || c.dir == DIR_RIGHT;
    // Only the axis of movement gets the offset; the other stays on the grid line.
    const auto x = static_cast<int16_t>(GetColCoord(8) + (across ? c.offset : 0));
    const auto y = static_cast<int16_t>(GetRowCoord(8) + (across ? 0 : c.offset));
    PlaceHero(x, y, c.dir);
    HeroStep();
    // The frame is chosen from the offset before the step but drawn at the position after it.
    // Going right from offset 4 gives frame 17, although he then stands at offset 5, where the
    // next step would choose 18.
    EXPECT_EQ(Man.Sprite, c.sprite) << "dir " << int{c.dir} << " offset " << c.offset;
    EXPECT_EQ(Man.Aux, c.mirror) << "dir " << int{c.dir} << " offset " << c.offset;
    int16_t dx = 0;
    int16_t dy = 0;
    Deltas(c.dir, &dx, &dy);
    EXPECT_EQ(Man.X, x + dx);
    EXPECT_EQ(Man.Y, y + dy);
    // Region takes x before y, while SpritePixels takes y before x.
    EXPECT_EQ(testing::Region(Man.X, Man.Y, 13, 11),
              testing::SpritePixels(Man.Y, Man.X, c.sprite, c.mirror));
  }
}

struct EatCase {
  uint8_t dir;
  int dot_row;
  int dot_col;
  // The distance differs by a pixel with the direction: 7 steps right but 8 left, 6 down but 7 up.
  int steps;  // the step in which the dot is eaten, counted from the start cell (9, 11)
};

TEST_F(HeroTest, DotIsEatenWhenTheHeroIsHalfWayIntoItsCell) {
  const std::vector<EatCase> cases = {
      {DIR_RIGHT, 9, 12, 7},
      {DIR_LEFT, 9, 10, 8},
      {DIR_DOWN, 10, 11, 6},
      {DIR_UP, 8, 11, 7},
  };
  for (const EatCase& c : cases) {
    OpenField();
    Level[Cell(c.dot_row, c.dot_col)] = CELL_DOT;
    Party.Score = 40;
    Party.DotsLeft = 9;
    PlaceHero(GetColCoord(11), GetRowCoord(9), c.dir);
    // Stops one step short, so the checks below catch a dot eaten too early, and the single step
    // after them one eaten too late. For the right-hand case that is six steps, then the seventh.
    for (int step = 1; step < c.steps; ++step) HeroStep();
    ASSERT_EQ(Level[Cell(c.dot_row, c.dot_col)], CELL_DOT) << "dir " << int{c.dir};
    ASSERT_EQ(Party.Score, 40u);
    HeroStep();
    EXPECT_EQ(Level[Cell(c.dot_row, c.dot_col)], CELL_EMPTY) << "dir " << int{c.dir};
    // A dot is worth 5 points and lowers DotsLeft by one; the new score is also printed in the
    // status line.
    EXPECT_EQ(Party.Score, 45u);
    EXPECT_EQ(Party.DotsLeft, 8);
    EXPECT_EQ(testing::Region(50, 2, 16, 8), testing::PrintedText(50, 2, 16, 8, 11, "45"));
  }
}

TEST_F(HeroTest, PillFrightensTheMonstersOutOnlyWhileTheyHunt) {
  struct PillCase {
    const char* name;
    uint8_t active;
    uint8_t hunting;
    bool frightens;
  };
  const std::vector<PillCase> cases = {
      {"two monsters out, hunting", 2, 1, true},
      {"no monster out", 0, 1, false},
      {"already frightened", 2, 0, false},
  };
  for (const PillCase& c : cases) {
    OpenField();
    Level[Cell(9, 12)] = CELL_PILL;
    Party.Score = 100;
    Party.Hunting = c.hunting;
    Party.ActiveMonsters = c.active;
    Party.EatenCount = 3;
    // An arbitrary mark: the cases without a fright must leave it, and the eaten count of 3,
    // untouched.
    Party.FrightTimer = 4321;
    for (int i = 0; i < kMonsters; ++i) {
      Chap[i] = Object{};
      Chap[i].Sprite = static_cast<uint8_t>(SPR_MONSTER + i);
      // The first c.active monsters are out; DIR_NONE marks the others as waiting, and a fright
      // must not change their sprites.
      Chap[i].Dir = i < c.active ? DIR_LEFT : DIR_NONE;
    }
    // Six pixels into the way to column 12, so the next step is the seventh, the one that eats to
    // the right.
    PlaceHero(static_cast<int16_t>(GetColCoord(11) + 6), GetRowCoord(9), DIR_RIGHT);
    const uint16_t now = Clock();
    HeroStep();
    EXPECT_EQ(Level[Cell(9, 12)], CELL_EMPTY) << c.name;
    if (c.frightens) {
      EXPECT_EQ(Party.Hunting, 0) << c.name;
      EXPECT_EQ(Party.EatenCount, 0) << c.name;
      EXPECT_EQ(Party.Score, 100u) << c.name;
      // The cast keeps the difference right when the 16-bit tick counter wraps. The fright lasts
      // 10 to 14 seconds at 18 ticks each, here 181 to 253 ticks.
      const auto ticks = static_cast<uint16_t>(Party.FrightTimer - now);
      EXPECT_GE(ticks, 10 * 18 + 1) << c.name;
      EXPECT_LE(ticks, 14 * 18 + 1) << c.name;
    } else {
      EXPECT_EQ(Party.Hunting, c.hunting) << c.name;
      EXPECT_EQ(Party.EatenCount, 3) << c.name;
      // A pill that frightens nobody brings 10 points instead; one that does brings none by
      // itself.
      EXPECT_EQ(Party.Score, 110u) << c.name;
      EXPECT_EQ(Party.FrightTimer, 4321) << c.name;
    }
    for (int i = 0; i < kMonsters; ++i) {
      const bool scared = c.frightens && i < c.active;
      EXPECT_EQ(Chap[i].Sprite, scared ? SPR_SCARED : SPR_MONSTER + i) << c.name << " " << i;
    }
  }
}

class TunnelTest : public HeroTest {
 protected:
  // Row 7 has its mouth in column 0, row 8 in column 22; all else is open.
  void SetUp() override {
    HeroTest::SetUp();
    OpenField();
    Level[Cell(7, 0)] = CELL_TUNNEL;
    Level[Cell(8, 22)] = CELL_TUNNEL;
    for (int r = 0; r < kRows; ++r) {
      // The outer columns are closed except for the two mouths, so the hero can leave the grid
      // only there.
      if (r != 7) Level[Cell(r, 0)] = CELL_WALL_VERT;
      if (r != 8) Level[Cell(r, 22)] = CELL_WALL_VERT;
    }
  }
};

TEST_F(TunnelTest, MatchingPairCarriesTheHeroToTheOtherEdge) {
  // Ports holds pairs, left value first, each being the row times 11: 77 is row 7 and 88 is row 8.
  // The screen y is the value plus 12.
  Ports[0] = 77;  // left mouth in row 7
  Ports[1] = 88;  // comes out at the right in row 8
  PlaceHero(GetColCoord(0), GetRowCoord(7), DIR_LEFT);
  std::vector<int> xs;
  // Ten steps lead from x 10 to the edge at 0, the eleventh crosses to 306, ten more reach column
  // 22 at 296, and two go on inside the maze.
  for (int step = 0; step < 23; ++step) {
    HeroStep();
    xs.push_back(Man.X);
    if (step < 10) {
      EXPECT_EQ(Man.Y, GetRowCoord(7));
      EXPECT_EQ(Party.InTunnel, 1);
    }
  }
  EXPECT_EQ(xs[9], 0);     // at the left edge after ten steps
  EXPECT_EQ(xs[10], 306);  // across, one step on
  EXPECT_EQ(Man.Y, GetRowCoord(8));
  EXPECT_EQ(xs[20], 296);
  EXPECT_EQ(xs[21], 295);  // the step from the outer column ends the tunnel
  EXPECT_EQ(Party.InTunnel, 0);
  EXPECT_EQ(xs[22], 294);
  // The column the hero left at the right edge is clear, and the left mouth is blank.
  for (int r = 0; r < 11; ++r) EXPECT_EQ(VideoBase[(GetRowCoord(8) + r) * 320 + 319], 0);
  EXPECT_EQ(testing::Region(0, GetRowCoord(7), 13, 11), std::vector<uint8_t>(143, 0));
}

TEST_F(TunnelTest, MouthWithoutAPairBouncesTheHeroAtTheEdge) {
  Ports[1] = 77;  // a right-hand value only: nothing matches the left mouth of row 7
  PlaceHero(GetColCoord(0), GetRowCoord(7), DIR_LEFT);
  for (int step = 0; step < 10; ++step) HeroStep();
  ASSERT_EQ(Man.X, 0);
  std::vector<int> xs;
  for (int step = 0; step < 6; ++step) {
    HeroStep();
    xs.push_back(Man.X);
  }
  // At the edge he swings between 0 and 1 and stays in the tunnel, in the same row, until a turn
  // is queued.
  EXPECT_EQ(xs, (std::vector<int>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(Man.Y, GetRowCoord(7));
  EXPECT_EQ(Party.InTunnel, 1);
  // Turning back brings him out again.
  QueueTurn(DIR_RIGHT);
  // Ten steps bring him from 0 back to column 0 at x 10; the remaining two take him out and end
  // the tunnel state.
  for (int step = 0; step < 12; ++step) HeroStep();
  EXPECT_EQ(Man.Dir, DIR_RIGHT);
  EXPECT_EQ(Party.InTunnel, 0);
  EXPECT_GT(Man.X, GetColCoord(0));
}

TEST_F(TunnelTest, FirstMatchingPairWins) {
  Ports[0] = 77;
  Ports[1] = 22;
  Ports[2] = 77;
  Ports[3] = 88;
  PlaceHero(0, GetRowCoord(7), DIR_LEFT);
  // Placed at the edge already, he needs the flag set by hand to count as being inside the tunnel.
  Party.InTunnel = 1;
  HeroStep();
  // Both pairs have 77 on the left. The first leads to row 2 at y 34; the second would have given
  // y 100.
  EXPECT_EQ(Man.Y, 22 + 12);
  EXPECT_EQ(Man.X, 306);
}

TEST_F(HeroTest, PositionsOffTheGridNeitherCrashNorWriteOutsideTheGrid) {
  // A loaded game may put the hero anywhere, with any direction.
  const std::array<int16_t, 4> odd = {-500, 0, 319, 30000};
  const std::array<uint8_t, kCells> before = [] {
    std::array<uint8_t, kCells> cells{};
    std::copy(std::begin(Level), std::end(Level), cells.begin());
    return cells;
  }();
  for (int16_t x : odd) {
    for (int16_t y : odd) {
      // The value 9 is no direction at all, so the step must also cope with an unknown code.
      for (uint8_t dir : {DIR_NONE, DIR_UP, DIR_LEFT, DIR_RIGHT, DIR_DOWN, uint8_t{9}}) {
        PlaceHero(x, y, dir);
        Party.InTunnel = static_cast<uint8_t>(x & 1);
        QueueTurn(DIR_UP);
        HeroStep();
        HeroStep();
        // Drops a turn that was not taken, so the ring does not fill up over the 96 combinations.
        // Level is not restored: changes add up and are compared once at the end.
        ResetFrameState();
      }
    }
  }
  // Whatever changed in the grid was a dot eaten.
  for (int n = 0; n < kCells; ++n) {
    if (Level[n] != before[n]) {
      EXPECT_EQ(before[n], CELL_DOT) << "cell " << n;
      EXPECT_EQ(Level[n], CELL_EMPTY) << "cell " << n;
    }
  }
}

}  // namespace
}  // namespace vorbalix
