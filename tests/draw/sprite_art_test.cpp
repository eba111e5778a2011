// The built pictures: the exact ones, the wall band profile, and the colour ranges of the others.
#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "draw_fixture.h"

namespace vorbalix::testing {
namespace {

using SpriteArt = DrawTest;

uint8_t Built(int sprite, int r, int c) {
  return kBuiltSprites[sprite][r * kSpriteWidth + c];
}

constexpr uint8_t kUp = 1, kLeft = 2, kRight = 4, kDown = 8;

// The band across a joined edge, from one side to the other.
constexpr std::array<uint8_t, kSpriteHeight> kAcrossRows = {0,   0,   0, 135, 133, 131,
                                                            133, 135, 0, 0,   0};
constexpr std::array<uint8_t, kSpriteWidth> kAcrossCols = {0,   0,   0, 0, 135, 133, 131,
                                                           133, 135, 0, 0, 0,   0};

TEST_F(SpriteArt, EveryWallMeetsItsEdgesWithTheBandProfile) {
  const std::pair<int, uint8_t> walls[] = {{SPR_WALL_CORNER, kRight | kDown},
                                           {SPR_WALL_TEE_DOWN, kLeft | kRight | kDown},
                                           {SPR_WALL_TEE_RIGHT, kUp | kDown | kRight},
                                           {SPR_WALL_CROSS, kUp | kLeft | kRight | kDown},
                                           {SPR_WALL_HORZ, kLeft | kRight},
                                           {SPR_WALL_VERT, kUp | kDown},
                                           {SPR_WALL_END_LEFT, kLeft},
                                           {SPR_WALL_END_UP, kUp}};
  for (const auto& [s, joins] : walls) {
    // The two outermost lines at each edge: the band runs straight into the neighbour cell.
    for (const int depth : {0, 1}) {
      for (int r = 0; r < kSpriteHeight; ++r) {
        EXPECT_EQ(Built(s, r, depth), (joins & kLeft) ? kAcrossRows[r] : 0) << s << " left " << r;
        EXPECT_EQ(Built(s, r, 12 - depth), (joins & kRight) ? kAcrossRows[r] : 0)
            << s << " right " << r;
      }
      for (int c = 0; c < kSpriteWidth; ++c) {
        EXPECT_EQ(Built(s, depth, c), (joins & kUp) ? kAcrossCols[c] : 0) << s << " top " << c;
        EXPECT_EQ(Built(s, 10 - depth, c), (joins & kDown) ? kAcrossCols[c] : 0)
            << s << " bottom " << c;
      }
    }
    for (int p = 0; p < kSpriteBytes; ++p) {
      const uint8_t v = kBuiltSprites[s][p];
      ASSERT_TRUE(v == 0 || v == 131 || v == 133 || v == 135) << s << " pixel " << p;
    }
  }
}

TEST_F(SpriteArt, StraightWallsAreTheBandAlone) {
  for (int r = 0; r < kSpriteHeight; ++r) {
    for (int c = 0; c < kSpriteWidth; ++c) {
      EXPECT_EQ(Built(SPR_WALL_HORZ, r, c), kAcrossRows[r]);
      EXPECT_EQ(Built(SPR_WALL_VERT, r, c), kAcrossCols[c]);
    }
  }
}

TEST_F(SpriteArt, WallEndsAreBlunt) {
  // Sprite 9: the centre and inner lines end at column 8, the outer lines at column 7.
  for (int r = 3; r <= 7; ++r) {
    const int last = (r == 3 || r == 7) ? 7 : 8;
    for (int c = 0; c < kSpriteWidth; ++c) {
      EXPECT_EQ(Built(SPR_WALL_END_LEFT, r, c), c <= last ? kAcrossRows[r] : 0) << r << "," << c;
    }
  }
  // Sprite 10: the same down to row 6, the outer lines to row 5.
  for (int c = 4; c <= 8; ++c) {
    const int last = (c == 4 || c == 8) ? 5 : 6;
    for (int r = 0; r < kSpriteHeight; ++r) {
      EXPECT_EQ(Built(SPR_WALL_END_UP, r, c), r <= last ? kAcrossCols[c] : 0) << r << "," << c;
    }
  }
}

TEST_F(SpriteArt, WallCornersCurveTheirOuterLines) {
  // The corner's outer lines do not meet in a right angle: the pixel where they would is empty.
  EXPECT_EQ(Built(SPR_WALL_CORNER, 3, 4), 0);
  EXPECT_EQ(Built(SPR_WALL_CORNER, 5, 4), 135);
  EXPECT_EQ(Built(SPR_WALL_CORNER, 3, 6), 135);
  EXPECT_EQ(Built(SPR_WALL_CORNER, 5, 6), 131);
}

TEST_F(SpriteArt, OnlyWallsUseTheWallEntries) {
  for (int s = 0; s < kSpriteCount; ++s) {
    if (s >= SPR_WALL_CORNER && s <= SPR_WALL_END_UP) continue;
    for (int p = 0; p < kSpriteBytes; ++p) {
      const uint8_t v = kBuiltSprites[s][p];
      ASSERT_TRUE(v != 131 && v != 133 && v != 135) << "sprite " << s << " pixel " << p;
    }
  }
}

TEST_F(SpriteArt, EmptyAndDotAreExact) {
  for (int p = 0; p < kSpriteBytes; ++p) ASSERT_EQ(kBuiltSprites[SPR_EMPTY][p], 0);
  for (int r = 0; r < kSpriteHeight; ++r) {
    for (int c = 0; c < kSpriteWidth; ++c) {
      const int dr = r - 5, dc = c - 6;
      uint8_t want = 0;
      if (dr >= -1 && dr <= 1 && dc >= -1 && dc <= 1) {
        want = (dr == 0 && dc == 0) ? 16 : (dr == 0 || dc == 0) ? 22 : 26;
      }
      EXPECT_EQ(Built(SPR_DOT, r, c), want) << r << "," << c;
    }
  }
}

TEST_F(SpriteArt, MonsterEyesAreBuiltLookingAhead) {
  for (int s = SPR_MONSTER; s < SPR_MONSTER + kMonsters; ++s) {
    for (const int left : {2, 7}) {
      for (int r = 2; r <= 5; ++r) {
        for (int dc = 0; dc < 4; ++dc) {
          const bool corner = (r == 2 || r == 5) && (dc == 0 || dc == 3);
          if (corner) continue;
          const bool pupil = (r == 3 || r == 4) && (dc == 1 || dc == 2);
          EXPECT_EQ(Built(s, r, left + dc), pupil ? 0 : 15) << s << " " << r << "," << left + dc;
        }
      }
    }
  }
}

TEST_F(SpriteArt, PointsAreWhiteNumeralsInRowsThreeToSeven) {
  for (int s = SPR_POINTS; s < SPR_POINTS + 4; ++s) {
    int white = 0;
    for (int r = 0; r < kSpriteHeight; ++r) {
      for (int c = 0; c < kSpriteWidth; ++c) {
        const uint8_t v = Built(s, r, c);
        ASSERT_TRUE(v == 0 || (v == 15 && r >= 3 && r <= 7)) << s << " " << r << "," << c;
        white += v == 15;
      }
    }
    EXPECT_GT(white, 20) << s;
  }
  // The four pictures differ only in their first numeral.
  for (int s = SPR_POINTS + 1; s < SPR_POINTS + 4; ++s) {
    for (int r = 0; r < kSpriteHeight; ++r) {
      for (int c = 5; c < kSpriteWidth; ++c) EXPECT_EQ(Built(s, r, c), Built(SPR_POINTS, r, c));
    }
  }
}

// Every pixel of the sprite is 0, one of the listed colours, or within [low, high].
::testing::AssertionResult Colours(int s, int low, int high, std::set<int> also) {
  also.insert(0);
  int in_range = 0;
  for (int p = 0; p < kSpriteBytes; ++p) {
    const int v = kBuiltSprites[s][p];
    if (v >= low && v <= high) {
      ++in_range;
    } else if (!also.count(v)) {
      return ::testing::AssertionFailure() << "sprite " << s << " pixel " << p << " is " << v;
    }
  }
  if (in_range == 0) return ::testing::AssertionFailure() << "sprite " << s << " has no body";
  return ::testing::AssertionSuccess();
}

TEST_F(SpriteArt, ColoursStayInTheirRanges) {
  EXPECT_TRUE(Colours(SPR_PILL, 96, 111, {}));
  EXPECT_EQ(Built(SPR_PILL, 5, 6), 96);
  EXPECT_EQ(Built(SPR_PILL, 2, 6), 111);
  EXPECT_TRUE(Colours(SPR_MONSTER + 0, 33, 41, {15}));
  EXPECT_TRUE(Colours(SPR_MONSTER + 1, 178, 187, {15}));
  EXPECT_TRUE(Colours(SPR_MONSTER + 2, 95, 105, {15}));
  EXPECT_TRUE(Colours(SPR_MONSTER + 3, 141, 153, {15}));
  EXPECT_TRUE(Colours(SPR_SCARED, 19, 25, {}));
  for (int s = SPR_HERO_RIGHT; s < SPR_HERO_DOWN + 3; ++s) EXPECT_TRUE(Colours(s, 66, 74, {15}));
  EXPECT_TRUE(Colours(SPR_HIDEWALLS, 32, 46, {}));
  EXPECT_TRUE(Colours(SPR_DEATH, 16, 16, {22}));
  EXPECT_TRUE(Colours(SPR_BLAST, 14, 15, {}));  // the spark: white-hot, nothing around it yet
  for (int s = SPR_BLAST + 1; s < SPR_BLAST + 4; ++s) {
    EXPECT_TRUE(Colours(s, 32, 37, {14, 15}));
  }
  int knob = 0;
  for (int p = 0; p < kSpriteBytes; ++p) knob += kBuiltSprites[SPR_EXIT][p] == 14;
  EXPECT_GT(knob, 0);
}

// The drawn pixels of a sprite and the rows and columns they span.
struct Extent {
  int pixels = 0, rows = 0, cols = 0;
};
Extent ExtentOf(int s) {
  Extent e;
  int top = kSpriteHeight, bottom = -1, left = kSpriteWidth, right = -1;
  for (int r = 0; r < kSpriteHeight; ++r) {
    for (int c = 0; c < kSpriteWidth; ++c) {
      if (Built(s, r, c) == 0) continue;
      ++e.pixels;
      top = std::min(top, r), bottom = std::max(bottom, r);
      left = std::min(left, c), right = std::max(right, c);
    }
  }
  e.rows = bottom - top + 1;
  e.cols = right - left + 1;
  return e;
}

// A bonus item lies on a dot's cell among the dots, so none may be taken for a dot (3x3) or a
// pill (7x7): the first seven fill most of their cell; the eighth, the blast's first spark, is
// a dot's size but of other colours in every one of its pixels.
TEST_F(SpriteArt, BonusItemsStandOutFromTheDots) {
  for (int s = SPR_BOMB; s < SPR_BLAST; ++s) {
    const Extent e = ExtentOf(s);
    EXPECT_GE(e.rows, 9) << "sprite " << s;
    EXPECT_GE(e.cols, 9) << "sprite " << s;
    EXPECT_GE(e.pixels, 30) << "sprite " << s;
  }
  const Extent spark = ExtentOf(SPR_BLAST);
  EXPECT_EQ(spark.pixels, 9);
  EXPECT_EQ(spark.rows, 3);
  EXPECT_EQ(spark.cols, 3);
  for (int r = 0; r < kSpriteHeight; ++r) {
    for (int c = 0; c < kSpriteWidth; ++c) {
      const uint8_t dot = Built(SPR_DOT, r, c), v = Built(SPR_BLAST, r, c);
      if (dot == 0) continue;
      EXPECT_TRUE(v == 14 || v == 15) << r << "," << c << " is " << int{v};
    }
  }
  // The blast grows phase by phase, from the spark to the full disc.
  for (int s = SPR_BLAST; s < SPR_BLAST + 3; ++s) {
    const Extent now = ExtentOf(s), next = ExtentOf(s + 1);
    EXPECT_LT(now.pixels, next.pixels) << "phase " << s - SPR_BLAST;
    EXPECT_LT(now.rows, next.rows) << "phase " << s - SPR_BLAST;
  }
  EXPECT_EQ(ExtentOf(SPR_BLAST + 3).rows, kSpriteHeight);
  EXPECT_EQ(ExtentOf(SPR_BLAST + 3).cols, kSpriteWidth);
}

TEST_F(SpriteArt, MonstersAreShadedSymmetrically) {
  for (int s = SPR_MONSTER; s <= SPR_SCARED; ++s) {
    for (int r = 0; r < kSpriteHeight; ++r) {
      for (int c = 0; c < kSpriteWidth; ++c) {
        EXPECT_EQ(Built(s, r, c), Built(s, r, 12 - c)) << s << " " << r << "," << c;
      }
    }
  }
}

TEST_F(SpriteArt, EveryPictureIsDistinct) {
  for (int a = SPR_DOT; a < kSpriteCount; ++a) {
    for (int b = a + 1; b < kSpriteCount; ++b) {
      EXPECT_FALSE(std::equal(kBuiltSprites[a], kBuiltSprites[a] + kSpriteBytes, kBuiltSprites[b]))
          << a << " and " << b;
    }
  }
}

}  // namespace
}  // namespace vorbalix::testing
