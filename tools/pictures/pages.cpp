// The nine pictures of the game, each drawn into the frame buffer with the game's own library.
#include "pictures/pages.h"

#include "draw/sprites.h"
#include "pictures/art.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "screen/graph.h"
#include "screen/text.h"

namespace vorbalix::pictures {

namespace {

// Palette entries of the default palette used here.
constexpr uint8_t kBlack = 0;
constexpr uint8_t kCyan = 11;
constexpr uint8_t kYellow = 14;
constexpr uint8_t kWhite = 15;
constexpr uint8_t kGold = 226;
constexpr uint8_t kDeepBlue = 159;  // darkest of the blues 144-159
constexpr uint8_t kMidBlue = 147;
constexpr uint8_t kDeepViolet = 175;  // darkest of the violets 160-175
constexpr uint8_t kMidViolet = 166;
constexpr uint8_t kDarkGrey = 29;

// Gold lettering: the golds 225-231 with a yellow lit edge.
const Lettering kGoldLetters{4, 225, 231, kYellow, 0, 3};
const Lettering kSmallGold{2, 225, 230, kYellow, 0, 2};

const auto kName = CP866("VORBALIX");

// The strip of the game's corridor, twice the size of the maze: walls above and below, dots.
void Corridor(int y) {
  constexpr int kScale = 2, kCell = 13 * kScale;
  bar(0, static_cast<int16_t>(y), 319, static_cast<int16_t>(y + 3 * 11 * kScale - 1), kBlack);
  for (int x = -6; x < platform::kScreenWidth; x += kCell) {
    DrawSpriteScaled(x, y, SPR_WALL_HORZ, FLIP_NONE, kScale);
    DrawSpriteScaled(x, y + 2 * 11 * kScale, SPR_WALL_HORZ, FLIP_NONE, kScale);
  }
}

void Footer(int page) {
  const auto keys = CP866("$Enter$ - дальше   $Esc$ - выход");
  Print(16, 170, kWhite, kCyan, keys);
  char number[] = "0/5";
  number[0] = static_cast<char>('0' + page);
  Print(280, 170, kDarkGrey, kDarkGrey, number);
}

// The frame and heading every help page shares.
void HelpFrame(int page, const char* heading) {
  Gradient(0, 0, 319, 199, kDeepBlue, kMidBlue);
  Stars(0, 0, 319, 30, 40, 17u * page);
  DrawLetteringCentred(6, heading, kSmallGold);
  Window(6, 30, 307, 186, kGold, kBlack);
  Footer(page);
}

// One line of a help list with its sprite at the left.
void ItemLine(int y, uint8_t sprite, const char* text) {
  DrawSprite(static_cast<int16_t>(y - 2), 16, sprite, FLIP_NONE);
  Print(36, static_cast<int16_t>(y), kWhite, kYellow, text);
}

void HelpControls() {
  HelpFrame(1, CP866("Управление"));
  Print(16, 42, kWhite, kYellow,
        CP866("$Стрелки$    ведут героя по лабиринту\n"
              "$Пробел$     взрывает бомбу\n"
              "$P$ или $З$    пауза (до любой клавиши)\n"
              "$S$ или $Ы$    звук: включить/выключить\n"
              "$F1$         эти страницы помощи\n"
              "$F2$         записать игру\n"
              "$F3$         загрузить записанную игру\n"
              "$Esc$        прервать игру"));
  Print(16, 146, kCyan, kYellow,
        CP866("$Scroll Lock$ или $Alt+Shift$ меняют\nлатинские буквы на русские и назад."));
}

void HelpRules() {
  HelpFrame(2, CP866("Правила и очки"));
  Print(16, 40, kWhite, kYellow,
        CP866("Съешьте все точки - уровень пройден.\n"
              "Монстр, догнавший героя, губит его."));
  ItemLine(70, SPR_DOT, CP866("точка                      $5$"));
  ItemLine(84, SPR_PILL, CP866("таблетка пугает монстров:"));
  ItemLine(98, SPR_SCARED, CP866("монстр   $100$, $200$, $400$, $800$"));
  ItemLine(112, SPR_PILL, CP866("таблетка, если пугать некого $10$"));
  ItemLine(126, SPR_FRUIT + 4, CP866("фрукт                    $200$"));
  Print(16, 142, kCyan, kYellow,
        CP866("Каждые $10 000$ очков - новая жизнь.\n"
              "Каждые 10 уровней игра ускоряется."));
}

void HelpBonuses() {
  HelpFrame(3, CP866("Бонусы"));
  Print(16, 38, kCyan, kYellow, CP866("Раз за уровень появляется бонус:"));
  ItemLine(54, SPR_BOMB, CP866("бомба: $+1$ бомба"));
  ItemLine(68, SPR_BOMBS, CP866("ящик: $+5$ бомб"));
  ItemLine(82, SPR_FREEZE, CP866("часы: монстры стоят $12$ секунд"));
  ItemLine(96, SPR_LIFE, CP866("человечек: $+1$ жизнь"));
  ItemLine(110, SPR_HIDEWALLS, CP866("шар: стены невидимы $12$ секунд"));
  ItemLine(124, SPR_EXIT, CP866("дверь: уровень сразу пройден"));
  ItemLine(138, SPR_DEATH, CP866("крест: герой погибает!"));
  ItemLine(152, SPR_BLAST, CP866("искра: логово открыто $12$ секунд"));
}

void HelpHints() {
  HelpFrame(4, CP866("Бомбы и туннели"));
  Print(16, 42, kWhite, kYellow,
        CP866("$Бомба$ (Пробел) отправляет всех\n"
              "монстров из лабиринта в логово.\n"
              "Запас бомб - вверху экрана:"));
  DrawSprite(64, 256, SPR_BOMB, FLIP_NONE);
  Print(16, 84, kWhite, kYellow,
        CP866("$Туннели$ по краям лабиринта ведут\n"
              "на другую сторону, иногда на\n"
              "другую строку. Монстры в туннели\n"
              "не заходят.\n\n"
              "Таблетки - ваше спасение: берегите\n"
              "их на крайний случай."));
}

void HelpAbout() {
  HelpFrame(5, CP866("Про игру"));
  DrawLetteringCentred(40, kName, kSmallGold);
  Print(16, 66, kWhite, kYellow,
        CP866("Лабиринт, точки, таблетки и четыре\n"
              "монстра. Лабиринтов больше двадцати;\n"
              "за последним - экран победы, и игра\n"
              "снова идет с первого лабиринта.\n\n"
              "Страницы листает $Enter$, а $Esc$\n"
              "возвращает в игру или в меню."));
  for (int i = 0; i < 4; ++i)
    DrawSprite(150, static_cast<int16_t>(118 + 22 * i), SPR_MONSTER + i, 0);
  DrawSprite(150, 96, SPR_HERO_RIGHT + 1, FLIP_NONE);
}

// The menu's marker: the hero as a ball `size` pixels across, mouth open towards the item, with
// its top-left pixel at (x, y).
void MenuMarker(int x, int y, int size) {
  const int r2 = size * size;  // the radius doubled, squared
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      const int dx = 2 * px - (size - 1), dy = 2 * py - (size - 1);  // doubled, from the centre
      if (dx * dx + dy * dy > r2) continue;
      const bool mouth = dx > 0 && dy * dy * 10 < dx * dx * 6;
      if (mouth) continue;
      // Lit from the upper left: yellows 66 (light) to 74 (dark).
      const int lx = dx + size / 2, ly = dy + size / 2;
      const int light = (lx * lx + ly * ly) * 8 / (4 * r2);
      putpixel(static_cast<int16_t>(x + px), static_cast<uint8_t>(y + py),
               static_cast<uint8_t>(66 + std::min(light, 8)));
    }
  }
  const int eye_x = x + size / 2, eye_y = y + size / 4;
  putpixel(static_cast<int16_t>(eye_x), static_cast<uint8_t>(eye_y), kBlack);
  putpixel(static_cast<int16_t>(eye_x + 1), static_cast<uint8_t>(eye_y), kBlack);
}

}  // namespace

