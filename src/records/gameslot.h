// One saved-game slot of games.dat (503 bytes): its parts, its stored form and its checks.
#pragma once

#include <cstdint>

#include "records/savedgames.h"
#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"

namespace vorbalix {

struct GameSlot {
  char Name[kSlotNameBytes];  // CP866, zero-terminated, at most 7 characters
  uint8_t Grid[kCells];
  int16_t Tunnels[6];
  Object Hero;
  Object Monsters[kMonsters];
  PartyRecord State;  // the five timer fields hold the remaining ticks
};

// Byte offsets of the parts in the stored slot.
constexpr int kSlotGridAt = 8;
constexpr int kSlotPortsAt = 399;
constexpr int kSlotManAt = 411;
constexpr int kSlotChapAt = 419;
constexpr int kSlotPartyAt = 451;
static_assert(kSlotPartyAt + static_cast<int>(kPartyBytes) == kSlotBytes);

void PackGameSlot(const GameSlot& slot, uint8_t* out503);
// The name comes back terminated within its field, whatever the bytes held.
GameSlot UnpackGameSlot(const uint8_t* in503);

// The empty slot that a new games.dat holds: "Void", the grid as `grid`, the start of a game.
GameSlot EmptyGameSlot(const uint8_t* grid);

// Why a slot cannot be a game in progress; kPossible when it can.
enum class SlotFault {
  kPossible,
  kCellCode,  // a grid cell without a sprite
  kTunnel,    // a tunnel value outside 0..176
  kPosition,  // an actor whose 13x11 sprite would leave the screen
  kDirection,
  kSprite,
  kAux,             // hero mirror mode above 3, or a monster step other than +1/-1
  kActiveMonsters,  // above 4, or not the number of monsters out of the den
  kTempo,
  kLives,
  kBombs,
  kEatenCount,
  kItemState,  // BonusState or FruitState above 2
  kItemPlace,  // an item on the maze whose place is not a cell of the grid
  kEffect,
  kMazeOrColorSet,  // MazeNo or ColorSetNo 0
  kDotsLeft,
};
SlotFault CheckGameSlot(const GameSlot& slot);

}  // namespace vorbalix
