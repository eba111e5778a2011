// The actor records Man and Chap, direction arithmetic, and the records' stored form.
#include "state/actors.h"

#include "platform/little_endian.h"

namespace vorbalix {

Object Man{};
Object Chap[kMonsters] = {};

// Rows must stay in the order of the DIR_ values, since StepOf indexes by them. Screen y grows
// downwards, so DIR_UP has dy -1.
constexpr std::array<DirStep, 5> kDirSteps = {{
    {0, 0, DIR_NONE},
    {0, -1, DIR_DOWN},
    {-1, 0, DIR_RIGHT},
    {1, 0, DIR_LEFT},
    {0, 1, DIR_UP},
}};

void PackObject(const Object& object, uint8_t* out8) {
  // The unsigned cast keeps the bits of a negative coordinate: -1 is stored as FF FF and
  // UnpackObject's signed cast restores it.
  platform::PutLe16(out8, static_cast<uint16_t>(object.Y));
  platform::PutLe16(out8 + 2, static_cast<uint16_t>(object.X));
  out8[4] = object.Dir;
  out8[5] = object.Sprite;
  out8[6] = static_cast<uint8_t>(object.Aux);
  out8[7] = object.Spare;
}

Object UnpackObject(const uint8_t* in8) {
  Object object{};
  object.Y = static_cast<int16_t>(platform::GetLe16(in8));
  object.X = static_cast<int16_t>(platform::GetLe16(in8 + 2));
  object.Dir = in8[4];
  object.Sprite = in8[5];
  // A step of -1 is stored as 255.
  object.Aux = static_cast<int8_t>(in8[6]);
  object.Spare = in8[7];
  return object;
}

}  // namespace vorbalix
