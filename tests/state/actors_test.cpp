// Tests of the direction arithmetic and the actor record's stored form.
#include "state/actors.h"

#include <gtest/gtest.h>

#include <array>

namespace vorbalix {
namespace {

// Checks two things about actors: the step and opposite of each tabled direction code, and the
// byte layout of an Object, first packed from known values, then unpacked from raw bytes and
// packed again to the same bytes.
struct DirCase {
  uint8_t dir;
  int16_t dx;
  int16_t dy;
  uint8_t opposite;
};

TEST(Actors, DirectionStepsAndOpposites) {
  constexpr std::array<DirCase, 9> kCases = {{
      {DIR_NONE, 0, 0, DIR_NONE},
      {DIR_UP, 0, -1, DIR_DOWN},
      {DIR_LEFT, -1, 0, DIR_RIGHT},
      {DIR_RIGHT, 1, 0, DIR_LEFT},
      {DIR_DOWN, 0, 1, DIR_UP},
      {5, 0, 0, DIR_NONE},  // values beyond the table move like DIR_NONE
      {7, 0, 0, DIR_NONE},
      {9, 0, 0, DIR_NONE},
      {255, 0, 0, DIR_NONE},
  }};
  for (const DirCase& c : kCases) {
    // 99 is no expected step, so a call that left an output unwritten fails even where the delta
    // is 0.
    int16_t dx = 99;
    int16_t dy = 99;
    Deltas(c.dir, &dx, &dy);
    EXPECT_EQ(dx, c.dx) << int{c.dir};
    EXPECT_EQ(dy, c.dy) << int{c.dir};
    EXPECT_EQ(Opposite(c.dir), c.opposite) << int{c.dir};
  }
  for (uint8_t d = DIR_NONE; d <= DIR_DOWN; ++d) EXPECT_EQ(Opposite(Opposite(d)), d);
}

TEST(Actors, HeroRecordPacksToItsStoredBytes) {
  const Object hero{111, 153, DIR_RIGHT, 16, 0, 0x5A};
  std::array<uint8_t, kObjectBytes> bytes{};
  PackObject(hero, bytes.data());
  const std::array<uint8_t, kObjectBytes> kExpected = {0x6F, 0x00, 0x99, 0x00,
                                                       0x03, 0x10, 0x00, 0x5A};
  EXPECT_EQ(bytes, kExpected);
}

TEST(Actors, StoredRecordRoundTripsWithSignsAndTheSpareByte) {
  // Words are little-endian and signed: FE FF is -2, and 0x8234 has its top bit set, so X comes
  // out negative. Dir 7 must survive unchanged, though it moves like DIR_NONE.
  const std::array<uint8_t, kObjectBytes> in = {0xFE, 0xFF, 0x34, 0x82, 0x07, 0x0F, 0xFF, 0xC3};
  const Object object = UnpackObject(in.data());
  EXPECT_EQ(object.Y, -2);
  EXPECT_EQ(object.X, static_cast<int16_t>(0x8234));
  EXPECT_EQ(object.Dir, 7);
  EXPECT_EQ(object.Sprite, 15);
  EXPECT_EQ(object.Aux, -1);
  EXPECT_EQ(object.Spare, 0xC3);
  std::array<uint8_t, kObjectBytes> out{};
  PackObject(object, out.data());
  EXPECT_EQ(out, in);
}

}  // namespace
}  // namespace vorbalix
