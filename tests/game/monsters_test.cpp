// Tests of the monsters in play: contact, eating, the death, the freeze count-down, the release,
// the fright's end and the bomb.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/frame.h"
#include "play_support.h"
#include "state/timers.h"

namespace vorbalix {
namespace {

using testing::Cell;

// Runs single steps of the monsters' frame and checks the shared records Man, Chap and Party, the
// tones and the pixels afterwards. SetUp opens the grid, places the hero and puts the four
// monsters in the den; a test then sends some out, sets the timers relative to Clock and calls
// MonsterStep, ReleaseStep, FrightEndStep, EffectEndStep or LetOffBomb. A monster's Dir tells its
// state: DIR_NONE means waiting in the den, anything else out in the maze. Party.ActiveMonsters
// has to agree with that, so tests set both together. Deadlines are 16-bit tick values, 18 ticks
// to a second.
constexpr int16_t kHeroY = 111;  // the start cell (9, 11)
constexpr int16_t kHeroX = 153;

class MonstersTest : public testing::PlayTest {
 protected:
  // The base set-up comes first because the lines after it overwrite the grid and the hero. An
  // Object lists Y before X.
  void SetUp() override {
    PlayTest::SetUp();
    std::fill(std::begin(Level), std::end(Level), CELL_EMPTY);
    Man = Object{kHeroY, kHeroX, DIR_RIGHT, SPR_HERO_RIGHT, FLIP_NONE, 0};
    for (int i = 0; i < kMonsters; ++i) InDen(i, 87);
    // An even frame, in which frightened monsters stand still; contact tests can therefore rely on
    // the positions they set.
    FrameCount = 2;
  }