void DrawTitle() {
  Gradient(0, 0, 319, 199, kDeepBlue, kMidBlue);
  Stars(0, 0, 319, 90, 90, 7);
  DrawLetteringCentred(22, kName, kGoldLetters);
  Window(16, 60, 303, 78, kGold, kBlack);
  PrintCentred(66, kCyan, kYellow, CP866("$*$ лабиринт, монстры и бомбы $*$"));
  Corridor(90);
  for (int x = 150; x < 270; x += 26) DrawSpriteScaled(x, 112, SPR_DOT, FLIP_NONE, 2);
  DrawSpriteScaled(280, 112, SPR_PILL, FLIP_NONE, 2);
  DrawSpriteScaled(108, 112, SPR_HERO_RIGHT + 2, FLIP_NONE, 2);
  DrawSpriteScaled(122, 112, SPR_EMPTY, FLIP_NONE, 2);
  for (int i = 0; i < 4; ++i) DrawSpriteScaled(8 + 24 * i, 112, SPR_MONSTER + 3 - i, FLIP_NONE, 2);
  Window(52, 166, 267, 186, kGold, kBlack);
  PrintCentred(173, kWhite, kYellow, CP866("Нажмите $любую$ клавишу"));
}

void DrawMenu() {
  Gradient(0, 0, 319, 199, kDeepViolet, kMidViolet);
  Stars(0, 0, 319, 60, 50, 11);
  DrawLetteringCentred(14, kName, kGoldLetters);
  // The panel's flat black fill is the track of the marker: columns 79-100, rows 70-154, one
  // item every 21 rows. The quit question's window covers (94, 76)-(226, 124) with its shadow:
  // the marker stays left of it, the first two items lie wholly under it, the other two below.
  Window(64, 67, 255, 164, kGold, kBlack);
  static constexpr auto kItem0 = CP866("Новая игра");
  static constexpr auto kItem1 = CP866("Рекорды");
  static constexpr auto kItem2 = CP866("Помощь");
  static constexpr auto kItem3 = CP866("Выход");
  const char* const items[] = {kItem0, kItem1, kItem2, kItem3};
  for (int n = 0; n < 4; ++n) {
    Print(106, static_cast<int16_t>(83 + 21 * n), kWhite, kYellow, items[n]);
  }
  MenuMarker(81, 79, 12);
  Window(16, 172, 303, 190, kGold, kBlack);
  PrintCentred(178, kCyan, kYellow, CP866("Стрелки - выбор, $Enter$ - выполнить"));
}

