// The score table screen: the ten best after a game, the name entry and the date text.
#include "screens/scoretable.h"

#include <algorithm>
#include <cstring>

#include "dialog/dialogs.h"
#include "dialog/keyboard.h"
#include "draw/mazedraw.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "records/datafiles.h"
#include "records/scores.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "state/party.h"

namespace vorbalix {

namespace {

constexpr auto kNotWritten = CP866("Таблица не записана!");
constexpr int kNameChars = 11;
constexpr int16_t kTableTop = 60;
constexpr int16_t kRowStep = 12;
constexpr uint8_t kTextColor = 15;

// Ten digits and the terminator: a 32-bit value from a damaged file is shown whole.
char NumText[11];

bool Accepted(uint16_t key) {
  const auto in = [key](uint16_t low, uint16_t high) { return key >= low && key <= high; };
  return in(0x41, 0x5A) || in(0x61, 0x7A) || in(0x30, 0x39) || in(0x80, 0xAF) || in(0xE0, 0xF0) ||
         key == 0x20;
}

void ClearField(int16_t x, int16_t y, int16_t max) {
  bar(x, y, static_cast<int16_t>(x + 8 * max), static_cast<int16_t>(y + 11), 0);
}

void PrintEntry(int k) {
  const ScoreEntry& entry = Best[k];
  const int16_t y = static_cast<int16_t>(kTableTop + kRowStep * k);
  Print(8, y, kTextColor, kTextColor, entry.PlayerName);
  ultoa_(entry.Points, NumText, 0);
  Print(104, y, kTextColor, kTextColor, NumText);
  ultoa_(entry.LevelReached, NumText, 0);
  Print(192, y, kTextColor, kTextColor, NumText);
  FormDate(entry.Day, entry.Month, entry.Year, NumText);
  Print(240, y, kTextColor, kTextColor, NumText);
}

}  // namespace

void WriteScoreTable() {
  if (ScoreFile == 0 || Party.Score == 0) return;
  const int16_t row = EnterScore(Party.Score, Party.LevelNo);
  if (row >= 0) ShowScoreTable(row);
}

void ShowScoreTable(int16_t row) {
  if (ReadPCX("best.dat") != PCX_OK) return;
  bar(0, 54, kMaxX, kMaxY, 0);
  if (ScoreFile == 1) {
    Window(2, 54, 312, 184, 255, 0);
    for (int k = 0; k < kBestCount; ++k) PrintEntry(k);
    if (row >= 0 && row < kBestCount) {
      Print(8, 190, kTextColor, 11, kNamePrompt);
      Best[row].PlayerName[0] = 0;
      try {
        InputName(8, static_cast<int16_t>(kTableTop + kRowStep * row), Best[row].PlayerName,
                  kNameChars);
      } catch (const platform::RunEnded&) {
        // The window closed (or the run was told to end) while the name was typed: the score
        // was earned, so it is kept with the name as far as it got.
        SaveScoreTable(row);
        throw;
      }
      if (!SaveScoreTable(row)) Tell(kNotWritten);
      Set_Key(1, KEY_ENTER);
    }
  }
  Get_Key();
  Clear_Buf();
}

namespace {

// The keyboard layout beside the picture for as long as a name is typed.
struct LayoutShown {
  LayoutShown() { platform::ShowStatus(platform::Status::kTypingName); }
  ~LayoutShown() { platform::ShowStatus(platform::Status::kNone); }
  LayoutShown(const LayoutShown&) = delete;
  LayoutShown& operator=(const LayoutShown&) = delete;
};

}  // namespace

uint16_t InputName(int16_t x, int16_t y, char* text, int16_t max) {
  const LayoutShown layout;
  max = std::max<int16_t>(max, 0);
  int16_t position = 0;
  if (text[0] == 0) {
    ClearField(x, y, max);
  } else {
    position = static_cast<int16_t>(strnlen(text, static_cast<size_t>(max)));
    text[position] = 0;
  }
  for (;;) {
    Print(x, y, kTextColor, kTextColor, text);
    ShowCursor(x, y, position);
    const uint16_t key = Get_Key();
    ShowCursor(x, y, position);
    if (key == KEY_BACKSPACE) {
      if (position > 0) {
        text[position - 1] = 0;
        ClearField(x, y, max);
        --position;
      }
    } else if (key == KEY_ENTER || key == KEY_ESC) {
      return key;  // Esc keeps the text as typed
    } else if (position < max && Accepted(key)) {
      text[position++] = static_cast<char>(key);
      text[position] = 0;
    }
  }
}

void ShowCursor(int16_t x, int16_t y, int16_t position) {
  const int16_t left = static_cast<int16_t>(x + 8 * position);
  chand(left, y, static_cast<int16_t>(left + 1), static_cast<int16_t>(y + 8), 255, 2);
}

void FormDate(uint8_t day, uint8_t month, uint16_t year, char* text) {
  // Two digits each; a damaged date from the file shows its last two and stays in its 8 bytes.
  const auto two = [](char* at, unsigned value) {
    at[0] = static_cast<char>('0' + value / 10 % 10);
    at[1] = static_cast<char>('0' + value % 10);
  };
  two(text, day);
  text[2] = '/';
  two(text + 3, month);
  text[5] = '/';
  two(text + 6, year % 100u);
  text[8] = 0;
}

}  // namespace vorbalix
