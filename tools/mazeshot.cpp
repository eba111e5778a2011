// vorbalix-mazeshot: the built-in maze screen at the start of a game, as a PNG picture.
//
//   vorbalix-mazeshot OUT.png
//
// The screen as a new game shows it: the maze and the status line of the first level, the
// monsters waiting in the den and the hero on his start place.
#include <cstdio>
#include <cstring>

#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "platform/headless/headless.h"
#include "platform/outputs.h"
#include "platform/platform.h"
#include "screen/palette.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"

namespace {

using namespace vorbalix;

void NewGameState() {
  std::memcpy(Level, kBuiltInMaze.data(), kCells);
  std::memcpy(Table, kDefaultPalette, sizeof Table);
  std::memcpy(Colors, kBuiltInColors, sizeof Colors);
  Party.MazeNo = Party.LevelNo = Party.ColorSetNo = 1;
  Party.Lives = 3;
  Party.Bombs = 0;
  Party.Score = 0;
  BonusScore = 10000;
}

// The monsters in their den places, the odd ones two pixels below the den row and the even
// ones two above, each looking straight ahead; the hero on the start cell, facing right.
void PlaceActors() {
  for (int i = 0; i < kMonsters; ++i) {
    Object& m = Chap[i];
    m.Aux = (i % 2 == 0) ? 1 : -1;
    m.Y = static_cast<int16_t>(GetRowCoord(kDenRow) - 2 * m.Aux);
    m.X = GetColCoord(static_cast<uint8_t>(i == 3 ? 11 : 10 + i));
    m.Sprite = static_cast<uint8_t>(SPR_MONSTER + i);
    m.Dir = DIR_NONE;
    DrawSprite(m.Y, m.X, m.Sprite, FLIP_NONE);
    Eyes(static_cast<uint8_t>(i), DIR_NONE);
  }
  Man = Object{
      GetRowCoord(kStartRow), GetColCoord(kStartCol), DIR_RIGHT, SPR_HERO_RIGHT, FLIP_NONE, 0};
  DrawSprite(Man.Y, Man.X, Man.Sprite, FLIP_NONE);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: %s OUT.png\n  the built-in maze screen at the start of a game\n", argv[0]);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  platform::headless::Start();
  platform::SetMode(platform::kModeGraphics);
  NewGameState();
  DrawLevel();
  PlaceActors();
  if (!platform::WriteScreenshot(argv[1], platform::FrameBuffer(),
                                 platform::TheMachine().display_palette())) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
