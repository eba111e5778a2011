// The game state record Party, BonusScore, SaveTime, and the record's stored form.
#include "state/party.h"

#include "platform/little_endian.h"

namespace vorbalix {

// Keeps the running game's state in globals and turns a PartyRecord into 52 little-endian bytes
// and back. PackParty and UnpackParty each wrap the caller's buffer in a cursor and hand it to
// Transfer, which visits the fields in stored order. The type of each field picks the overload,
// and so how many bytes the cursor moves.
PartyRecord Party{};
uint32_t BonusScore = 0;
int16_t SaveTime[kTimerCount] = {};

// Returns a reference, so callers can also set a timer through it. Any k outside 0 to 3, negative
// ones included, gives EffectTimer.
uint16_t& TimerField(PartyRecord& party, int k) {
  switch (k) {
    case 0:
      return party.ReleaseTimer;
    case 1:
      return party.FrightTimer;
    case 2:
      return party.BonusTimer;
    case 3:
      return party.FruitTimer;
    default:
      return party.EffectTimer;
  }
}

namespace {

// Writes and reads little-endian fields at a moving offset, in the record's field order.
struct Writer {
  uint8_t* out;
  size_t at = 0;
  void U8(uint8_t v) { out[at++] = v; }
  void U16(uint16_t v) {
    platform::PutLe16(out + at, v);
    at += 2;
  }
  void U32(uint32_t v) {
    platform::PutLe32(out + at, v);
    at += 4;
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
};

struct Reader {
  const uint8_t* in;
  size_t at = 0;
  uint8_t U8() { return in[at++]; }
  uint16_t U16() {
    // The offset moves first so that the value can be returned directly, hence the - 2.
    at += 2;
    return platform::GetLe16(in + at - 2);
  }
  uint32_t U32() {
    at += 4;
    return platform::GetLe32(in + at - 4);
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
};

// One field list serves both directions, so the two can never disagree on the layout.
template <typename Io, typename Record>
void Transfer(Io& io, Record& p) {
  // This order is the saved format: three 4-byte fields and four single bytes put Tempo at 16, its
  // 0x10 in the record. Swapping fields here would make older saves read wrongly.
  io(p.MazeNo);
  io(p.LevelNo);
  io(p.ColorSetNo);
  io(p.SoundOn);
  io(p.Hunting);
  io(p.Lives);
  io(p.Reserved0F);
  io(p.Tempo);
  io(p.DotsLeft);
  io(p.Score);
  io(p.Bombs);
  io(p.EatenCount);
  io(p.Effect);
  io(p.ActiveMonsters);
  io(p.InTunnel);
  io(p.BonusUnder);
  io(p.BonusState);
  io(p.FruitUnder);
  io(p.FruitState);
  io(p.Reserved21);
  io(p.BonusY);
  io(p.BonusX);
  io(p.FruitY);
  io(p.FruitX);
  io(p.ReleaseTimer);
  io(p.FrightTimer);
  io(p.BonusTimer);
  io(p.FruitTimer);
  io(p.EffectTimer);
}

struct Pack {
  Writer w;
  void operator()(uint8_t v) { w.U8(v); }
  void operator()(uint16_t v) { w.U16(v); }
  void operator()(int16_t v) { w.I16(v); }
  void operator()(uint32_t v) { w.U32(v); }
};

// The references need the exact field type, so a field of a type without an overload does not
// compile.
struct Unpack {
  Reader r;
  void operator()(uint8_t& v) { v = r.U8(); }
  void operator()(uint16_t& v) { v = r.U16(); }
  void operator()(int16_t& v) { v = r.I16(); }
  void operator()(uint32_t& v) { v = r.U32(); }
};

}  // namespace

void PackParty(const PartyRecord& party, uint8_t* out52) {
  Pack pack{Writer{out52}};
  Transfer(pack, party);
}

PartyRecord UnpackParty(const uint8_t* in52) {
  PartyRecord party{};
  Unpack unpack{Reader{in52}};
  Transfer(unpack, party);
  return party;
}

}  // namespace vorbalix
