// Tests of the game state record's stored form and its timer fields.
#include "state/party.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace vorbalix {
namespace {

// Pins the byte layout of PartyRecord through a table with one entry per field, giving its name,
// offset, width and accessors. The entries are built from member pointers, so width and signedness
// follow the record's declaration while the offsets are stated by hand. One test packs each field
// alone, another adds up the widths, and the rest check a full round trip and the order of the
// timers.
struct FieldCase {
  const char* name;
  size_t offset;
  int width;
  std::function<void(PartyRecord&, uint32_t)> set;
  std::function<uint32_t(const PartyRecord&)> get;
};

template <typename T>
struct MemberType;
// Only pointers to PartyRecord members match; the primary template has no body, so anything else
// fails to compile.
template <typename T>
struct MemberType<T PartyRecord::*> {
  using type = T;
};

// A field given by its member pointer: values go in and out as unsigned, so signs show as bytes.
template <auto Member>
FieldCase Field(const char* name, size_t offset) {
  using T = typename MemberType<decltype(Member)>::type;
  return FieldCase{name, offset, static_cast<int>(sizeof(T)),
                   [](PartyRecord& p, uint32_t v) { p.*Member = static_cast<T>(v); },
                   [](const PartyRecord& p) {
                     // Going through the unsigned type of the same width prevents sign extension:
                     // a signed byte holding 0xA5 reads back as 0xA5, not 0xFFFFFFA5.
                     return static_cast<uint32_t>(static_cast<std::make_unsigned_t<T>>(p.*Member));
                   }};
}

#define FIELD(f, off) Field<&PartyRecord::f>(#f, off)

const std::array kFields = {
    FIELD(MazeNo, 0x00),       FIELD(LevelNo, 0x04),        FIELD(ColorSetNo, 0x08),
    FIELD(SoundOn, 0x0C),      FIELD(Hunting, 0x0D),        FIELD(Lives, 0x0E),
    FIELD(Reserved0F, 0x0F),   FIELD(Tempo, 0x10),          FIELD(DotsLeft, 0x12),
    FIELD(Score, 0x14),        FIELD(Bombs, 0x18),          FIELD(EatenCount, 0x19),
    FIELD(Effect, 0x1A),       FIELD(ActiveMonsters, 0x1B), FIELD(InTunnel, 0x1C),
    FIELD(BonusUnder, 0x1D),   FIELD(BonusState, 0x1E),     FIELD(FruitUnder, 0x1F),
    FIELD(FruitState, 0x20),   FIELD(Reserved21, 0x21),     FIELD(BonusY, 0x22),
    FIELD(BonusX, 0x24),       FIELD(FruitY, 0x26),         FIELD(FruitX, 0x28),
    FIELD(ReleaseTimer, 0x2A), FIELD(FrightTimer, 0x2C),    FIELD(BonusTimer, 0x2E),
    FIELD(FruitTimer, 0x30),   FIELD(EffectTimer, 0x32),
};

#undef FIELD

TEST(Party, EveryFieldPacksAtItsOffsetLittleEndian) {
  for (const FieldCase& field : kFields) {
    SCOPED_TRACE(field.name);
    // Distinct bytes, with the top bit set in the highest one, so order and sign both show.
    const uint32_t value = field.width == 1 ? 0xA5u : field.width == 2 ? 0xC3B2u : 0xF4E3D2C1u;
    PartyRecord party{};
    field.set(party, value);
    std::array<uint8_t, kPartyBytes> bytes{};
    PackParty(party, bytes.data());
    for (size_t at = 0; at < kPartyBytes; ++at) {
      // With all other fields zero, a 4-byte field at 0x14 must give C1 D2 E3 F4 in bytes 0x14 to
      // 0x17 and 0 elsewhere.
      const bool inside = at >= field.offset && at < field.offset + field.width;
      const uint8_t expected =
          inside ? static_cast<uint8_t>(value >> (8 * (at - field.offset))) : 0;
      EXPECT_EQ(bytes[at], expected) << "byte " << at;
    }
    const PartyRecord back = UnpackParty(bytes.data());
    EXPECT_EQ(field.get(back), value);
  }
}

TEST(Party, FieldsCoverTheWholeRecord) {
  size_t covered = 0;
  // A gap and an overlap of equal size would cancel out in this sum; the offset test above is what
  // fixes each position.
  for (const FieldCase& field : kFields) covered += field.width;
  EXPECT_EQ(covered, kPartyBytes);
}

TEST(Party, UnpackThenPackKeepsEveryByteIncludingReserved) {
  std::array<uint8_t, kPartyBytes> in{};
  // The factor is odd, so no two bytes of the record are equal and a swap shows: 0x91, 0xC8, 0xFF,
  // then 0x36 after wrapping.
  for (size_t i = 0; i < kPartyBytes; ++i) in[i] = static_cast<uint8_t>(0x37 * i + 0x91);
  const PartyRecord party = UnpackParty(in.data());
  EXPECT_EQ(party.Reserved0F, in[0x0F]);
  EXPECT_EQ(party.Reserved21, in[0x21]);
  EXPECT_EQ(party.Tempo, static_cast<int16_t>(in[0x10] | (in[0x11] << 8)));
  std::array<uint8_t, kPartyBytes> out{};
  PackParty(party, out.data());
  EXPECT_EQ(out, in);
}

TEST(Party, TimerFieldsInTheirFixedOrder) {
  PartyRecord party{};
  const std::array<uint16_t*, kTimerCount> expected = {&party.ReleaseTimer, &party.FrightTimer,
                                                       &party.BonusTimer, &party.FruitTimer,
                                                       &party.EffectTimer};
  // Compares addresses, not values: TimerField must return a reference into the given record, so
  // that writing through it changes the timer.
  for (int k = 0; k < kTimerCount; ++k) EXPECT_EQ(&TimerField(party, k), expected[k]) << k;
}

}  // namespace
}  // namespace vorbalix
