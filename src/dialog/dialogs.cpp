// The question and message windows, the measure of their text, and the menu selector slide.
#include "dialog/dialogs.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "dialog/keyboard.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "screen/graph.h"
#include "screen/text.h"

namespace vorbalix {
namespace {

constexpr auto kLegend = CP866("$Enter$ Esc\n $Да$   Нет");
constexpr int kLegendChars = 9;
constexpr int16_t kLegendX = 124;  // its 72 pixels centred on the screen's middle column
constexpr uint8_t kFrameColour = 14;
constexpr uint8_t kFillColour = 0;
constexpr uint8_t kTextColour = 14;
constexpr uint8_t kTextHighlight = 11;
constexpr uint8_t kLegendHighlight = 2;

int16_t Clamp16(int v) {
  return static_cast<int16_t>(
      std::clamp<int>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// The saved area under the window: the part of the window and its shadow that is on the screen
// (all of it for any question within the size limit).
struct SavedArea {
  int16_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  std::vector<uint8_t> pixels;
};

SavedArea SaveArea(int x1, int y1, int x2, int y2) {
  SavedArea area;
  area.x1 = Clamp16(std::max(x1, 0));
  area.y1 = Clamp16(std::max(y1, 0));
  area.x2 = Clamp16(std::min(x2, static_cast<int>(kMaxX)));
  area.y2 = Clamp16(std::min(y2, static_cast<int>(kMaxY)));
  if (area.x1 > area.x2 || area.y1 > area.y2) return area;
  area.pixels.resize(imagesize(area.x1, area.y1, area.x2, area.y2));
  getimage(area.x1, static_cast<uint8_t>(area.y1), area.x2, static_cast<uint8_t>(area.y2),
           area.pixels.data());
  return area;
}

void RestoreArea(const SavedArea& area) {
  if (area.pixels.empty()) return;
  putimage(area.x1, static_cast<uint8_t>(area.y1), area.x2, static_cast<uint8_t>(area.y2),
           area.pixels.data());
}

// Sets pixel (x, to) to the colour of pixel (x, from) along the strip's columns on the screen;
// both rows are on the screen.
void CopyRow(int x1, int x2, int from, int to) {
  for (int x = std::max(x1, 0); x <= std::min(x2, static_cast<int>(kMaxX)); ++x) {
    putpixel(static_cast<int16_t>(x), static_cast<uint8_t>(to),
             getpixel(static_cast<int16_t>(x), static_cast<uint8_t>(from)));
  }
}

}  // namespace

int16_t seglen(const char* text, int16_t* lines) {
  int longest = 0, current = 0, count = 0;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == 0) {
      ++count;
      longest = std::max(longest, current);
      current = 0;
      if (*p == 0) break;
    } else {
      ++current;
    }
  }
  *lines = Clamp16(count);
  return Clamp16(longest);
}

uint8_t Ask(const char* text) {
  int16_t lines = 0;
  const int chars = std::max<int>(seglen(text, &lines), kLegendChars);
  const int width = chars * 8 + 12;
  const int height = lines * 12 + 36;
  // Halving rounds down, also for a window wider than the screen.
  const int x1 = (platform::kScreenWidth - width) >> 1;
  const int y1 = (platform::kScreenHeight - height) >> 1;
  const int x2 = x1 + width;
  const int y2 = y1 + height;

  const SavedArea saved = SaveArea(x1, y1, x2, y2);
  // The window's shadow reaches x2 and y2, the edges of the saved area.
  Window(Clamp16(x1), Clamp16(y1), Clamp16(x2 - 6), Clamp16(y2 - 6), kFrameColour, kFillColour);
  Print(Clamp16(x1 + 4), Clamp16(y1 + 4), kTextColour, kTextHighlight, text);
  Print(kLegendX, Clamp16(y1 + lines * 12 + 4), kTextColour, kLegendHighlight, kLegend);

  Clear_Buf();
  uint8_t answer = 0;
  for (;;) {
    const uint16_t key = Get_Key();
    if (key == KEY_ENTER || key == KEY_ESC) {
      answer = key == KEY_ENTER ? 1 : 0;
      break;
    }
  }
  RestoreArea(saved);
  return answer;
}

void Tell(const char* text) {
  int16_t lines = 0;
  const int width = seglen(text, &lines) * 8 + 12;
  const int height = lines * 12 + 22;
  const int x1 = (platform::kScreenWidth - width) >> 1;
  const int y1 = (platform::kScreenHeight - height) >> 1;
  const SavedArea saved = SaveArea(x1, y1, x1 + width, y1 + height);
  Window(Clamp16(x1), Clamp16(y1), Clamp16(x1 + width - 6), Clamp16(y1 + height - 6), kFrameColour,
         kFillColour);
  Print(Clamp16(x1 + 4), Clamp16(y1 + 4), kTextColour, kTextHighlight, text);
  Clear_Buf();
  Get_Key();
  RestoreArea(saved);
}

void MoveSelector(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dy) {
  const int height = y2 - y1 + 1;
  // Each step moves the strip one row; the row it leaves keeps its colour. Only copies between
  // rows of the screen are made, and steps that reach no row of the screen stop the slide.
  if (dy > 0) {
    for (int top = y1; top < y1 + dy && top < kMaxY; ++top) {
      for (int r = std::min(top + height, static_cast<int>(kMaxY)); r >= std::max(top + 1, 1);
           --r) {
        CopyRow(x1, x2, r - 1, r);
      }
    }
  } else if (dy < 0) {
    for (int top = y1; top > y1 + dy && top + height > 1; --top) {
      for (int r = std::max(top, 1); r <= std::min(top + height - 1, static_cast<int>(kMaxY));
           ++r) {
        CopyRow(x1, x2, r, r - 1);
      }
    }
  }
}

}  // namespace vorbalix
