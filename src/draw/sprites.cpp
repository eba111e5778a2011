// Drawing sprites in their four mirror modes, and the pixel-line upkeep of moving actors.
#include "draw/sprites.h"

#include <cstring>
#include <utility>

#include "platform/platform.h"
#include "screen/graph.h"
#include "state/actors.h"
#include "state/maze.h"

namespace vorbalix {

namespace {

// Copies 13x11 pictures from the shared Sprites store into the screen memory at VideoBase, and
// repairs the background around moving actors. Drawing turns a mirror mode into a walk over the
// source pixels, then copies directly if the box fits on the screen or tests pixel by pixel if
// not. Background repair looks up cells in Level, so what reappears depends on the maze's current
// contents. Eye changes are written into Sprites itself and show at the next draw of that sprite.
constexpr int kScreenW = platform::kScreenWidth;
constexpr int kScreenH = platform::kScreenHeight;

// Where each mirror mode starts reading, the step between pixels and the extra step after a row.
struct Walk {
  int first;
  int step;
  int row_step;
};
// After 13 pixels the pointer is already one row on, or one row back when stepping by -1, and
// row_step corrects from there. For FLIP_UPDOWN, 130 + 13 - 26 = 117, the start of the row above;
// for FLIP_LEFTRIGHT, 12 - 13 + 26 = 25, the end of the next row.
constexpr Walk kWalks[4] = {
    {0, +1, 0},                                // FLIP_NONE
    {130, +1, -2 * kSpriteWidth},              // FLIP_UPDOWN: rows bottom up
    {kSpriteWidth - 1, -1, 2 * kSpriteWidth},  // FLIP_LEFTRIGHT: each row backward
    {kSpriteBytes - 1, -1, 0},                 // FLIP_BOTH
};

const uint8_t* Picture(int sprite) {
  return Sprites[sprite < kSpriteCount ? sprite : SPR_EMPTY];
}

// The remainder in 0..m-1 for any sign of value (one division, not two).
int Mod(int value, int m) {
  const int r = value % m;
  return r < 0 ? r + m : r;
}

// Mod(offset, size), from the cell number the grid conversion gave for the same position: offset
// less the cells before it is the answer whenever it lies in 0..size-1, as only one number there
// differs from offset by a multiple of size. Negative or wrapped positions take the division.
int OffsetInCell(int offset, int cell, int size) {
  const int inside = offset - cell * size;
  return static_cast<unsigned>(inside) < static_cast<unsigned>(size) ? inside : Mod(offset, size);
}

// The picture each cell code shows in the store, SPR_EMPTY's for a code without one: worked out
// once, from the cell table (a constant, ready before any of this runs).
struct CellPictures {
  const uint8_t* of[256];
};
CellPictures MakeCellPictures() {
  CellPictures pictures{};
  for (int code = 0; code < 256; ++code) {
    uint8_t mirror = 0;
    pictures.of[code] = Picture(GetIndex(static_cast<uint8_t>(code), &mirror));
  }
  return pictures;
}
const CellPictures kCellPictures = MakeCellPictures();

// The picture of a grid cell, blank for a place outside the grid or a code without a sprite.
const uint8_t* CellPicture(int row, int col) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return Sprites[SPR_EMPTY];
  return kCellPictures.of[Level[Index(row, col)]];
}

// Both coordinates are tested before the index is formed, because an x of -1 would otherwise land
// on the last pixel of the previous line.
void PutClipped(int x, int y, uint8_t color) {
  if (x >= 0 && x < kScreenW && y >= 0 && y < kScreenH) VideoBase[y * kScreenW + x] = color;
}

void DrawClipped(int y, int x, const uint8_t* pixels, const Walk& walk) {
  const uint8_t* src = pixels + walk.first;
  for (int r = 0; r < kSpriteHeight; ++r, src += walk.row_step) {
    // src advances for clipped pixels as well, which keeps the visible ones matched to their place
    // in the picture.
    for (int c = 0; c < kSpriteWidth; ++c, src += walk.step) PutClipped(x + c, y + r, *src);
  }
}

// The rows of an unmirrored or upside-down sprite box wholly on screen, each a line below the
// last, read `src_step` apart: written out row by row, so the eleven copies need no loop.
template <int src_step, size_t... rows>
void CopyRows(uint8_t* out, const uint8_t* src, std::index_sequence<rows...>) {
  (std::memcpy(out + rows * kScreenW, src + static_cast<int>(rows) * src_step, kSpriteWidth), ...);
}
template <int src_step>
void CopyRows(uint8_t* out, const uint8_t* src) {
  CopyRows<src_step>(out, src, std::make_index_sequence<kSpriteHeight>());
}

// The pupils' top row and the left columns of the left and the right pupil, by direction.
struct Pupils {
  int row, left, right;
};
// Each pupil is 2x2 and must stay inside the area Eyes whitens, or its pixels would survive the
// next change of direction.
constexpr Pupils kPupils[5] = {{3, 3, 8}, {2, 3, 8}, {3, 2, 7}, {3, 4, 9}, {4, 3, 8}};

void FillRect(int x1, int y1, int x2, int y2, const uint8_t* pixels) {
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) PutClipped(x, y, pixels[0]);
  }
}

}  // namespace

