// The list of saved games: choosing a slot with its name shown, naming it, saving into it.
#include "screens/gamelist.h"

#include "dialog/dialogs.h"
#include "dialog/keyboard.h"
#include "platform/cp866.h"
#include "records/datafiles.h"
#include "records/savedgames.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "screens/scoretable.h"

namespace vorbalix {

namespace {

constexpr auto kNotSaved = CP866("Игра не записана!");
constexpr int16_t kListX = 190;
constexpr int16_t kListY = 50;
constexpr int16_t kListStep = 12;
constexpr int16_t kMarkerX1 = 170;
constexpr int16_t kMarkerX2 = 186;
constexpr uint8_t kListColor = 15;

void ShowSlotNames() {
  ReadGameNames();
  for (int n = 0; n < kSlots; ++n) {
    Print(kListX, static_cast<int16_t>(kListY + kListStep * n), kListColor, kListColor,
          GameName[n]);
  }
}

// Takes the slot the marker leaves, which is why ChooseSlot passes n before changing it: going
// down from slot 1 gives top 62 and dy 12.
void MoveMarker(int n, int16_t dy) {
  const int16_t top = static_cast<int16_t>(kListY + kListStep * n);
  MoveSelector(kMarkerX1, top, kMarkerX2, static_cast<int16_t>(top + kListStep), dy);
}

// The slot chosen with the cursor keys and Enter, or -1 for Esc.
int ChooseSlot() {
  // The choice starts at the first slot and stops at either end without wrapping; other keys are
  // ignored.
  int n = 0;
  for (;;) {
    const uint16_t key = Get_Key();
    if (key == KEY_UP && n > 0) {
      MoveMarker(n--, -kListStep);
    } else if (key == KEY_DOWN && n < kSlots - 1) {
      MoveMarker(n++, kListStep);
    } else if (key == KEY_ESC) {
      return -1;
    } else if (key == KEY_ENTER) {
      return n;
    }
  }
}

}  // namespace

uint8_t SelectGame(uint8_t saving) {
  // Without an open games file the function returns before the list picture replaces the screen.
  if (GamesFile != 1 || fGames == nullptr) return 0;
  if (ReadPCX("list.dat") != PCX_OK) return 0;
  ShowSlotNames();
  const int n = ChooseSlot();
  if (n < 0) return 0;
  if (saving) {
    Print(8, 190, kListColor, kListColor, kNamePrompt);
    // The name is edited in place in GameName, one byte being kept for the terminator. InputName's
    // key is ignored, so Esc here ends the typing but still returns the slot.
    InputName(kListX, static_cast<int16_t>(kListY + kListStep * n), GameName[n],
              kSlotNameBytes - 1);
  }
  // One is added so that 0 can mean nothing chosen; SaveGame takes the slot counted from 0.
  return static_cast<uint8_t>(n + 1);
}

void SaveGame(int16_t slot) {
  // A slot out of range is dropped silently; only a failed StoreGame brings the message.
  if (slot < 0 || slot >= kSlots || fGames == nullptr) return;
  if (!StoreGame(slot)) Tell(kNotSaved);
}

}  // namespace vorbalix
