// The actor table: the fixed places, putting actors on them, contacts, free cells for items.
#pragma once

#include <cstdint>

#include "state/actors.h"

namespace vorbalix {

// GeneratePos found no free cell far enough from the hero (the item is not put down this time).
constexpr uint8_t kNoFreeCell = 0xFF;

void Init1(Object* m, int i);
uint8_t InitAll();
uint8_t NextChap();
uint8_t Activate(uint8_t i);
void DeActivate(Object* m, int i);
uint8_t Eat(const Object* m);
uint8_t Hap(int16_t y, int16_t x);
uint8_t GeneratePos(int16_t* row, int16_t* col);  // the cell's code, or kNoFreeCell

}  // namespace vorbalix
