// The five saved-game slots of games.dat: their names, saving, checking and loading a slot.
#include "records/savedgames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "draw/sprites.h"
#include "platform/little_endian.h"
#include "platform/platform.h"
#include "platform/program_name.h"
#include "records/datafiles.h"
#include "records/gameslot.h"
#include "records/safefiles.h"
#include "state/party.h"

namespace vorbalix {

// Moves saved games between the globals of the running game (Level, Ports, Man, Chap, Party,
// SaveTime) and 503-byte records in games.dat. StoreGame gathers the globals into a GameSlot,
// packs it and has it written through the journal under the file's lock. LoadGame goes the other
// way and checks the unpacked record before it changes a global. Both share GameName: a slot's
// name must be in it before StoreGame runs, and ReadGameNames and LoadGame refresh it from the
// file.
char GameName[kSlots][kSlotNameBytes] = {};

namespace {

// The places every game starts from (den, hero's start) and the state of a new game.
constexpr Object kStartHero{111, 153, DIR_RIGHT, SPR_HERO_RIGHT, FLIP_NONE, 0};
// The fifth value is Aux, for a monster +1 or -1, the two that CheckActors accepts. DIR_NONE marks
// a monster that is not out, so this table has to agree with the ActiveMonsters of a new game.
constexpr Object kStartMonsters[kMonsters] = {
    {87, 140, DIR_NONE, 11, +1, 0},
    {91, 153, DIR_NONE, 12, -1, 0},
    {87, 166, DIR_NONE, 13, +1, 0},
    {91, 153, DIR_NONE, 14, -1, 0},
};

// Fields not set here stay zero from the braces, among them the item states, so ItemPlaceHolds
// asks nothing of the item coordinates of a new game.
PartyRecord StartState() {
  PartyRecord state{};
  state.MazeNo = 1;
  state.LevelNo = 1;
  state.ColorSetNo = 1;
  state.SoundOn = 1;
  state.Hunting = 1;
  state.Lives = kStartLives;
  state.Tempo = kStartTempo;
  state.DotsLeft = 182;
  state.ReleaseTimer = 72;
  state.BonusTimer = 630;
  state.FruitTimer = 810;
  return state;
}

// The last test has no upper bound, so each code from CELL_PILL to 255 passes.
bool HasSprite(uint8_t code) {
  return code < kSpriteCount || code == CELL_TUNNEL || code >= CELL_PILL;
}

// The whole sprite has to fit, not just its corner: the lowest Y that passes is 200 -
// kSpriteHeight.
bool OnScreen(const Object& actor) {
  return actor.Y >= 0 && actor.Y + kSpriteHeight <= 200 && actor.X >= 0 &&
         actor.X + kSpriteWidth <= platform::kScreenWidth;
}

// A fruit or bonus item lying on the maze sits exactly on a grid cell, and what it covers is
// written back into that cell when it goes.
bool ItemPlaceHolds(uint8_t state, int16_t y, int16_t x, uint8_t under) {
  // Only state 1 has an item lying on the maze; in the other states the coordinates and the
  // covered cell may hold anything.
  if (state != 1) return true;
  // Rows are 11 apart counted from 12: y = 34 leaves 22 % 11 = 0 and passes, 35 leaves 1. The
  // range test is needed as well, since the remainder is also 0 for multiples below the first row
  // (1 gives -11).
  const bool row_ok = y >= GetRowCoord(0) && y <= GetRowCoord(kRows - 1) && (y - 12) % 11 == 0;
  const bool col_ok = x >= GetColCoord(0) && x <= GetColCoord(kCols - 1) && (x - 10) % 13 == 0;
  return row_ok && col_ok && HasSprite(under);
}

// Reports the first fault found, going through the hero and then the monsters for what they share,
// then through Aux, which means a flip for the hero and a sign for a monster.
SlotFault CheckActors(const GameSlot& slot) {
  const Object* actors[1 + kMonsters] = {&slot.Hero, &slot.Monsters[0], &slot.Monsters[1],
                                         &slot.Monsters[2], &slot.Monsters[3]};
  for (const Object* actor : actors) {
    if (!OnScreen(*actor)) return SlotFault::kPosition;
    if (actor->Dir > DIR_DOWN) return SlotFault::kDirection;
    if (actor->Sprite >= kSpriteCount) return SlotFault::kSprite;
  }
  if (slot.Hero.Aux < FLIP_NONE || slot.Hero.Aux > FLIP_BOTH) return SlotFault::kAux;
  int out = 0;
  for (const Object& monster : slot.Monsters) {
    if (monster.Aux != 1 && monster.Aux != -1) return SlotFault::kAux;
    if (monster.Dir != DIR_NONE) ++out;
  }
  // The stored count must match the monsters that have a direction: with two of them moving, only
  // 2 passes.
  if (slot.State.ActiveMonsters != out) return SlotFault::kActiveMonsters;
  return SlotFault::kPossible;
}

SlotFault CheckState(const PartyRecord& s) {
  // Mazes and colour sets count from 1, so 0 can't come from a real game.
  if (s.MazeNo == 0 || s.ColorSetNo == 0) return SlotFault::kMazeOrColorSet;
  if (s.Tempo <= 0) return SlotFault::kTempo;
  if (s.DotsLeft < 0) return SlotFault::kDotsLeft;
  if (s.Lives > 99) return SlotFault::kLives;
  if (s.Bombs > 99) return SlotFault::kBombs;
  if (s.EatenCount > kMonsters) return SlotFault::kEatenCount;
  if (s.BonusState > 2 || s.FruitState > 2) return SlotFault::kItemState;
  if (!ItemPlaceHolds(s.BonusState, s.BonusY, s.BonusX, s.BonusUnder) ||
      !ItemPlaceHolds(s.FruitState, s.FruitY, s.FruitX, s.FruitUnder)) {
    return SlotFault::kItemPlace;
  }
  const bool known_effect = s.Effect == EFFECT_NONE || s.Effect == EFFECT_FREEZE ||
                            s.Effect == EFFECT_HIDEWALLS || s.Effect == EFFECT_RELEASE;
  return known_effect ? SlotFault::kPossible : SlotFault::kEffect;
}

}  // namespace

// out503 must have room for kSlotBytes. Numbers go out low byte first whatever the host's order,
// and a negative tunnel value keeps its bits through the cast, so UnpackGameSlot gets the same
// value back.
void PackGameSlot(const GameSlot& slot, uint8_t* out503) {
  std::memcpy(out503, slot.Name, kSlotNameBytes);
  std::memcpy(out503 + kSlotGridAt, slot.Grid, kCells);
  for (int k = 0; k < 6; ++k)
    platform::PutLe16(out503 + kSlotPortsAt + 2 * k, static_cast<uint16_t>(slot.Tunnels[k]));
  PackObject(slot.Hero, out503 + kSlotManAt);
  for (int i = 0; i < kMonsters; ++i) {
    PackObject(slot.Monsters[i], out503 + kSlotChapAt + kObjectBytes * i);
  }
  PackParty(slot.State, out503 + kSlotPartyAt);
}

// Takes the bytes as they are and judges nothing but the name's end; run CheckGameSlot before
// using the result.
GameSlot UnpackGameSlot(const uint8_t* in503) {
  GameSlot slot{};
  std::memcpy(slot.Name, in503, kSlotNameBytes);
  // The last byte is forced to zero, which leaves at most 7 characters of name.
  slot.Name[kSlotNameBytes - 1] = 0;
  std::memcpy(slot.Grid, in503 + kSlotGridAt, kCells);
  for (int k = 0; k < 6; ++k)
    slot.Tunnels[k] = static_cast<int16_t>(platform::GetLe16(in503 + kSlotPortsAt + 2 * k));
  slot.Hero = UnpackObject(in503 + kSlotManAt);
  for (int i = 0; i < kMonsters; ++i) {
    slot.Monsters[i] = UnpackObject(in503 + kSlotChapAt + kObjectBytes * i);
  }
  slot.State = UnpackParty(in503 + kSlotPartyAt);
  return slot;
}

GameSlot EmptyGameSlot(const uint8_t* grid) {
  GameSlot slot{};
  // Copies four letters without a terminator; the zeros from the braces above end the name.
  std::memcpy(slot.Name, "Void", 4);
  std::memcpy(slot.Grid, grid, kCells);
  slot.Hero = kStartHero;
  std::copy(std::begin(kStartMonsters), std::end(kStartMonsters), slot.Monsters);
  slot.State = StartState();
  return slot;
}

// The checks run in the order grid, tunnels, actors, state, and the first fault is the one
// returned.
SlotFault CheckGameSlot(const GameSlot& slot) {
  if (!std::all_of(std::begin(slot.Grid), std::end(slot.Grid), HasSprite)) {
    return SlotFault::kCellCode;
  }
  const auto in_range = [](int16_t v) { return v >= 0 && v <= PortOfRow(kRows - 1); };
  if (!std::all_of(std::begin(slot.Tunnels), std::end(slot.Tunnels), in_range)) {
    return SlotFault::kTunnel;
  }
  const SlotFault actors = CheckActors(slot);
  return actors != SlotFault::kPossible ? actors : CheckState(slot.State);
}

void ReadGameNames() {
  std::string games;
  if (fGames != nullptr) ReadAgain(fGames, kGamesName, kGamesFileBytes, &games);
  for (int n = 0; n < kSlots; ++n) {
    char* name = GameName[n];
    std::memset(name, 0, kSlotNameBytes);
    const size_t at = size_t{kSlotBytes} * static_cast<size_t>(n);
    // A short file gives what it has: with 1010 bytes, slot 2 starts at 1006 and gets 4 bytes, and
    // slots 3 and 4 stay empty. The size test also keeps the subtraction from wrapping and copy
    // from throwing.
    if (games.size() > at)
      games.copy(name, std::min<size_t>(kSlotNameBytes, games.size() - at), at);
    name[kSlotNameBytes - 1] = 0;  // a name without its terminator stays within its field
  }
}

bool StoreGame(int16_t slot) {
  if (slot < 0 || slot >= kSlots || fGames == nullptr) return false;
  // The stored timers are the ticks left; the FreeTime that follows turns them back.
  for (int k = 0; k < kTimerCount; ++k) {
    // This changes the live Party, and has to happen before Party is copied into the record below.
    TimerField(Party, k) = static_cast<uint16_t>(SaveTime[k]);
  }
  GameSlot record{};
  std::memcpy(record.Name, GameName[slot], kSlotNameBytes);
  record.Name[kSlotNameBytes - 1] = 0;
  std::memcpy(record.Grid, Level, kCells);
  std::copy(std::begin(Ports), std::end(Ports), record.Tunnels);
  record.Hero = Man;
  std::copy(std::begin(Chap), std::end(Chap), record.Monsters);
  record.State = Party;
  uint8_t bytes[kSlotBytes];
  PackGameSlot(record, bytes);
  // One save at a time among the games in this directory: the journal's name is shared.
  const Locked locked = LockFile(fGames, GamesPath(), kGamesName);
  // When the lock is busy the && skips the write and errno keeps this value, which the message
  // below reads as a held lock.
  errno = EWOULDBLOCK;
  const bool saved = locked != Locked::kBusy && WriteSlotJournaled(fGames, slot, bytes);
  // Kept aside at once, because the calls before the message may change errno.
  const int error = errno;
  if (saved)
    WroteOwn(kGamesName, size_t{kSlotBytes} * static_cast<size_t>(slot), bytes, kSlotBytes);
  if (locked == Locked::kYes) UnlockFile(fGames);
  if (!saved) {
    std::fprintf(stderr, "%sthe game could not be saved in slot %d of %s: %s\n",
                 platform::MessagePrefix().c_str(), slot + 1, kGamesName,
                 error == EWOULDBLOCK ? "another program holds its lock" : std::strerror(error));
  }
  return saved;
}

uint8_t LoadGame(int16_t slot) {
  if (slot < 0 || slot >= kSlots || fGames == nullptr) return 0;
  // Never half of a slot another game is saving: a slot that stays locked is not read.
  const Locked locked = LockFile(fGames, GamesPath(), kGamesName);
  std::string games;
  const size_t at = size_t{kSlotBytes} * static_cast<size_t>(slot);
  // The file must hold the slot to its last byte: slot 4 needs 2012 + 503 = 2515 bytes. Unpacking
  // works on this copy, so the lock can go first.
  const bool read = locked != Locked::kBusy &&
                    ReadAgain(fGames, kGamesName, kGamesFileBytes, &games) &&
                    games.size() >= at + kSlotBytes;
  if (locked == Locked::kYes) UnlockFile(fGames);
  if (!read) return 0;
  const GameSlot record = UnpackGameSlot(reinterpret_cast<const uint8_t*>(games.data()) + at);
  // An impossible record is refused whole: the game in progress stays as it was.
  if (CheckGameSlot(record) != SlotFault::kPossible) return 0;
  // Past this point nothing returns early, so the globals change together.
  std::memcpy(GameName[slot], record.Name, kSlotNameBytes);
  std::memcpy(Level, record.Grid, kCells);
  std::copy(std::begin(record.Tunnels), std::end(record.Tunnels), Ports);
  Man = record.Hero;
  std::copy(std::begin(record.Monsters), std::end(record.Monsters), Chap);
  Party = record.State;
  // Has to follow the assignment to Party, whose timer fields now hold the saved ticks; it undoes
  // the loop at the start of StoreGame.
  for (int k = 0; k < kTimerCount; ++k) {
    SaveTime[k] = static_cast<int16_t>(TimerField(Party, k));
  }
  return 1;
}

}  // namespace vorbalix