  // Three places 13 pixels apart, at x 140, 153 and 166; monster 3 shares the first with monster
  // 0. With the fifth value at 1 the bobbing starts downwards.
  static void InDen(int i, int16_t y) {
    Chap[i] = Object{y,        static_cast<int16_t>(140 + 13 * (i % 3)),
                     DIR_NONE, static_cast<uint8_t>(SPR_MONSTER + i),
                     1,        0};
  }
  // Changes only the record. The caller has to set Party.ActiveMonsters, and Party.Hunting to suit
  // the sprite.
  static void Out(int i, int16_t y, int16_t x, uint8_t dir, uint8_t sprite) {
    Chap[i] = Object{y, x, dir, sprite, 1, 0};
  }
  // Leaves out the entries of 0 Hz. The log keeps growing during a test, so a later call also
  // returns the earlier tones.
  static std::vector<uint32_t> Tones() {
    std::vector<uint32_t> out;
    for (const platform::SoundEvent& e : platform::TheMachine().sound_log()) {
      if (e.hz != 0) out.push_back(e.hz);
    }
    return out;
  }
  // Wraps like the tick counter. A deadline already passed comes out very large, one tick late as
  // 65535, and so fails the upper bound of a range check.
  static uint16_t TicksAhead(uint16_t deadline) {
    return static_cast<uint16_t>(deadline - Clock());
  }
};

TEST_F(MonstersTest, EatenMonstersGivePointsDoublingFromOneHundred) {
  for (int eaten = 1; eaten <= 4; ++eaten) {
    std::vector<std::vector<uint8_t>> pictures;
    StartPlayer([&](platform::Machine&, const testing::WaitInfo& w) {
      // The first note of the eating tune: the points picture is on the screen.
      if (w.tone_hz == 60) pictures.push_back(testing::Region(kHeroX, kHeroY, 13, 11));
    });
    for (int i = 0; i < kMonsters; ++i) InDen(i, 87);
    // Placed exactly on the hero, so contact does not depend on movement.
    for (int i = 0; i < eaten; ++i) Out(i, kHeroY, kHeroX, DIR_LEFT, SPR_SCARED);
    // One more monster out of reach keeps the fright going while it is not eaten.
    if (eaten < 4) Out(3, GetRowCoord(1), GetColCoord(1), DIR_RIGHT, SPR_SCARED);
    Party.ActiveMonsters = static_cast<uint8_t>(eaten < 4 ? eaten + 1 : 4);
    Party.Hunting = 0;
    Party.EatenCount = 0;
    Party.Score = 0;
    // An arbitrary mark: it may change only when the last monster out is eaten.
    Party.ReleaseTimer = 7;

    EXPECT_EQ(MonsterStep(), MonsterOutcome::kNone);

    // Sums of 100, 200, 400 and 800: three monsters eaten in one step give 700.
    const uint32_t points[] = {0, 100, 300, 700, 1500};
    EXPECT_EQ(Party.Score, points[eaten]) << eaten;
    EXPECT_EQ(Party.EatenCount, eaten);
    ASSERT_EQ(pictures.size(), static_cast<size_t>(eaten));
    for (int n = 0; n < eaten; ++n) {
      EXPECT_EQ(pictures[n], testing::SpritePixels(kHeroY, kHeroX, SPR_POINTS + n)) << n;
    }
    for (int i = 0; i < eaten; ++i) {
      EXPECT_EQ(Chap[i].Dir, DIR_NONE);
      EXPECT_EQ(Chap[i].Sprite, SPR_MONSTER + i);
    }
    if (eaten < 4) {
      EXPECT_EQ(Party.ActiveMonsters, 1);
      EXPECT_EQ(Party.Hunting, 0);
      EXPECT_EQ(Party.ReleaseTimer, 7);
    } else {
      // With nobody left outside the fright ends early, and the next release is set 4 to 7 seconds
      // ahead, 72 to 126 ticks.
      EXPECT_EQ(Party.ActiveMonsters, 0);
      EXPECT_EQ(Party.Hunting, 1);
      const uint16_t ahead = TicksAhead(Party.ReleaseTimer);
      EXPECT_GE(ahead, 4 * 18);
      EXPECT_LE(ahead, 7 * 18);
    }
  }
}

TEST_F(MonstersTest, EatenCountFromALoadedGameStaysDefined) {
  struct Case {
    uint8_t eaten_count;
    uint32_t points;
  };
  // 1600 for a fifth monster; a count of 40 shifts by 31 at most, which leaves no points.
  for (const Case c : {Case{4, 1600}, Case{40, static_cast<uint32_t>(100u << 31)}}) {
    Out(0, kHeroY, kHeroX, DIR_LEFT, SPR_SCARED);
    Party.ActiveMonsters = 1;
    Party.Hunting = 0;
    Party.EatenCount = c.eaten_count;
    Party.Score = 1000;
    EXPECT_EQ(MonsterStep(), MonsterOutcome::kNone);
    EXPECT_EQ(Party.Score, 1000 + c.points) << int{c.eaten_count};
    EXPECT_EQ(Party.EatenCount, c.eaten_count + 1);
  }
}

TEST_F(MonstersTest, HuntingMonsterCatchesTheHeroAndTheFrameStopsThere) {
  // One cell width to the right: the monster's picture begins at x 166, just where the hero's
  // ends.
  Out(0, kHeroY, static_cast<int16_t>(kHeroX + 13), DIR_LEFT, SPR_MONSTER);
  Out(2, GetRowCoord(3), GetColCoord(3), DIR_RIGHT, SPR_MONSTER + 2);
  Party.ActiveMonsters = 2;
  Party.Hunting = 1;
  EXPECT_EQ(MonsterStep(), MonsterOutcome::kCaught);
  // The last blast picture is still on the screen when the step returns.
  EXPECT_EQ(testing::Region(kHeroX, kHeroY, 13, 11),
            testing::SpritePixels(kHeroY, kHeroX, SPR_BLAST + 2));
  EXPECT_EQ(Chap[2].X, GetColCoord(3));  // monster 2 was not handled
  EXPECT_EQ(Chap[2].Y, GetRowCoord(3));
}

TEST_F(MonstersTest, WaitingMonsterNeverTouchesTheHero) {
  // The hero stands exactly on monster 1 in the den. Since its Dir is DIR_NONE, even full overlap
  // while hunting is no contact.
  Man.Y = 89;
  Man.X = 153;
  Chap[1].Y = 89;
  Chap[1].X = 153;
  Party.Hunting = 1;
  EXPECT_EQ(MonsterStep(), MonsterOutcome::kNone);
}

TEST_F(MonstersTest, DeathSequenceTakesALifeOrEndsTheGame) {
  Party.Lives = 1;
  // Returns 0 while a life was left to take and 1 when there was none; in that case Lives stays at
  // 0.
  EXPECT_EQ(DeathSequence(), 0);
  EXPECT_EQ(Party.Lives, 0);
  EXPECT_EQ(Tones(), (std::vector<uint32_t>{100, 90, 80, 70, 60, 50, 40}));
  EXPECT_EQ(DeathSequence(), 1);
  EXPECT_EQ(Party.Lives, 0);
}

TEST_F(MonstersTest, FrightenedMonstersMoveInOddFramesOnly) {
  for (uint8_t frame : {uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{4}}) {
    // Four pixels into the cell, between junctions, so the direction holds and only the frame
    // number decides: x goes from 53 to 54 in frames 1 and 3 and stays 53 in 2 and 4.
    Out(0, GetRowCoord(3), static_cast<int16_t>(GetColCoord(3) + 4), DIR_RIGHT, SPR_SCARED);
    Party.ActiveMonsters = 1;
    Party.Hunting = 0;
    FrameCount = frame;
    MonsterStep();
    EXPECT_EQ(Chap[0].X, GetColCoord(3) + 4 + (frame % 2)) << int{frame};
  }
}

TEST_F(MonstersTest, WaitingMonstersBobBetweenRows86And92) {
  std::vector<int16_t> ys;
  for (int frame = 0; frame < 12; ++frame) {
    MonsterStep();
    ys.push_back(Chap[0].Y);
  }
  // From 87 down to 92, up to 86 and back to 87: one full round takes twelve frames.
  EXPECT_EQ(ys, (std::vector<int16_t>{88, 89, 90, 91, 92, 91, 90, 89, 88, 87, 86, 87}));
  EXPECT_EQ(Chap[0].Dir, DIR_NONE);
}

struct FreezeCase {
  int ticks_left;
  const char* text;
};

TEST_F(MonstersTest, FreezeCountDownShowsTwoDigitsAndNeverMore) {
  // Whole seconds, rounded down: 216 ticks are 12 seconds and 215 only 11. A passed deadline shows
  // 00, and 5000 ticks, 277 seconds, are held at 99 so that the text keeps two digits.
  const std::vector<FreezeCase> cases = {
      {217, "12"}, {216, "12"}, {215, "11"}, {180, "10"}, {162, "09"},  {18, "01"},
      {17, "00"},  {1, "00"},   {0, "00"},   {-40, "00"}, {5000, "99"},
  };
  Out(0, GetRowCoord(3), static_cast<int16_t>(GetColCoord(3) + 4), DIR_RIGHT, SPR_MONSTER);
  Party.ActiveMonsters = 1;
  Party.Effect = EFFECT_FREEZE;
  for (const FreezeCase& c : cases) {
    Party.EffectTimer = static_cast<uint16_t>(Clock() + c.ticks_left);
    EXPECT_EQ(MonsterStep(), MonsterOutcome::kNone);
    EXPECT_STREQ(FreezeText, c.text) << c.ticks_left;
    EXPECT_EQ(testing::Region(153, 89, 16, 8), testing::PrintedText(153, 89, 16, 8, 11, c.text))
        << c.ticks_left;
    // Keeps the repeated clock reads from moving the time on; a single extra tick would turn the
    // 216 case into 11.
    platform::Delay(1);  // not a spinning loop
  }
  // Frozen: nobody moved, in the maze or in the den.
  EXPECT_EQ(Chap[0].X, GetColCoord(3) + 4);
  EXPECT_EQ(Chap[1].Y, 87);
}

TEST_F(MonstersTest, FreezeEndWipesTheCountDown) {
  Party.Effect = EFFECT_FREEZE;
  Party.EffectTimer = static_cast<uint16_t>(Clock() + 100);
  MonsterStep();
  // With the deadline still ahead this call must leave both the effect and the digits alone.
  EffectEndStep();
  EXPECT_EQ(Party.Effect, EFFECT_FREEZE);
  EXPECT_NE(testing::Region(153, 89, 16, 8), std::vector<uint8_t>(128, 0));
  Party.EffectTimer = static_cast<uint16_t>(Clock() - 1);
  EffectEndStep();
  EXPECT_EQ(Party.Effect, EFFECT_NONE);
  EXPECT_EQ(testing::Region(153, 89, 16, 8), std::vector<uint8_t>(128, 0));
}

TEST_F(MonstersTest, ReleaseOnlyFromTheMiddleOfTheBobbing) {
  for (int16_t y = 86; y <= 92; ++y) {
    // Puts the four monsters back each round, undoing the release at 89. They share one height, so
    // any of them could go, yet only one may.
    for (int i = 0; i < kMonsters; ++i) InDen(i, y);
    Party.ActiveMonsters = 0;
    Party.Hunting = 1;
    Party.Effect = EFFECT_NONE;
    Party.ReleaseTimer = static_cast<uint16_t>(Clock() - 1);
    const uint16_t armed = Party.ReleaseTimer;
    ReleaseStep();
    int out = 0;
    for (const Object& m : Chap) {
      if (m.Dir == DIR_NONE) continue;
      ++out;
      EXPECT_EQ(m.Dir, DIR_UP);
      // The released monster does not climb out step by step: it is set at once above the den, at
      // row 6, column 11.
      EXPECT_EQ(m.Y, 78);
      EXPECT_EQ(m.X, 153);
    }
    if (y == 89) {
      EXPECT_EQ(out, 1);
      EXPECT_EQ(Party.ActiveMonsters, 1);
      const uint16_t ahead = TicksAhead(Party.ReleaseTimer);
      EXPECT_GE(ahead, 6 * 18);
      EXPECT_LE(ahead, 9 * 18);
    } else {
      EXPECT_EQ(out, 0) << y;
      // At another height the expired timer is left as it is, so the release is tried again in the
      // following frames until a monster passes 89.
      EXPECT_EQ(Party.ReleaseTimer, armed) << y;
    }
    platform::Delay(1);
  }
}

TEST_F(MonstersTest, ReleaseWaitsDuringAFrightAndAFreezeAndHurriesDuringTheReleaseEffect) {
  for (int i = 0; i < kMonsters; ++i) InDen(i, 89);
  Party.ReleaseTimer = static_cast<uint16_t>(Clock() - 1);
  Party.Hunting = 0;
  ReleaseStep();
  EXPECT_EQ(Party.ActiveMonsters, 0);
  // During a fright the release is put off by 2 to 4 seconds, rather than tried again in the next
  // frame.
  const uint16_t ahead = TicksAhead(Party.ReleaseTimer);
  EXPECT_GE(ahead, 2 * 18);
  EXPECT_LE(ahead, 4 * 18);

  Party.Hunting = 1;
  Party.Effect = EFFECT_FREEZE;
  Party.ReleaseTimer = static_cast<uint16_t>(Clock() - 1);
  ReleaseStep();
  EXPECT_EQ(Party.ActiveMonsters, 0);

  Party.Effect = EFFECT_RELEASE;
  ReleaseStep();
  EXPECT_EQ(Party.ActiveMonsters, 1);
  // The timer is set to the present tick instead of the usual 6 to 9 seconds ahead, so the next
  // monster need not wait.
  EXPECT_EQ(Party.ReleaseTimer, Clock());
}

TEST_F(MonstersTest, FrightBlinksAtItsEndThenTheMonstersHuntAgain) {
  Out(0, GetRowCoord(1), GetColCoord(1), DIR_RIGHT, SPR_SCARED);
  Out(2, GetRowCoord(3), GetColCoord(3), DIR_RIGHT, SPR_SCARED);
  Chap[3].Sprite = SPR_SCARED;  // waiting: neither blinks nor is drawn
  Party.ActiveMonsters = 2;
  Party.Hunting = 0;
  Party.FrightTimer = static_cast<uint16_t>(Clock() + 60);
  FrightEndStep();
  EXPECT_EQ(Chap[0].Sprite, SPR_SCARED);  // more than 50 ticks left
  // Within the last 50 ticks each call swaps the sprite between scared and normal and redraws the
  // monster, which makes the blinking.
  Party.FrightTimer = static_cast<uint16_t>(Clock() + 40);
  FrightEndStep();
  EXPECT_EQ(Chap[0].Sprite, SPR_MONSTER);
  EXPECT_EQ(Chap[2].Sprite, SPR_MONSTER + 2);
  EXPECT_EQ(Chap[3].Sprite, SPR_SCARED);
  EXPECT_EQ(testing::Region(GetColCoord(1), GetRowCoord(1), 13, 11),
            testing::SpritePixels(GetRowCoord(1), GetColCoord(1), SPR_MONSTER));
  FrightEndStep();
  EXPECT_EQ(Chap[0].Sprite, SPR_SCARED);
  EXPECT_EQ(Party.Hunting, 0);

  Party.FrightTimer = static_cast<uint16_t>(Clock() - 1);
  FrightEndStep();
  EXPECT_EQ(Party.Hunting, 1);
  // When the fright runs out, the waiting monster 3 gets its own sprite back too, though it took
  // no part in the blinking.
  for (int i = 0; i < kMonsters; ++i) EXPECT_EQ(Chap[i].Sprite, SPR_MONSTER + i);
}

TEST_F(MonstersTest, BombSendsEveryMonsterOutHome) {
  Out(0, GetRowCoord(1), GetColCoord(4), DIR_RIGHT, SPR_SCARED);
  Out(3, GetRowCoord(3), GetColCoord(7), DIR_LEFT, SPR_SCARED);
  Party.ActiveMonsters = 2;
  Party.Hunting = 0;
  Party.Bombs = 2;
  Party.Score = 50;
  Party.EatenCount = 1;
  // Monsters sent home by a bomb bring no points and do not raise EatenCount, so the doubling is
  // unaffected. With nobody outside the fright is over, and the next release comes in 3 to 8
  // seconds.
  LetOffBomb();
  for (int i = 0; i < kMonsters; ++i) {
    EXPECT_EQ(Chap[i].Dir, DIR_NONE);
    EXPECT_EQ(Chap[i].Sprite, SPR_MONSTER + i);
  }
  EXPECT_EQ(Party.ActiveMonsters, 0);
  EXPECT_EQ(Party.Hunting, 1);
  EXPECT_EQ(Party.Bombs, 1);
  EXPECT_EQ(Party.Score, 50u);
  EXPECT_EQ(Party.EatenCount, 1);
  const uint16_t ahead = TicksAhead(Party.ReleaseTimer);
  EXPECT_GE(ahead, 3 * 18);
  EXPECT_LE(ahead, 8 * 18);
  // Four blast phases per monster, the first silent.
  EXPECT_EQ(Tones(), (std::vector<uint32_t>{20, 40, 60, 20, 40, 60}));
  EXPECT_EQ(testing::Region(290, 2, 16, 8), testing::PrintedText(290, 2, 16, 8, 14, "01"));

  LetOffBomb();  // with no monster out a bomb is still used
  EXPECT_EQ(Party.Bombs, 0);
  // The log still holds the six tones of the first bomb, so an unchanged size means that the
  // second was silent.
  EXPECT_EQ(Tones().size(), 6u);
  EXPECT_EQ(testing::Region(290, 2, 16, 8), testing::PrintedText(290, 2, 16, 8, 14, "00"));
}

TEST_F(MonstersTest, OddRecordsFromALoadedGameStayInBounds) {
  // Whatever a saved game holds, the steps index only the four monsters and the grid.
  std::copy(kBuiltInMaze.begin(), kBuiltInMaze.end(), Level);
  // A fixed seed repeats the same 300 rounds in every run, so a failure can be reproduced.
  SeedRandom(99);
  for (int round = 0; round < 300; ++round) {
    for (Object& m : Chap) {
      m.Y = static_cast<int16_t>(RandomValue() - 16384);
      // Every third round keeps x on or near the screen, where the grid lookups matter; the others
      // spread it far outside.
      m.X = static_cast<int16_t>(round % 3 == 0 ? RandomValue() % 330 : RandomValue() - 16384);
      // Also yields 5 and 6, which are no directions.
      m.Dir = static_cast<uint8_t>(RandomValue() % 7);
      m.Sprite = static_cast<uint8_t>(RandomValue() % 256);
      m.Aux = static_cast<int8_t>(RandomValue() % 256);
    }
    Man.Y = static_cast<int16_t>(RandomValue() % 220 - 10);
    Man.X = static_cast<int16_t>(RandomValue() % 340 - 10);
    Party.Hunting = static_cast<uint8_t>(RandomValue() % 3);
    Party.ActiveMonsters = static_cast<uint8_t>(RandomValue() % 256);
    Party.EatenCount = static_cast<uint8_t>(RandomValue() % 256);
    // Every second round is a freeze, so the count-down text is written with random deadlines,
    // both passed and far ahead.
    Party.Effect = static_cast<uint8_t>(round % 2 == 0 ? EFFECT_FREEZE : RandomValue() % 64);
    Party.EffectTimer = static_cast<uint16_t>(RandomValue());
    Party.FrightTimer = static_cast<uint16_t>(RandomValue());
    // Already expired, so ReleaseStep gets beyond its timer check in each round.
    Party.ReleaseTimer = static_cast<uint16_t>(Clock() - 1);
    // Filled up again each round, because LetOffBomb uses one up every tenth round.
    Party.Bombs = 5;
    Party.SoundOn = 0;
    FrameCount = static_cast<uint8_t>(round);
    MonsterStep();
    ReleaseStep();
    FrightEndStep();
    if (round % 10 == 0) LetOffBomb();
    // The string is read up to its terminator, so a third digit or a missing end would make it
    // longer than two.
    ASSERT_EQ(std::string(FreezeText).size() <= 2, true);
    platform::Delay(1);
  }
}

}  // namespace
}  // namespace vorbalix