void ResetSprites() {
  std::memcpy(Sprites, kBuiltSprites, sizeof(Sprites));
}

void DrawSprite(int16_t y, int16_t x, uint8_t sprite, uint8_t mirror) {
  if (mirror > FLIP_BOTH) return;
  const uint8_t* pixels = Picture(sprite);
  if (x < 0 || y < 0 || x > kScreenW - kSpriteWidth || y > kScreenH - kSpriteHeight) {
    DrawClipped(y, x, pixels, kWalks[mirror]);
    return;
  }
  // The cursor is kept local while the rows are copied, and the mirror decided once per
  // sprite: this is the most frequent drawing of a frame.
  uint8_t* out = VideoBase + y * kScreenW + x;
  Video = out + kSpriteHeight * kScreenW;  // a line below the sprite, as it always did
  if (mirror == FLIP_NONE) {
    CopyRows<kSpriteWidth>(out, pixels);
  } else if (mirror == FLIP_UPDOWN) {
    CopyRows<-kSpriteWidth>(out, pixels + kWalks[FLIP_UPDOWN].first);
  } else {
    const Walk& walk = kWalks[mirror];
    const uint8_t* src = pixels + walk.first;
    for (int r = 0; r < kSpriteHeight; ++r, src += walk.row_step - kSpriteWidth) {
      for (int c = 0; c < kSpriteWidth; ++c) out[r * kScreenW + c] = src[-c];
    }
  }
}

void HideSprite(const Object* actor) {
  const int x = actor->X;
  const int y = actor->Y;
  switch (actor->Dir) {
    case DIR_UP:
    case DIR_DOWN: {
      const int line_y = actor->Dir == DIR_UP ? y + 10 : y;
      const int16_t row = GetRow(static_cast<int16_t>(line_y));
      const uint8_t* cell = CellPicture(row, GetCol(actor->X));
      const uint8_t* src = cell + OffsetInCell(line_y - 12, row, kSpriteHeight) * kSpriteWidth;
      if (line_y >= 0 && line_y < kScreenH && x >= 0 && x <= kScreenW - kSpriteWidth) {
        std::memcpy(VideoBase + line_y * kScreenW + x, src, kSpriteWidth);
      } else {
        for (int c = 0; c < kSpriteWidth; ++c) PutClipped(x + c, line_y, src[c]);
      }
      break;
    }
    case DIR_LEFT:
    case DIR_RIGHT: {
      const int line_x = actor->Dir == DIR_LEFT ? x + 12 : x;
      const int16_t col = GetCol(static_cast<int16_t>(line_x));
      const uint8_t* cell = CellPicture(GetRow(actor->Y), col);
      const uint8_t* src = cell + OffsetInCell(line_x - 10, col, kSpriteWidth);
      if (line_x >= 0 && line_x < kScreenW && y >= 0 && y <= kScreenH - kSpriteHeight) {
        uint8_t* out = VideoBase + y * kScreenW + line_x;
        for (int r = 0; r < kSpriteHeight; ++r) out[r * kScreenW] = src[r * kSpriteWidth];
      } else {
        for (int r = 0; r < kSpriteHeight; ++r) PutClipped(line_x, y + r, src[r * kSpriteWidth]);
      }
      break;
    }
    default:
      break;
  }
}

