// The picture slideshow: full-screen pictures in turn, by the clock or by key, with a question
// for each picture that cannot be shown.
#include "slideshow/slideshow.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "dialog/dialogs.h"
#include "dialog/keyboard.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "screen/palette.h"
#include "state/party.h"
#include "state/timers.h"

namespace vorbalix {
namespace {

constexpr int16_t kRealSecond = 18;  // the Tempo at which InitDelay counts real seconds

constexpr auto kNoFile = CP866("Нет файла\n             !\nПродолжить?");
constexpr auto kNoMemory = CP866("Ошибка работы с памятью!\nПродолжить?");
constexpr auto kReadError = CP866("Ошибка чтения из\n              \nПродолжить?");
constexpr std::size_t kNoFileField = 13;
constexpr std::size_t kReadErrorField = 14;

// Tempo is 18 for the whole show and back to the game's value however the show ends.
class RealSeconds {
 public:
  RealSeconds() : saved_(Party.Tempo) { Party.Tempo = kRealSecond; }
  ~RealSeconds() { Party.Tempo = saved_; }
  RealSeconds(const RealSeconds&) = delete;
  RealSeconds& operator=(const RealSeconds&) = delete;

 private:
  int16_t saved_;
};

// A question with the file name in the blank field at the start of its second line; a name
// longer than the field is cut to it.
template <std::size_t N>
std::array<char, N> WithName(const cp866::Text<N>& question, std::size_t field, const char* name) {
  std::array<char, N> text = question.bytes;
  const auto line2 = std::find(text.begin(), text.end(), '\n') + 1;
  for (std::size_t k = 0; k < field && name[k] != 0; ++k) line2[k] = name[k];
  return text;
}

// Asks whether to go on after a picture that could not be shown.
bool GoOn(uint8_t failure, const char* name) {
  switch (failure) {
    case PCX_NO_FILE:
      return Ask(WithName(kNoFile, kNoFileField, name).data()) != 0;
    case PCX_NO_MEMORY:
      return Ask(kNoMemory) != 0;
    default:
      return Ask(WithName(kReadError, kReadErrorField, name).data()) != 0;
  }
}

enum class Next { kPage, kEnd };

// Waits out a picture's time or a key; `result` gets the key that ends the show.
Next WaitForPage(int16_t seconds, uint8_t mode, uint16_t* result) {
  const auto deadline = static_cast<int16_t>(InitDelay(seconds));
  Clear_Buf();
  while (!Hit_Key()) {
    if (seconds == 0) break;
    if (CountDelay(deadline) > 0) return Next::kPage;
    platform::WaitForKeyOrTick();
  }
  // With a non-zero mode any key but Enter and Esc stops the clock: the show then waits for one.
  for (;;) {
    const uint16_t key = Get_Key();
    if (mode == 0) {
      *result = key;
      return Next::kEnd;
    }
    if (key == KEY_ENTER) return Next::kPage;
    if (key == KEY_ESC) {
      *result = KEY_ESC;
      return Next::kEnd;
    }
  }
}

}  // namespace

uint16_t SlidePCX(int16_t count, const char* const* names, int16_t* current, int16_t seconds,
                  uint8_t mode) {
  if (count < 1) return KEY_ESC;
  if (*current >= count || *current < 0) *current = 0;
  const RealSeconds real_seconds;
  uint16_t result = KEY_ESC;
  for (;;) {
    const char* name = names[*current];
    const uint8_t shown = ReadPCX(name);
    if (shown != PCX_OK && !GoOn(shown, name)) return KEY_ESC;
    if (WaitForPage(seconds, mode, &result) == Next::kEnd) return result;
    *current = static_cast<int16_t>((*current + 1) % count);
  }
}

}  // namespace vorbalix
