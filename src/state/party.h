// The game state record Party (52 bytes, stored byte for byte in saved games), BonusScore,
// SaveTime.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorbalix {

struct PartyRecord {
  uint32_t MazeNo;         // 0x00
  uint32_t LevelNo;        // 0x04
  uint32_t ColorSetNo;     // 0x08
  uint8_t SoundOn;         // 0x0C
  uint8_t Hunting;         // 0x0D
  uint8_t Lives;           // 0x0E
  uint8_t Reserved0F;      // 0x0F, kept as stored
  int16_t Tempo;           // 0x10
  int16_t DotsLeft;        // 0x12
  uint32_t Score;          // 0x14
  uint8_t Bombs;           // 0x18
  uint8_t EatenCount;      // 0x19
  uint8_t Effect;          // 0x1A
  uint8_t ActiveMonsters;  // 0x1B
  uint8_t InTunnel;        // 0x1C
  uint8_t BonusUnder;      // 0x1D
  uint8_t BonusState;      // 0x1E
  uint8_t FruitUnder;      // 0x1F
  uint8_t FruitState;      // 0x20
  uint8_t Reserved21;      // 0x21, kept as stored
  int16_t BonusY;          // 0x22
  int16_t BonusX;          // 0x24
  int16_t FruitY;          // 0x26
  int16_t FruitX;          // 0x28
  uint16_t ReleaseTimer;   // 0x2A
  uint16_t FrightTimer;    // 0x2C
  uint16_t BonusTimer;     // 0x2E
  uint16_t FruitTimer;     // 0x30
  uint16_t EffectTimer;    // 0x32
};

static_assert(sizeof(PartyRecord) == 52);
static_assert(offsetof(PartyRecord, SoundOn) == 0x0C);
static_assert(offsetof(PartyRecord, Tempo) == 0x10);
static_assert(offsetof(PartyRecord, Score) == 0x14);
static_assert(offsetof(PartyRecord, Bombs) == 0x18);
static_assert(offsetof(PartyRecord, BonusY) == 0x22);
static_assert(offsetof(PartyRecord, ReleaseTimer) == 0x2A);
static_assert(offsetof(PartyRecord, EffectTimer) == 0x32);

constexpr size_t kPartyBytes = 52;
constexpr int kTimerCount = 5;

// Effect codes (the bonus items that start them).
constexpr uint8_t EFFECT_NONE = 0;
constexpr uint8_t EFFECT_FREEZE = 54;
constexpr uint8_t EFFECT_HIDEWALLS = 56;
constexpr uint8_t EFFECT_RELEASE = 59;

// A new game's Tempo (ms per frame) and lives.
constexpr int16_t kStartTempo = 18;
constexpr uint8_t kStartLives = 3;

extern PartyRecord Party;
// The score above which the next extra life is given; it moves on by kExtraLifeStep each time.
constexpr uint32_t kExtraLifeStep = 10000;
extern uint32_t BonusScore;
extern int16_t SaveTime[kTimerCount];

// The five timers in their fixed order: release, fright, bonus, fruit, effect.
uint16_t& TimerField(PartyRecord& party, int k);

// The stored form, field by field, little-endian.
void PackParty(const PartyRecord& party, uint8_t* out52);
PartyRecord UnpackParty(const uint8_t* in52);

}  // namespace vorbalix
