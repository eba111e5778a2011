// The actor records Man and Chap, the directions, Opposite and Deltas.
#pragma once

#include <array>
#include <cstdint>

namespace vorbalix {

struct Object {
  int16_t Y;       // pixel y of the sprite's top-left corner
  int16_t X;       // pixel x
  uint8_t Dir;     // DIR_NONE: the hero stands, a monster waits in the den
  uint8_t Sprite;  // sprite number
  int8_t Aux;      // hero: mirror mode; monster: bobbing step in the den (+1/-1)
  uint8_t Spare;   // stored with the record, never used
};

constexpr uint8_t DIR_NONE = 0;
constexpr uint8_t DIR_UP = 1;
constexpr uint8_t DIR_LEFT = 2;
constexpr uint8_t DIR_RIGHT = 3;
constexpr uint8_t DIR_DOWN = 4;

constexpr int kMonsters = 4;
constexpr int kObjectBytes = 8;

extern Object Man;
extern Object Chap[kMonsters];

// The step of each direction and its opposite, indexed by direction: none, up, left, right,
// down. Inline, as every actor's step of every frame asks for them.
struct DirStep {
  int16_t dx;
  int16_t dy;
  uint8_t opposite;
};
extern const std::array<DirStep, 5> kDirSteps;

// Any value beyond the table moves like DIR_NONE.
inline const DirStep& StepOf(uint8_t dir) {
  return kDirSteps[dir < kDirSteps.size() ? dir : DIR_NONE];
}

inline uint8_t Opposite(uint8_t dir) {
  return StepOf(dir).opposite;
}

inline void Deltas(uint8_t dir, int16_t* dx, int16_t* dy) {
  *dx = StepOf(dir).dx;
  *dy = StepOf(dir).dy;
}

// The 8-byte stored form: Y, X little-endian, Dir, Sprite, Aux, the spare byte.
void PackObject(const Object& object, uint8_t* out8);
Object UnpackObject(const uint8_t* in8);

}  // namespace vorbalix
