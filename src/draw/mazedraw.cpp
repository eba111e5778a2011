// The maze screen: every cell of the grid, the status line, the wall colours and decimal numbers.
#include "draw/mazedraw.h"

#include <cstring>

#include "draw/sound.h"
#include "draw/sprites.h"
#include "platform/cp866.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "state/maze.h"
#include "state/party.h"

namespace vorbalix {

// Dark violet walls until a colour set is read: entries 131, 133, 135 in turn.
#define VORBALIX_BUILT_IN_COLORS 20, 0, 20, 27, 0, 27, 34, 0, 34
const uint8_t kBuiltInColors[9] = {VORBALIX_BUILT_IN_COLORS};
uint8_t Colors[9] = {VORBALIX_BUILT_IN_COLORS};
#undef VORBALIX_BUILT_IN_COLORS
// Ten digits and a terminator, the most a 32-bit value needs, fit in the 13 bytes. PrintToStatus
// reuses the buffer, so a number's text lasts only until the next call.
char NumBuffer[13];

namespace {

constexpr int16_t kStatusY = 2;
constexpr int16_t kScoreLabelX = 14;
constexpr int16_t kScoreX = 50;
constexpr int16_t kLevelLabelX = 135;
constexpr int16_t kLevelX = 195;
constexpr int16_t kLivesIconX = 235;
constexpr int16_t kLivesX = 252;
constexpr int16_t kBombsIconX = 273;
constexpr int16_t kBombsX = 290;
constexpr uint8_t kLabelColor = 11;
constexpr uint8_t kHighlightColor = 14;
constexpr uint8_t kMaxLives = 99;
constexpr uint8_t kExtraLifeCue = 2;
// In the order of the triples in Colors: entry 133 takes Colors[3] to Colors[5].
constexpr uint8_t kWallEntries[3] = {131, 133, 135};

constexpr auto kScoreLabel = CP866("$С$чет");
constexpr auto kLevelLabel = CP866("$У$ровень");

}  // namespace

void SetWalls() {
  for (int k = 0; k < 3; ++k) {
    setpalette(kWallEntries[k], Colors[k * 3], Colors[k * 3 + 1], Colors[k * 3 + 2]);
  }
}

// Blackens the three palette entries and leaves the wall pixels on the screen, so SetWalls brings
// the walls back without a redraw.
void HideWalls() {
  for (const uint8_t entry : kWallEntries) setpalette(entry, 0, 0, 0);
}

void DrawLevel() {
  bar(0, 0, kMaxX, kMaxY, 0);
  setallpalette();
  // Must follow setallpalette, so that the wall entries end up with the values in Colors.
  SetWalls();
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      uint8_t mirror = 0;
      const uint8_t sprite = GetIndex(Level[Index(row, col)], &mirror);
      // The row's coordinate goes first and the column's second, the reverse of Print's x and y.
      DrawSprite(GetRowCoord(static_cast<uint8_t>(row)), GetColCoord(static_cast<uint8_t>(col)),
                 sprite, mirror);
    }
  }
  Print(kScoreLabelX, kStatusY, kLabelColor, kHighlightColor, kScoreLabel);
  DrawScore();
  Print(kLevelLabelX, kStatusY, kLabelColor, kHighlightColor, kLevelLabel);
  PrintToStatus(Party.LevelNo, kLevelX, kHighlightColor, 0);
  DrawSprite(0, kLivesIconX, SPR_HERO_RIGHT + 1, FLIP_NONE);
  DrawLives();
  DrawSprite(0, kBombsIconX, SPR_BOMB, FLIP_NONE);
  DrawBombs();
}

void PrintToStatus(uint32_t value, int16_t x, uint8_t color, uint8_t pad) {
  ultoa_(value, NumBuffer, pad);
  Print(x, kStatusY, color, color, NumBuffer);
}

void DrawScore() {
  PrintToStatus(Party.Score, kScoreX, kLabelColor, 0);
  // A score equal to the threshold earns nothing yet; it has to go past it.
  if (Party.Score <= BonusScore) return;
  // The cue has six notes of 100 ms, so the game stands still for 600 ms here, with the sound on
  // or off.
  Spell(kExtraLifeCue);
  // The threshold moves on even at 99 lives; at most one life per showing of the score.
  BonusScore += kExtraLifeStep;
  if (Party.Lives < kMaxLives) {
    ++Party.Lives;
    DrawLives();
  }
}

void DrawLives() {
  PrintToStatus(Party.Lives, kLivesX, kLabelColor, 1);
}

void DrawBombs() {
  PrintToStatus(Party.Bombs, kBombsX, kHighlightColor, 1);
}

// Writes the digits from the lowest up, then reverses them: 305 goes in as 5, 0, 3. With pad 1, 7
// goes in as 7, 0 and comes out as 07. The loop runs at least once, so zero still gives a digit.
void ultoa_(uint32_t value, char* buffer, uint8_t pad) {
  const uint32_t given = value;
  int n = 0;
  do {
    buffer[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (pad == 1 && given < 10) buffer[n++] = '0';
  buffer[n] = 0;
  strrev_(buffer);
}

// Swaps inwards from both ends; an empty text gives back = -1 and is left alone.
void strrev_(char* text) {
  int front = 0;
  int back = static_cast<int>(strlen_(text)) - 1;
  for (; front < back; ++front, --back) {
    const char c = text[front];
    text[front] = text[back];
    text[back] = c;
  }
}

uint16_t strlen_(const char* text) {
  uint16_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace vorbalix
