// The actor table: the den and start places, release and return of monsters, contacts, and the
// choice of a free cell for an item.
#include "game/actor_table.h"

#include <cstdlib>

#include "draw/sprites.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"

namespace vorbalix {

namespace {

constexpr int kItemRows = kRows - 2;  // rows 1-15: never the outer ring
constexpr int kItemCols = kCols - 2;  // columns 1-21
// Random draws before the search falls back to a scan of every cell.
constexpr int kRandomRounds = 1000;

void RepaintCell(int16_t y, int16_t x, uint8_t row, uint8_t col) {
  uint8_t mirror = FLIP_NONE;
  const uint8_t sprite = GetIndex(GetObject(row, col), &mirror);
  DrawSprite(y, x, sprite, mirror);
}

// An item goes on a dot or an empty passage at least 2 rows and 2 columns from the hero.
bool ItemMayLie(int row, int col, int hero_row, int hero_col) {
  if (GetKnot(static_cast<int16_t>(row), static_cast<int16_t>(col)) != KNOT_FREE) return false;
  return std::abs(row - hero_row) >= 2 && std::abs(col - hero_col) >= 2;
}

// Inner cells are numbered row by row from (1, 1); -1 means none was found.
int RandomSearch(int hero_row, int hero_col) {
  for (int round = 0; round < kRandomRounds; ++round) {
    const int r = random(kItemRows) + 1;
    const int c = random(kItemCols) + 1;
    if (ItemMayLie(r, c, hero_row, hero_col)) return (r - 1) * kItemCols + (c - 1);
  }
  return -1;
}

// Every inner cell once, from a random start, so any cell that qualifies is found.
int ScanSearch(int hero_row, int hero_col) {
  constexpr int kInner = kItemRows * kItemCols;
  const int start = random(kInner);
  for (int n = 0; n < kInner; ++n) {
    const int cell = (start + n) % kInner;
    if (ItemMayLie(cell / kItemCols + 1, cell % kItemCols + 1, hero_row, hero_col)) return cell;
  }
  return -1;
}

}  // namespace

void Init1(Object* m, int i) {
  m->Aux = static_cast<int8_t>(i % 2 == 0 ? 1 : -1);
  m->Y = static_cast<int16_t>(GetRowCoord(kDenRow) - 2 * m->Aux);
  // Monsters 1 and 3 share the middle den cell.
  m->X = GetColCoord(static_cast<uint8_t>(i == 3 ? 11 : 10 + i));
  m->Sprite = static_cast<uint8_t>(SPR_MONSTER + i);
  m->Dir = DIR_NONE;
  DrawSprite(m->Y, m->X, m->Sprite, FLIP_NONE);
  Eyes(static_cast<uint8_t>(i), DIR_NONE);
}

uint8_t InitAll() {
  for (int i = 0; i < kMonsters; ++i) Init1(&Chap[i], i);
  Man.Y = GetRowCoord(kStartRow);
  Man.X = GetColCoord(kStartCol);
  Man.Dir = DIR_RIGHT;
  Man.Sprite = SPR_HERO_RIGHT;
  Man.Aux = FLIP_NONE;
  DrawSprite(Man.Y, Man.X, SPR_HERO_RIGHT, FLIP_NONE);
  return 1;
}

uint8_t NextChap() {
  const int16_t k = random(static_cast<int16_t>(kMonsters - Party.ActiveMonsters));
  int waiting[kMonsters] = {};
  int count = 0;
  for (int i = 0; i < kMonsters; ++i) {
    if (Chap[i].Dir == DIR_NONE) waiting[count++] = i;
  }
  if (count == 0) return 0;
  // A loaded game may count fewer monsters out than there are: still pick one that waits.
  return static_cast<uint8_t>(waiting[k < count ? k : k % count]);
}

uint8_t Activate(uint8_t i) {
  Object& m = Chap[i];
  DrawSprite(GetRowCoord(static_cast<uint8_t>(GetRow(m.Y))),
             GetColCoord(static_cast<uint8_t>(GetCol(m.X))), SPR_EMPTY, FLIP_NONE);
  m.Y = GetRowCoord(kDenDoorRow);
  m.X = GetColCoord(11);
  m.Dir = DIR_UP;
  m.Sprite = static_cast<uint8_t>(SPR_MONSTER + i);
  DrawSprite(m.Y, m.X, m.Sprite, FLIP_NONE);
  Eyes(i, DIR_UP);
  return 1;
}

void DeActivate(Object* m, int i) {
  const int16_t y = m->Y;
  const int16_t x = m->X;
  const uint8_t dir = m->Dir;
  const auto r = static_cast<uint8_t>(GetRow(y));
  const auto c = static_cast<uint8_t>(GetCol(x));
  // A moving monster covers its own cell and the next one along its axis of motion.
  for (int k = 0; k < 2; ++k) {
    if (dir == DIR_UP || dir == DIR_DOWN) {
      const auto row = static_cast<uint8_t>(r + k);
      RepaintCell(GetRowCoord(row), x, row, c);
    } else if (dir == DIR_LEFT || dir == DIR_RIGHT) {
      const auto col = static_cast<uint8_t>(c + k);
      RepaintCell(y, GetColCoord(col), r, col);
    }
  }
  Init1(m, i);
}

uint8_t Eat(const Object* m) {
  return std::abs(Man.Y - m->Y) <= 11 && std::abs(Man.X - m->X) <= 13 ? 1 : 0;
}

uint8_t Hap(int16_t y, int16_t x) {
  return std::abs(Man.Y - y) < 10 && std::abs(Man.X - x) < 12 ? 1 : 0;
}

uint8_t GeneratePos(int16_t* row, int16_t* col) {
  const int hero_row = static_cast<uint8_t>(GetRow(Man.Y));
  const int hero_col = static_cast<uint8_t>(GetCol(Man.X));
  int cell = RandomSearch(hero_row, hero_col);
  if (cell < 0) cell = ScanSearch(hero_row, hero_col);
  if (cell < 0) return kNoFreeCell;
  *row = static_cast<int16_t>(cell / kItemCols + 1);
  *col = static_cast<int16_t>(cell % kItemCols + 1);
  return GetObject(*row, *col);
}

}  // namespace vorbalix
