// The completion screen after the last maze of the level file, with its check code.
#include "screens/completion.h"

#include "dialog/keyboard.h"
#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "records/datafiles.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "screens/checkcode.h"
#include "screens/scoretable.h"
#include "state/party.h"

namespace vorbalix {

namespace {

// Where the player sends the three numbers. It begins the second line of the invitation, which
// with the comma after it must end before the sprites of the right-hand column (x 295).
#define VORBALIX_CONTACT "vb@vorbalix.test"

constexpr auto kHeading = CP866(
    "$П$о$з$д$р$а$в$л$я$ю!\n"
    "Вы прошли всю игру - мир спасен,\n"
    "дракон убит,  принцесса замужем,\n"
    "а Вы потеряли кучу времени :-)");
constexpr auto kScoreLabel = CP866("Ваш счет:");
constexpr auto kDateLabel = CP866("Дата игры:");
constexpr auto kCodeLabel = CP866("Ваш пароль:");
constexpr auto kInvitation = CP866("Прислав эти три числа по адресу\n" VORBALIX_CONTACT
                                   ", Вы можете полу-\n"
                                   "чить дополнительные уровни и ре-\n"
                                   "дактор для создания любого коли-\n"
                                   "чества новых уровней!");
constexpr auto kPrompt = CP866("Нажмите клавишу...");

constexpr int16_t kTextX = 30;
constexpr int16_t kValueX = 126;
// The address line must end before the right-hand column of sprites at x 295.
constexpr int kAddressLineChars = sizeof(VORBALIX_CONTACT) - 1 + 16;
static_assert(kTextX + 8 * kAddressLineChars <= 295);
#undef VORBALIX_CONTACT

void DrawBorders() {
  for (int i = 0; i < 17; ++i) {
    const int16_t y = static_cast<int16_t>(3 + 11 * i);
    DrawSprite(y, 6, static_cast<uint8_t>(22 + i), FLIP_NONE);
    DrawSprite(y, 295, static_cast<uint8_t>(39 + i), FLIP_NONE);
  }
}

void PrintNumbers() {
  Print(kTextX, 58, 37, 34, kScoreLabel);
  ultoa_(Party.Score, NumBuffer, 0);
  Print(kValueX, 58, 11, 11, NumBuffer);
  Print(kTextX, 70, 37, 34, kDateLabel);
  GetDate();
  FormDate(DAY, MON, YEAR, NumBuffer);
  Print(kValueX, 70, 11, 11, NumBuffer);
  Print(kTextX, 82, 37, 34, kCodeLabel);
  GeneratePassword(Party.Score, NumBuffer);
  Print(kValueX, 82, 11, 11, NumBuffer);
}

}  // namespace

void Congratulations() {
  ReadPalette();
  bar(0, 0, kMaxX, kMaxY, 0);
  Window(0, 0, 313, 193, 255, 0);
  DrawBorders();
  Print(kTextX, 10, 14, 11, kHeading);
  PrintNumbers();
  Print(kTextX, 94, 11, 11, kInvitation);
  for (int i = 0; i < kMonsters; ++i) {
    DrawSprite(160, static_cast<int16_t>(134 + 13 * i), static_cast<uint8_t>(11 + i), FLIP_NONE);
  }
  platform::Delay(3000);  // keys pressed meanwhile are thrown away below
  Print(kTextX, 180, 14, 14, kPrompt);
  Clear_Buf();
  Get_Key();
}

void GeneratePassword(uint32_t score, char* text) {
  ultoa_(checkcode::Compute(score, DAY, MON, YEAR), text, 0);
}

}  // namespace vorbalix
