// Sprite drawing in the four mirror modes, clipping, and the pixel upkeep of moving actors.
#include <array>
#include <cstring>
#include <vector>

#include "draw_fixture.h"

namespace vorbalix::testing {
namespace {

using Sprites = DrawTest;

constexpr int kW = platform::kScreenWidth;
constexpr int kH = platform::kScreenHeight;

std::vector<uint8_t> Snapshot() {
  // The two pointers are taken as a range, so this copies the whole screen and later drawing
  // doesn't change the result.
  return {VideoBase, VideoBase + platform::kScreenBytes};
}

// The source pixel that mode `mode` shows at box position (r, c).
uint8_t Mirrored(int sprite, int mode, int r, int c) {
  // The two flip bits are independent: with FLIP_BOTH, box position (0, 0) shows source pixel (10,
  // 12).
  const int sr = (mode & FLIP_UPDOWN) ? kSpriteHeight - 1 - r : r;
  const int sc = (mode & FLIP_LEFTRIGHT) ? kSpriteWidth - 1 - c : c;
  // Fully qualified because in this file the plain name Sprites is the test fixture, which hides
  // the sprite store.
  return ::vorbalix::Sprites[sprite][sr * kSpriteWidth + sc];
}

TEST_F(Sprites, MirrorModesWalkThePicture) {
  for (int s = 0; s < kSpriteCount; ++s) {
    for (uint8_t mode = 0; mode <= FLIP_BOTH; ++mode) {
      FillScreen(77);
      // DrawSprite takes y before x, so the box starts at x 100, y 50.
      DrawSprite(50, 100, static_cast<uint8_t>(s), mode);
      // Scans the box and two pixels around it. Inside, the sprite's 0 pixels must have replaced
      // the 77, as drawing is opaque; outside, the 77 must remain.
      for (int y = 48; y < 63; ++y) {
        for (int x = 98; x < 115; ++x) {
          const bool inside = x >= 100 && x < 113 && y >= 50 && y < 61;
          const uint8_t want = inside ? Mirrored(s, mode, y - 50, x - 100) : 77;
          ASSERT_EQ(Pixel(x, y), want)
              << "sprite " << s << " mode " << int{mode} << " at (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST_F(Sprites, BothFlipsAreUpDownMirroredAndHighModesDrawNothing) {
  DrawSprite(20, 20, SPR_MONSTER, FLIP_UPDOWN);
  DrawSprite(20, 60, SPR_MONSTER, FLIP_BOTH);
  for (int r = 0; r < kSpriteHeight; ++r) {
    for (int c = 0; c < kSpriteWidth; ++c) {
      // Both pictures are upside down, so they differ only left to right: column 0 of the second
      // equals column 12 of the first.
      ASSERT_EQ(Pixel(60 + c, 20 + r), Pixel(20 + kSpriteWidth - 1 - c, 20 + r));
    }
  }
  FillScreen(77);
  const auto before = Snapshot();
  // Modes above 3 are rejected whole and not cut down to their low bits: 5 has the FLIP_UPDOWN bit
  // set and still draws nothing, at a clipped position too.
  for (const int mode : {4, 5, 128, 255}) {
    DrawSprite(50, 100, SPR_MONSTER, static_cast<uint8_t>(mode));
    DrawSprite(-5, -5, SPR_MONSTER, static_cast<uint8_t>(mode));
  }
  EXPECT_EQ(Snapshot(), before);
}

// Which of the four edge centres (right, bottom, left, top) a picture drawn in a mode reaches.
std::array<bool, 4> EdgesJoined(int x, int y) {
  // The centre of a 13x11 box is column 6, row 5. A wall that joins a neighbour has a pixel other
  // than 0 where its centre line meets that edge.
  const auto set = [](int px, int py) { return DrawTest::Pixel(px, py) != 0; };
  return {set(x + 12, y + 5), set(x + 6, y + 10), set(x, y + 5), set(x + 6, y)};
}

TEST_F(Sprites, WallCornerJoinsTheRightEdgesInEveryMode) {
  struct Case {
    uint8_t mode;
    std::array<bool, 4> joins;  // right, bottom, left, top
  };
  // Each flip swaps a pair of opposite edges: upside down turns the bottom join into a top one,
  // and left to right turns the right join into a left one.
  const Case cases[] = {{FLIP_NONE, {true, true, false, false}},
                        {FLIP_UPDOWN, {true, false, false, true}},
                        {FLIP_LEFTRIGHT, {false, true, true, false}},
                        {FLIP_BOTH, {false, false, true, true}}};
  for (const Case& c : cases) {
    FillScreen(0);
    // The same box in two argument orders: DrawSprite takes y 30 and x 40, EdgesJoined takes x 40
    // and y 30.
    DrawSprite(30, 40, SPR_WALL_CORNER, c.mode);
    EXPECT_EQ(EdgesJoined(40, 30), c.joins) << "mode " << int{c.mode};
  }
}

TEST_F(Sprites, PartsOutsideTheScreenAreNotDrawn) {
  struct Case {
    int x, y;
  };
  // Boxes on both sides of each limit. At (307, 189) the sprite just fits, ending at (319, 199),
  // while x 308 loses one column and y 190 one row. At (-12, -10) a single pixel is left, and at x
  // -13 none. The extreme values catch sums that would overflow 16 bits.
  const Case cases[] = {{-5, 50},   {315, 50},   {100, -4},      {100, 195}, {-12, -10}, {319, 199},
                        {-13, 50},  {320, 50},   {100, 200},     {100, -11}, {307, 189}, {308, 50},
                        {100, 190}, {-32768, 0}, {32767, 32767}, {0, -32768}};
  for (const Case& c : cases) {
    for (const uint8_t mode : {FLIP_NONE, FLIP_BOTH}) {
      FillScreen(77);
      DrawSprite(static_cast<int16_t>(c.y), static_cast<int16_t>(c.x), SPR_MONSTER + 1, mode);
      // The whole screen is compared, because a column past the right edge would land at the start
      // of the next line and not near the box.
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const int r = y - c.y, col = x - c.x;
          const bool inside = r >= 0 && r < kSpriteHeight && col >= 0 && col < kSpriteWidth;
          const uint8_t want = inside ? Mirrored(SPR_MONSTER + 1, mode, r, col) : 77;
          ASSERT_EQ(Pixel(x, y), want) << "box at (" << c.x << ", " << c.y << ") mode " << int{mode}
                                       << ", pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST_F(Sprites, NumbersWithoutAPictureDrawEmpty) {
  // Such a number blanks the box with black and doesn't leave the background standing.
  for (const int s : {67, 100, 200, 255}) {
    FillScreen(77);
    DrawSprite(50, 100, static_cast<uint8_t>(s), FLIP_BOTH);
    DrawSprite(-3, -4, static_cast<uint8_t>(s), FLIP_NONE);
    EXPECT_TRUE(ShowsSprite(100, 50, SPR_EMPTY)) << "sprite " << s;
    // From x -4, y -3 a part 9 wide and 8 high is visible. The pixels just past it, (9, 0) and (0,
    // 8), must keep the 77.
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 9; ++x) ASSERT_EQ(Pixel(x, y), 0) << "sprite " << s;
    }
    EXPECT_EQ(Pixel(9, 0), 77);
    EXPECT_EQ(Pixel(0, 8), 77);
  }
}

// ---- HideSprite ----------------------------------------------------------------------------

// An actor crossing from one cell to the next, restoring behind it and redrawn after each step:
// everywhere outside its box the screen must show the maze exactly as drawn.
struct Crossing {
  const char* name;
  uint8_t dir;
  int start_row, start_col;
  int steps;
};

// Runs the same walk once for each Crossing listed below.
class HideSpriteCrossing : public DrawTest, public ::testing::WithParamInterface<Crossing> {};

TEST_P(HideSpriteCrossing, LeavesTheMazeAsDrawn) {
  const Crossing& c = GetParam();
  Level[9 * kCols + 6] = 30;  // a fruit on the way right
  Level[9 * kCols + 5] = CELL_EMPTY;
  DrawCells();
  // Taken before the actor is drawn, so it is the pure maze that each step is compared with.
  const auto maze = Snapshot();
  Object actor{GetRowCoord(static_cast<uint8_t>(c.start_row)),
               GetColCoord(static_cast<uint8_t>(c.start_col)),
               c.dir,
               SPR_HERO_RIGHT,
               0,
               0};
  DrawSprite(actor.Y, actor.X, actor.Sprite, FLIP_NONE);
  int16_t dx = 0, dy = 0;
  Deltas(c.dir, &dx, &dy);
  for (int step = 1; step <= c.steps; ++step) {
    // HideSprite works from the position the actor is about to leave, so it has to come before the
    // move. Called after it, it would restore a line the actor still covers and leave a trail
    // behind him.
    HideSprite(&actor);
    actor.X = static_cast<int16_t>(actor.X + dx);
    actor.Y = static_cast<int16_t>(actor.Y + dy);
    DrawSprite(actor.Y, actor.X, actor.Sprite, FLIP_NONE);
    ASSERT_TRUE(ShowsSprite(actor.X, actor.Y, actor.Sprite));
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // Pixels under the actor are left out here, as ShowsSprite has just checked them.
        const bool under = x >= actor.X && x < actor.X + kSpriteWidth && y >= actor.Y &&
                           y < actor.Y + kSpriteHeight;
        if (!under) {
          ASSERT_EQ(Pixel(x, y), maze[y * kW + x])
              << c.name << " step " << step << " pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
}

// Steps are one pixel each: 13 cross a column, 11 cross a row and 26 cross two columns.
INSTANTIATE_TEST_SUITE_P(Sprites, HideSpriteCrossing,
                         ::testing::Values(Crossing{"RightOverEmptyOntoFruit", DIR_RIGHT, 9, 5, 13},
                                           Crossing{"LeftOffTheFruit", DIR_LEFT, 9, 6, 13},
                                           Crossing{"DownOffThePill", DIR_DOWN, 1, 1, 11},
                                           Crossing{"UpOntoThePill", DIR_UP, 2, 1, 11},
                                           Crossing{"RightTwoCells", DIR_RIGHT, 3, 3, 26}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sprites, HideSpriteRestoresTheSingleUncoveredLine) {
  struct Case {
    uint8_t dir;
    int x, y;            // actor position
    int line_x, line_y;  // first pixel of the restored line
    bool vertical_line;
    uint8_t sprite;  // picture of the cell the line lies in
    int source;      // its row (horizontal line) or column (vertical line)
  };
  // The actor stands between cells (9, 5) and (9, 6) or (2, 1) and (3, 1), each holding a fruit.
  Level[9 * kCols + 5] = 22;
  Level[9 * kCols + 6] = 23;
  Level[2 * kCols + 1] = 24;
  Level[3 * kCols + 1] = 25;
  // An actor at x 80 covers x 80 to 92. Moving right he uncovers x 80, which is column 5 of cell
  // (9, 5), as that starts at x 75. Moving left he uncovers x 92, column 4 of cell (9, 6), which
  // starts at x 88. The vertical cases work the same way with rows.
  const Case cases[] = {
      {DIR_RIGHT, 80, 111, 80, 111, true, 22, 5},
      {DIR_LEFT, 80, 111, 92, 111, true, 23, 4},
      {DIR_DOWN, 23, 40, 23, 40, false, 24, 6},
      {DIR_UP, 23, 40, 23, 50, false, 25, 5},
  };
  for (const Case& c : cases) {
    FillScreen(77);
    const Object actor{static_cast<int16_t>(c.y), static_cast<int16_t>(c.x), c.dir, 16, 0, 0};
    HideSprite(&actor);
    // A sideways move uncovers a column of 11 pixels, an up or down move a row of 13.
    const int n = c.vertical_line ? kSpriteHeight : kSpriteWidth;
    for (int k = 0; k < n; ++k) {
      const int x = c.line_x + (c.vertical_line ? 0 : k);
      const int y = c.line_y + (c.vertical_line ? k : 0);
      const uint8_t want =
          c.vertical_line ? SpritePixel(c.sprite, k, c.source) : SpritePixel(c.sprite, c.source, k);
      ASSERT_EQ(Pixel(x, y), want) << "dir " << int{c.dir} << " k " << k;
      // Puts the background back once the pixel is checked. If the line was all that HideSprite
      // painted, the whole screen is 77 again afterwards.
      VideoBase[y * kW + x] = 77;
    }
    const auto after = Snapshot();
    EXPECT_EQ(std::vector<uint8_t>(platform::kScreenBytes, 77), after) << "dir " << int{c.dir};
  }
}

TEST_F(Sprites, HideSpriteStaysInsideGridAndScreen) {
  Level[9 * kCols + 5] = 100;  // a code without a picture
  struct Case {
    int16_t y, x;
    uint8_t dir;
  };
  // Positions and directions where the line lies partly or wholly off the grid or screen, or where
  // there is no line at all.
  const Case cases[] = {{111, 307, DIR_LEFT},  // line in x 319, beyond the last column
                        {111, 79, DIR_RIGHT},  // the cell without a picture
                        {-500, -500, DIR_UP},     {-500, -500, DIR_LEFT},
                        {32767, 32767, DIR_DOWN}, {32767, 32767, DIR_RIGHT},
                        {-32768, 100, DIR_DOWN},  {195, 315, DIR_LEFT},
                        {111, 100, DIR_NONE},     {111, 100, 7}};
  for (const Case& c : cases) {
    FillScreen(77);
    const Object actor{c.y, c.x, c.dir, 16, 0, 0};
    HideSprite(&actor);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // The line a move uncovers is the one at the actor's back: column 12 for left, column 0
        // for right, row 10 for up, row 0 for down. For DIR_NONE and 7 this is false everywhere,
        // so no pixel may change.
        const bool on_line = (c.dir == DIR_LEFT && x == c.x + 12) ||
                             (c.dir == DIR_RIGHT && x == c.x) ||
                             (c.dir == DIR_UP && y == c.y + 10) || (c.dir == DIR_DOWN && y == c.y);
        const bool in_span = (c.dir == DIR_LEFT || c.dir == DIR_RIGHT)
                                 ? (y >= c.y && y < c.y + kSpriteHeight)
                                 : (x >= c.x && x < c.x + kSpriteWidth);
        if (!(on_line && in_span)) {
          ASSERT_EQ(Pixel(x, y), 77) << "(" << x << ", " << y << ")";
        }
      }
    }
  }
  // Beyond the last column and in the cell without a picture the line is blank.
  FillScreen(77);
  // The line is at x 307 + 12 = 319, which would be column 23, while the last column is 22.
  const Object tunnel{111, 307, DIR_LEFT, 16, 0, 0};
  HideSprite(&tunnel);
  // x 79 lies in cell (9, 5), which starts at x 75 and holds the code 100 set above.
  const Object odd{111, 79, DIR_RIGHT, 16, 0, 0};
  HideSprite(&odd);
  for (int y = 111; y < 122; ++y) {
    EXPECT_EQ(Pixel(319, y), 0);
    EXPECT_EQ(Pixel(79, y), 0);
  }
}

// ---- NumSprite and ReSprite -----------------------------------------------------------------

TEST_F(Sprites, NumSpriteNamesTheCellAtTheLeadingEdge) {
  struct Case {
    int16_t x, y;
    uint8_t dir;
    int row, col;
  };
  // Right and down look from the far edge of the box, left and up from the near one. At x 76
  // moving right, the edge is at 88 and gives column 6; moving left, x 76 itself gives column 5.
  // At x 300 the edge at 312 would give column 23 and is held at 22.
  const Case cases[] = {
      {75, 111, DIR_RIGHT, 9, 5},   {76, 111, DIR_RIGHT, 9, 6},   {87, 111, DIR_RIGHT, 9, 6},
      {88, 111, DIR_RIGHT, 9, 6},   {76, 111, DIR_LEFT, 9, 5},    {87, 111, DIR_LEFT, 9, 5},
      {75, 111, DIR_DOWN, 9, 5},    {75, 112, DIR_DOWN, 10, 5},   {75, 121, DIR_DOWN, 10, 5},
      {75, 112, DIR_UP, 9, 5},      {75, 112, DIR_NONE, 9, 5},    {0, 111, DIR_LEFT, 9, 0},
      {296, 111, DIR_RIGHT, 9, 22}, {300, 111, DIR_RIGHT, 9, 22}, {307, 111, DIR_RIGHT, 9, 22},
  };
  for (const Case& c : cases) {
    // NumSprite takes only a direction and reads the position from Man.
    Man.X = c.x;
    Man.Y = c.y;
    EXPECT_EQ(NumSprite(c.dir), c.row * kCols + c.col)
        << "x " << c.x << " y " << c.y << " dir " << int{c.dir};
  }
  // Wherever Man stands and whatever the direction, the result must stay below kCells to be usable
  // as an index into Level.
  for (const int16_t x : {-32768, -1000, -1, 0, 150, 307, 400, 32767}) {
    for (const int16_t y : {-32768, -1000, 0, 100, 199, 250, 32767}) {
      Man.X = x;
      Man.Y = y;
      for (uint8_t dir = 0; dir <= 5; ++dir) ASSERT_LT(NumSprite(dir), kCells);
    }
  }
}

TEST_F(Sprites, ReSpriteBlanksTheRestOfAnEatenCell) {
  struct Case {
    uint8_t new_dir;
    int16_t x, y;
    int row, col;        // the eaten cell ahead in the old direction
    int x1, y1, x2, y2;  // the rectangle blanked, right and bottom exclusive
  };
  // The rectangle is the part of the cell ahead that the hero's box doesn't cover. At x 81 he
  // covers up to x 93, and cell (9, 6) runs from 88 to 100, so 94 to 100 remain.
  const Case cases[] = {
      {DIR_LEFT, 81, 111, 9, 6, 94, 111, 101, 122},  // was moving right
      {DIR_RIGHT, 82, 111, 9, 5, 75, 111, 82, 122},  // was moving left
      {DIR_DOWN, 23, 40, 2, 1, 23, 34, 36, 40},      // was moving up
      {DIR_UP, 23, 40, 3, 1, 23, 51, 36, 56},        // was moving down
      {DIR_LEFT, 75, 111, 9, 5, 0, 0, 0, 0},         // aligned: nothing is left beyond him
  };
  for (const Case& c : cases) {
    // With the dot still in the cell nothing may change; the rest is blanked only when the cell is
    // empty.
    for (const uint8_t code : {CELL_DOT, CELL_EMPTY}) {
      std::memcpy(Level, kBuiltInMaze.data(), kCells);
      FillScreen(0);
      DrawCells();
      // Set after DrawCells on purpose: the grid already holds the new code while the screen still
      // shows the old picture, as when a cell is eaten.
      Level[c.row * kCols + c.col] = code;
      // Man still carries the old direction, the opposite of the one passed to ReSprite, so the
      // cell ahead is found from the way he was going.
      Man = Object{c.y, c.x, Opposite(c.new_dir), SPR_HERO_RIGHT, 0, 0};
      DrawSprite(Man.Y, Man.X, Man.Sprite, FLIP_NONE);
      // Starts from the screen with the hero drawn, so blanking any part of him would also be
      // noticed.
      auto want = Snapshot();
      if (code == CELL_EMPTY) {
        for (int y = c.y1; y < c.y2; ++y) {
          for (int x = c.x1; x < c.x2; ++x) want[y * kW + x] = 0;
        }
      }
      ReSprite(c.new_dir);
      EXPECT_EQ(Snapshot(), want) << "new dir " << int{c.new_dir} << " x " << c.x << " y " << c.y
                                  << " code " << int{code};
    }
  }
  // The blanked part of an eaten dot held some of its pixels.
  EXPECT_NE(SpritePixel(SPR_DOT, 5, 7), 0);
}

TEST_F(Sprites, ReSpriteStaysOnTheScreen) {
  // With every cell empty, the grid never holds ReSprite back from blanking.
  std::memset(Level, CELL_EMPTY, kCells);
  FillScreen(77);
  for (const int16_t x : {-32768, -20, 0, 310, 32767}) {
    for (const int16_t y : {-32768, -20, 0, 195, 32767}) {
      Man = Object{y, x, DIR_NONE, SPR_HERO_RIGHT, 0, 0};
      for (uint8_t dir = 0; dir <= 5; ++dir) ReSprite(dir);
    }
  }
  // Only colour 0 was painted, in the parts of the rectangles on the screen.
  int blanked = 0;
  for (int i = 0; i < platform::kScreenBytes; ++i) {
    ASSERT_TRUE(VideoBase[i] == 0 || VideoBase[i] == 77) << i;
    blanked += VideoBase[i] == 0;
  }
  // Makes sure that the loop above didn't pass merely because nothing was painted.
  EXPECT_GT(blanked, 0);
}

// ---- Eyes --------------------------------------------------------------------------------------

bool IsEyePixel(int r, int c) {
  // Each eye is a 4x4 square without its corners, in rows 2 to 5, starting at columns 2 and 7.
  // That makes 12 pixels an eye.
  for (const int left : {2, 7}) {
    const int dc = c - left;
    if (r < 2 || r > 5 || dc < 0 || dc > 3) continue;
    const bool corner = (r == 2 || r == 5) && (dc == 0 || dc == 3);
    if (!corner) return true;
  }
  return false;
}

TEST_F(Sprites, EyesLookInTheDirection) {
  struct Case {
    // The direction, then the top row of both pupils and the left column of each. A pupil is 2x2.
    uint8_t dir;
    int row, left, right;
  };
  // The pupils move one pixel from the middle position (3, 3) and (3, 8). The unknown direction 9
  // gives the same picture as DIR_NONE.
  const Case cases[] = {{DIR_NONE, 3, 3, 8},  {DIR_UP, 2, 3, 8},   {DIR_LEFT, 3, 2, 7},
                        {DIR_RIGHT, 3, 4, 9}, {DIR_DOWN, 4, 3, 8}, {9, 3, 3, 8}};
  // Eyes finds the picture to change through the Sprite field of the monster, which the fixture
  // has cleared.
  Chap[2].Sprite = SPR_MONSTER + 2;
  for (const Case& c : cases) {
    Eyes(2, DIR_UP);  // start from another direction each time
    Eyes(2, DIR_RIGHT);
    Eyes(2, c.dir);
    int eye_pixels = 0;
    for (int r = 0; r < kSpriteHeight; ++r) {
      for (int col = 0; col < kSpriteWidth; ++col) {
        const uint8_t got = SpritePixel(SPR_MONSTER + 2, r, col);
        if (!IsEyePixel(r, col)) {
          ASSERT_EQ(got, kBuiltSprites[SPR_MONSTER + 2][r * kSpriteWidth + col]);
          continue;
        }
        ++eye_pixels;
        const bool pupil = (r == c.row || r == c.row + 1) && (col == c.left || col == c.left + 1 ||
                                                              col == c.right || col == c.right + 1);
        // Old pupils must have been whitened before the new ones were set, or black pixels of the
        // earlier direction would remain.
        ASSERT_EQ(got, pupil ? 0 : 15) << "dir " << int{c.dir} << " (" << r << ", " << col << ")";
      }
    }
    EXPECT_EQ(eye_pixels, 24);
  }
  // Only sprite 13 was touched.
  for (int s = 0; s < kSpriteCount; ++s) {
    if (s == SPR_MONSTER + 2) continue;
    EXPECT_EQ(0, std::memcmp(::vorbalix::Sprites[s], kBuiltSprites[s], kSpriteBytes));
  }
}

TEST_F(Sprites, EyesAsBuiltLookStraightAhead) {
  // Each monster needs its own sprite here, since Eyes changes the shared store and not the
  // screen.
  for (int i = 0; i < kMonsters; ++i) Chap[i].Sprite = static_cast<uint8_t>(SPR_MONSTER + i);
  for (uint8_t i = 0; i < kMonsters; ++i) Eyes(i, DIR_NONE);
  EXPECT_EQ(0, std::memcmp(::vorbalix::Sprites, kBuiltSprites, sizeof(::vorbalix::Sprites)));
}

TEST_F(Sprites, EyesTouchOnlyMonsterSprites) {
  // Neither another picture nor a number outside the store may be changed, even when a monster's
  // Sprite field names it.
  const uint8_t others[] = {SPR_SCARED, SPR_EMPTY, SPR_HERO_RIGHT, 10, 66, 67, 255};
  for (const uint8_t s : others) {
    Chap[0].Sprite = s;
    Eyes(0, DIR_LEFT);
  }
  Chap[1].Sprite = SPR_MONSTER + 1;
  // Monster 1 has a valid sprite at this point, so these calls have to be turned away by the
  // monster number alone.
  for (const uint8_t monster : {4, 100, 255}) Eyes(monster, DIR_LEFT);
  EyeOff(0, 0, 200, 200, 67);
  EyeOff(0, 0, 200, 200, 255);
  EXPECT_EQ(0, std::memcmp(::vorbalix::Sprites, kBuiltSprites, sizeof(::vorbalix::Sprites)));
  // A rectangle reaching past the sprite whitens only the sprite's own pixels.
  EyeOff(9, 11, 255, 255, SPR_BOMB);
  for (int p = 0; p < kSpriteBytes; ++p) {
    // Rows 9 and 10 and columns 11 and 12 are inside: four pixels in all turn to 15.
    const bool in = p / kSpriteWidth >= 9 && p % kSpriteWidth >= 11;
    ASSERT_EQ(::vorbalix::Sprites[SPR_BOMB][p], in ? 15 : kBuiltSprites[SPR_BOMB][p]) << p;
  }
  // The next sprite in the store would be the first to suffer if the rectangle ran on past the
  // last row.
  EXPECT_EQ(
      0, std::memcmp(::vorbalix::Sprites[SPR_BOMB + 1], kBuiltSprites[SPR_BOMB + 1], kSpriteBytes));
  ResetSprites();
  EXPECT_EQ(0, std::memcmp(::vorbalix::Sprites, kBuiltSprites, sizeof(::vorbalix::Sprites)));
}

}  // namespace
}  // namespace vorbalix::testing