uint16_t NumSprite(uint8_t dir) {
  int row = GetRow(Man.Y);
  int col = GetCol(Man.X);
  if (dir == DIR_RIGHT && Mod(Man.X - 10, kSpriteWidth) > 0) ++col;
  if (dir == DIR_DOWN && Mod(Man.Y - 12, kSpriteHeight) > 0) ++row;
  // A hero past the last column (the right tunnel mouth) would otherwise name the next row's
  // first cell; positions from saved games may lie anywhere.
  row = row < 0 ? 0 : row >= kRows ? kRows - 1 : row;
  col = col < 0 ? 0 : col >= kCols ? kCols - 1 : col;
  return static_cast<uint16_t>(Index(row, col));
}

void ReSprite(uint8_t dir) {
  // The opposite direction selects the cell behind the hero; unless it is empty, its picture must
  // not be blanked.
  if (Level[NumSprite(Opposite(dir))] != CELL_EMPTY) return;
  const int x = Man.X;
  const int y = Man.Y;
  const uint8_t row = static_cast<uint8_t>(GetRow(Man.Y));
  const uint8_t col = static_cast<uint8_t>(GetCol(Man.X));
  switch (dir) {
    case DIR_UP: {
      int bottom = GetRowCoord(static_cast<uint8_t>(row + 1));
      if (bottom < y + 11) bottom += kSpriteHeight;
      FillRect(x, y + 11, x + 13, bottom, Sprites[SPR_EMPTY]);
      break;
    }
    case DIR_DOWN:
      FillRect(x, GetRowCoord(row), x + 13, y, Sprites[SPR_EMPTY]);
      break;
    case DIR_LEFT: {
      int right = GetColCoord(static_cast<uint8_t>(col + 1));
      if (right < x + 13) right += kSpriteWidth;
      FillRect(x + 13, y, right, y + 11, Sprites[SPR_EMPTY]);
      break;
    }
    case DIR_RIGHT:
      FillRect(GetColCoord(col), y, x, y + 11, Sprites[SPR_EMPTY]);
      break;
    default:
      break;
  }
}

void EyeOff(uint8_t row1, uint8_t col1, uint8_t row2, uint8_t col2, uint8_t sprite) {
  if (sprite >= kSpriteCount) return;
  for (int r = row1; r <= row2 && r < kSpriteHeight; ++r) {
    for (int c = col1; c <= col2 && c < kSpriteWidth; ++c)
      Sprites[sprite][r * kSpriteWidth + c] = 15;
  }
}

void Eyes(uint8_t monster, uint8_t dir) {
  if (monster >= kMonsters) return;
  const uint8_t s = Chap[monster].Sprite;
  // A monster may currently be shown with another picture, which must not get eyes painted into
  // it.
  if (s < SPR_MONSTER || s >= SPR_MONSTER + kMonsters) return;
  EyeOff(3, 2, 4, 5, s);
  EyeOff(3, 7, 4, 10, s);
  EyeOff(2, 3, 2, 4, s);
  EyeOff(2, 8, 2, 9, s);
  EyeOff(5, 3, 5, 4, s);
  EyeOff(5, 8, 5, 9, s);
  const Pupils& p = kPupils[dir <= DIR_DOWN ? dir : DIR_NONE];
  for (int r = p.row; r <= p.row + 1; ++r) {
    for (const int c : {p.left, p.left + 1, p.right, p.right + 1}) {
      Sprites[s][r * kSpriteWidth + c] = 0;
    }
  }
}

}  // namespace vorbalix