void DrawList() {
  Gradient(0, 0, 319, 183, kDeepBlue, kMidBlue);
  Stars(0, 0, 319, 30, 30, 23);
  DrawLetteringCentred(6, CP866("Записанные игры"), kSmallGold);
  // The black panel holds the slot names (x 190, y 50 + 12n) and the marker's track.
  Window(140, 38, 262, 122, kGold, kBlack);
  for (int n = 0; n < 5; ++n) {
    char number[] = "1.";
    number[0] = static_cast<char>('1' + n);
    Print(150, static_cast<int16_t>(50 + 12 * n), kDarkGrey, kDarkGrey, number);
  }
  DrawSprite(51, 172, SPR_HERO_RIGHT + 2, FLIP_NONE);
  for (int i = 0; i < 4; ++i)
    DrawSpriteScaled(14 + 28 * (i % 2), 44 + 34 * (i / 2), SPR_MONSTER + i, FLIP_NONE, 2);
  Window(40, 138, 279, 166, kGold, kBlack);
  PrintCentred(144, kWhite, kYellow, CP866("Стрелки - выбор ячейки"));
  PrintCentred(156, kWhite, kYellow, CP866("$Enter$ - выбрать, $Esc$ - отказ"));
  bar(0, 184, 319, 199, kBlack);
}

void DrawBest() {
  Gradient(0, 0, 319, 53, kDeepBlue, kMidBlue);
  Stars(0, 0, 319, 36, 40, 31);
  DrawLetteringCentred(6, CP866("Лучшие результаты"), kSmallGold);
  bar(0, 38, 319, 199, kBlack);
  // Each heading starts where the table prints its column: names at 8, points at 104, the level
  // at 192 (48 pixels before the date: the word is cut short) and the date at 240.
  Print(8, 42, kCyan, kCyan, CP866("Имя"));
  Print(104, 42, kCyan, kCyan, CP866("Очки"));
  Print(192, 42, kCyan, kCyan, CP866("Ур."));
  Print(240, 42, kCyan, kCyan, CP866("Дата"));
}

void DrawHelp(int page) {
  switch (page) {
    case 1:
      HelpControls();
      break;
    case 2:
      HelpRules();
      break;
    case 3:
      HelpBonuses();
      break;
    case 4:
      HelpHints();
      break;
    default:
      HelpAbout();
      break;
  }
}

}  // namespace vorbalix::pictures
