// The level editor: its state, the screen, the keys and the pointer, and the commands.
#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "dialog/dialogs.h"
#include "dialog/keyboard.h"
#include "draw/mazedraw.h"
#include "draw/sprites.h"
#include "editor/document.h"
#include "editor/editing.h"
#include "editor/problems.h"
#include "editor/recovery.h"
#include "game/entry.h"
#include "game/play.h"
#include "platform/cp866.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/program_name.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"

namespace vorbalix::editor {
namespace {

using mazesrc::Maze;

// Keys without a character: the scan code times 256.
constexpr uint16_t KEY_TAB = 9;
constexpr uint16_t KEY_CTRL_Y = 0x19;
constexpr uint16_t KEY_CTRL_Z = 0x1A;
constexpr uint16_t KEY_F4 = 0x3E00;
constexpr uint16_t KEY_F5 = 0x3F00;
constexpr uint16_t KEY_F6 = 0x4000;
constexpr uint16_t KEY_F8 = 0x4200;
constexpr uint16_t KEY_F9 = 0x4300;
constexpr uint16_t KEY_HOME = 0x4700;
constexpr uint16_t KEY_PGUP = 0x4900;
constexpr uint16_t KEY_END = 0x4F00;
constexpr uint16_t KEY_PGDN = 0x5100;
constexpr uint16_t KEY_INSERT = 0x5200;
constexpr uint16_t KEY_DELETE = 0x5300;
constexpr uint16_t KEY_CTRL_END = 0x7500;
constexpr uint16_t KEY_CTRL_PGDN = 0x7600;
constexpr uint16_t KEY_CTRL_HOME = 0x7700;
constexpr uint16_t KEY_CTRL_PGUP = 0x8400;

// The editor line, where the game has its status line.
constexpr int16_t kLineY = 2;
constexpr int16_t kNumberX = 2;   // "3/10": click for the next maze, right-click the previous
constexpr int16_t kToolX = 48;    // the tool's icon: click for the next tool
constexpr int16_t kMirrorX = 66;  // "З": mirror painting
constexpr int16_t kPenX = 76;     // "П": the keyboard cursor paints as it moves
constexpr int16_t kTextX = 88;    // title and check state, problem or message
constexpr int kTextChars = (platform::kScreenWidth - kTextX) / 8;
constexpr int kTitleShown = kTextChars - 14;
constexpr size_t kMaxTitle = 24;  // characters
constexpr size_t kMaxUndo = 500;
constexpr size_t kUndoBytes = 64u << 20;  // the steps kept shrink as the document grows

constexpr uint8_t kLabelColor = 11;
constexpr uint8_t kHighColor = 14;
constexpr uint8_t kOffColor = 8;
constexpr uint8_t kReadyColor = 10;
constexpr uint8_t kProblemColor = 12;
constexpr uint8_t kCursorColor = 15;
constexpr uint32_t kKeysOfThePlayDropMs = 700;

constexpr auto kReady = CP866("готово к игре");
constexpr auto kMirrorMark = CP866("З");
constexpr auto kPenMark = CP866("П");
constexpr auto kTitlePrompt = CP866("Название:");
constexpr auto kAskCopy = CP866("Новый лабиринт - копия этого?");
constexpr auto kAskDelete = CP866("Удалить этот лабиринт?");
constexpr auto kAskQuit = CP866(
    "Изменения не сохранены.\nВыйти без сохранения?\n\n$Д$ или $Y$ - выйти,\nлюбая другая - "
    "остаться");
constexpr auto kAskSave = CP866("В лабиринтах есть ошибки.\nВсе равно сохранить?");
constexpr auto kAskExportAll = CP866("Экспорт всех лабиринтов?");
constexpr auto kSaved = CP866("сохранено");
constexpr auto kNotSaved = CP866("ошибка записи!");
constexpr auto kExported = CP866("записано в папку export");
constexpr auto kImportEmpty = CP866("в папке import нет лабиринтов");
constexpr auto kNoMaze = CP866(": не лабиринт");
constexpr auto kHint = CP866("F1 - справка по клавишам");
constexpr auto kLastMaze = CP866("это последний лабиринт");
constexpr auto kFull = CP866("больше лабиринтов нельзя");
constexpr auto kFixedPlace = CP866("логово и старт неизменны");
constexpr auto kNothingToUndo = CP866("нечего отменять");
constexpr auto kCleared = CP866("лабиринт пройден!");
constexpr auto kGameOver = CP866("игра окончена");
constexpr auto kAborted = CP866("игра прервана");
constexpr auto kUnread = CP866("файлы с ошибками: ");
constexpr auto kUnreadHeading = CP866("$Ф$айлы с ошибками (не лабиринты):");
constexpr auto kReadOnly = CP866("только чтение: папка занята");
constexpr auto kNewTitle = CP866("Лабиринт ");  // with the maze's number
constexpr auto kAskRecover = CP866("Найдена несохраненная работа.\nВернуть ее?");
constexpr auto kRecovered = CP866("работа возвращена");
constexpr auto kKeyPrompt = CP866("Нажмите клавишу...");
constexpr auto kImportHeading = CP866("$И$мпорт: найденные ошибки");

// The help page of F1: every key and mouse action, 37 characters a line at most.
constexpr auto kHelp = CP866(
    "$Р$едактор лабиринтов\n"
    "$Стрелки$ курсор, $Пробел$ рисовать,\n"
    "$Tab$ рисовать при движении курсора\n"
    "$1$ стена $2$ точка $3$ таблетка $4$ пусто\n"
    "$5$ туннель (в крайних столбцах)\n"
    "$6$ заливка: закрыть или открыть зону\n"
    "$F8$ зеркально, $F9$ цвет стен\n"
    "$Ctrl+Z$ отменить, $Ctrl+Y$ вернуть\n"
    "$PgUp PgDn$ прошлый, следующий\n"
    "$Home End$ первый, последний\n"
    "$Ctrl$ с ними: сдвинуть лабиринт\n"
    "$Ins$ новый, $Del$ удалить, $F6$ название\n"
    "$F5$ сыграть, $F2$ сохранить, $Esc$ выход\n"
    "$F3$ из папки import, $F4$ в папку export\n"
    "$Мышь:$ левая рисует, правая стирает,\n"
    "значок - инструмент, номер - лабиринт\n"
    "Логово, дверь и старт неизменны;\n"
    "красная рамка - ошибка в клетке.");

// One undo step: a full copy of the mazes, not a difference. The document's folder and file list
// are not in it, so undo changes nothing on disk.
struct Snapshot {
  std::vector<Maze> mazes;
  size_t current = 0;
};

struct Editor {
  Places places;
  Document doc;
  std::vector<Maze> saved;
  size_t current = 0;
  int row = 1, col = 1;
  Tool tool = Tool::kWall;
  bool mirror = false;
  bool pen = false;
  size_t colour_shift = 0;
  std::string colour_sets;  // colors.dat
  std::vector<Snapshot> undo, redo;
  std::string message;  // code page 866; shown until the next input
  uint8_t message_color = kReadyColor;
  // The pointer: the buttons held, and the stroke they paint.
  uint8_t buttons = 0;
  bool stroking = false;
  bool stroke_committed = false;
  Tool stroke_tool = Tool::kWall;
  Snapshot stroke_before;
  int stroke_row = -1, stroke_col = -1;
  std::string title_draft;  // while the title is edited
  bool editing_title = false;
  std::vector<Maze> kept;  // the mazes as the recovery file (or the files, when none) hold them

  Maze& maze() { return doc.mazes[current]; }
  const Maze& maze() const { return doc.mazes[current]; }
};

// Must be called before the change it is to undo; the result goes to Commit once the change has
// been made.
Snapshot Now(const Editor& e) {
  return {e.doc.mazes, e.current};
}

// What a step of undo holds, titles and all.
size_t Bytes(const std::vector<Maze>& mazes) {
  size_t bytes = sizeof(Snapshot);
  for (const Maze& m : mazes) bytes += sizeof(Maze) + m.title.capacity();
  return bytes;
}

void Commit(Editor& e, Snapshot before) {
  e.undo.push_back(std::move(before));
  const size_t keep = std::clamp<size_t>(kUndoBytes / Bytes(e.doc.mazes), 20, kMaxUndo);
  while (e.undo.size() > keep) e.undo.erase(e.undo.begin());
  e.redo.clear();
}

void Restore(Editor& e, Snapshot snapshot) {
  e.doc.mazes = std::move(snapshot.mazes);
  // The index is held to the restored list, so maze() stays valid whatever number of mazes the
  // step had.
  e.current = std::min(snapshot.current, e.doc.mazes.size() - 1);
}

// The text must already be in code page 866, as DrawLineText prints it unconverted. HandleKey
// clears it before each key, so a command can leave a new one behind.
void Say(Editor& e, const std::string& text, uint8_t color = kReadyColor) {
  e.message = text;
  e.message_color = color;
}

// Texts of the sources are UTF-8; the screen shows code page 866, "?" for what it cannot.
std::string ScreenText(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // DecodeUtf8 moves `i` past the character it read; the loop has no step of its own.
    const char32_t c = cp866::DecodeUtf8(std::string_view(utf8), i);
    const uint8_t code = c < 0x80 ? static_cast<uint8_t>(c) : cp866::FromCodePoint(c);
    // "$" is replaced because it switches the colour in printed text. A character from beyond
    // ASCII whose code comes out below 0x80 counts as one the screen cannot show.
    out += code < 0x20 || code == '$' || (c >= 0x80 && code < 0x80) || code == 0
               ? '?'
               : static_cast<char>(code);
  }
  return out;
}

std::string Utf8Of(uint8_t code) {
  return cp866::EncodeUtf8(cp866::ToCodePoint(code));
}

// Counts the bytes that do not continue a character, so a Cyrillic letter of two bytes counts
// once. The title's limit is in characters, not bytes.
size_t CodePoints(const std::string& utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Removes the continuation bytes from the end and then the byte that leads them, so no half
// character is left. An empty string stays empty.
void PopCodePoint(std::string* utf8) {
  while (!utf8->empty() && (utf8->back() & 0xC0) == 0x80) utf8->pop_back();
  if (!utf8->empty()) utf8->pop_back();
}

// Characters the font shows and a title may hold: printable ASCII but "$", and Cyrillic.
bool TitleCharacter(uint16_t code) {
  // The two upper ranges are the Russian letters of code page 866, which lie apart there. Keys
  // without a character are 256 or more and fail every range, so the caller can narrow an accepted
  // key to one byte.
  return (code >= 0x20 && code < 0x7F && code != '$') || (code >= 0x80 && code <= 0xAF) ||
         (code >= 0xE0 && code <= 0xEF);
}

// The prefix is stored in code page 866 for the screen, while titles are UTF-8, so it is converted
// byte by byte.
std::string NewTitle(size_t number) {
  std::string title;
  for (const char c : std::string(kNewTitle.c_str())) title += Utf8Of(static_cast<uint8_t>(c));
  return title + std::to_string(number);
}

// A title given by the maze's place ("Лабиринт 3", or "Maze 3" from a level file without
// titles): `word` gets the part before the number.
bool PlaceTitle(const std::string& title, std::string* word) {
  const size_t space = title.rfind(' ');
  if (space == std::string::npos || space + 1 == title.size()) return false;
  if (!std::all_of(title.begin() + static_cast<long>(space) + 1, title.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  *word = title.substr(0, space + 1);
  std::string ours = NewTitle(0);
  ours.pop_back();
  return *word == ours || *word == "Maze ";
}

// A maze named by its place keeps following it, until the player names it.
void NumberByPlace(std::vector<Maze>& mazes) {
  for (size_t n = 0; n < mazes.size(); ++n) {
    std::string word;
    if (PlaceTitle(mazes[n].title, &word)) mazes[n].title = word + std::to_string(n + 1);
  }
}

// ---- The screen ----

void SetPreviewColours(const Editor& e) {
  // Nine bytes make a set. Without a whole set the built-in colours are used, which also keeps the
  // remainder below from dividing by zero.
  const size_t sets = e.colour_sets.size() / 9;
  if (sets == 0) {
    std::copy(kBuiltInColors, kBuiltInColors + 9, Colors);
    return;
  }
  // With 10 sets, the tenth maze (index 9) and a shift of 2, set 11 % 10 = 1 is shown.
  const size_t set = (e.current + e.colour_shift) % sets;
  for (int k = 0; k < 9; ++k) Colors[k] = static_cast<uint8_t>(e.colour_sets[set * 9 + k]);
}

// Copies the current maze and its colours into the game's globals. Drawing and test play both take
// the maze from there, so this must run before either.
void PutMaze(const Editor& e) {
  std::copy(e.maze().cells.begin(), e.maze().cells.end(), Level);
  std::copy(e.maze().ports.begin(), e.maze().ports.end(), Ports);
  SetPreviewColours(e);
}

// The corners are part of the frame, which makes it 13 pixels wide and 11 high: the size of a cell
// in InMaze.
void FrameCell(int row, int col, uint8_t color) {
  const int16_t x = GetColCoord(static_cast<uint8_t>(col));
  const int16_t y = GetRowCoord(static_cast<uint8_t>(row));
  rectangle(x, static_cast<uint8_t>(y), static_cast<int16_t>(x + 12), static_cast<uint8_t>(y + 10),
            color);
}

void DrawToolIcon(Tool tool) {
  bar(kToolX, 0, kToolX + 12, 10, 0);
  switch (tool) {
    case Tool::kWall:
      DrawSprite(0, kToolX, SPR_WALL_CROSS, FLIP_NONE);
      break;
    case Tool::kDot:
      DrawSprite(0, kToolX, SPR_DOT, FLIP_NONE);
      break;
    case Tool::kPill:
      DrawSprite(0, kToolX, SPR_PILL, FLIP_NONE);
      break;
    case Tool::kEmpty:
      rectangle(kToolX + 2, 1, kToolX + 10, 9, kOffColor);
      break;
    case Tool::kTunnel:
      Print(kToolX + 2, kLineY, kLabelColor, kLabelColor, "\x1D");
      break;
    case Tool::kFill:
      Print(kToolX + 2, kLineY, kLabelColor, kLabelColor, "\xB1");
      break;
  }
}

// Cuts by bytes, so the text must be in code page 866, where a character is one byte. UTF-8 could
// be cut inside a character.
std::string Fit(const std::string& text, size_t chars) {
  return text.size() <= chars ? text : text.substr(0, chars);
}

// The problem the line names: the one under the cursor if there is one, else the first.
const mazesrc::Problem* NamedProblem(const Editor& e,
                                     const std::vector<mazesrc::Problem>& problems) {
  for (const mazesrc::Problem& p : problems) {
    if (p.row == e.row && p.col == e.col) return &p;
  }
  return problems.empty() ? nullptr : &problems.front();
}

void DrawLineText(const Editor& e, const std::vector<mazesrc::Problem>& problems) {
  if (e.editing_title) {
    const std::string shown = ScreenText(e.title_draft) + "_";
    const size_t room = kTextChars - 10;
    Print(kTextX, kLineY, kHighColor, kHighColor, kTitlePrompt);
    Print(kTextX + 80, kLineY, kLabelColor, kLabelColor,
          (shown.size() > room ? shown.substr(shown.size() - room) : shown).c_str());
    return;
  }
  if (!e.message.empty()) {
    Print(kTextX, kLineY, e.message_color, e.message_color, Fit(e.message, kTextChars).c_str());
    return;
  }
  if (const mazesrc::Problem* p = NamedProblem(e, problems)) {
    const std::string text =
        RussianProblem(e.maze(), *p) + " (" + std::to_string(problems.size()) + ")";
    Print(kTextX, kLineY, kProblemColor, kProblemColor, Fit(text, kTextChars).c_str());
    return;
  }
  Print(kTextX, kLineY, kLabelColor, kLabelColor,
        Fit(ScreenText(e.maze().title), kTitleShown).c_str());
  Print(platform::kScreenWidth - 8 * 13, kLineY, kReadyColor, kReadyColor, kReady);
}

void DrawEditorLine(const Editor& e, const std::vector<mazesrc::Problem>& problems) {
  bar(0, 0, kMaxX, 11, 0);
  std::string number = "$";
  number.append(std::to_string(e.current + 1)).append("$/");
  number.append(std::to_string(e.doc.mazes.size()));
  Print(kNumberX, kLineY, kLabelColor, kHighColor, number.c_str());
  DrawToolIcon(e.tool);
  rectangle(kToolX - 1, 0, kToolX + 13, 11, kHighColor);
  Print(kMirrorX, kLineY, e.mirror ? kHighColor : kOffColor, 0, kMirrorMark);
  Print(kPenX, kLineY, e.pen ? kHighColor : kOffColor, 0, kPenMark);
  DrawLineText(e, problems);
}

void DrawScreen(const Editor& e) {
  PutMaze(e);
  Party.Score = 0;
  BonusScore = UINT32_MAX;  // the status line that DrawLevel prints grants nothing
  DrawLevel();
  // The fixed places: the hero on his start, a monster in the den.
  DrawSprite(GetRowCoord(kStartRow), GetColCoord(kStartCol), SPR_HERO_RIGHT + 1, FLIP_NONE);
  DrawSprite(GetRowCoord(kDenRow), GetColCoord(11), SPR_MONSTER, FLIP_NONE);
  const std::vector<mazesrc::Problem> problems = CheckForEditor(e.maze());
  for (const mazesrc::Problem& p : problems) {
    if (p.row >= 0 && p.row < kRows && p.col >= 0 && p.col < kCols) {
      FrameCell(p.row, p.col, kProblemColor);
    }
  }
  FrameCell(e.row, e.col, kCursorColor);
  DrawEditorLine(e, problems);
}

// A page of text over the whole screen until a key or a click.
void ShowPage(const char* text) {
  bar(0, 0, kMaxX, kMaxY, 0);
  Window(0, 0, 313, 193, 255, 0);
  std::string line;
  // Lines are 10 pixels apart from 6 on, so the 18 lines of the help end with one at 176.
  int16_t y = 6;
  for (const char* c = text;; ++c) {
    if (*c == '\n' || *c == 0) {
      Print(8, y, kLabelColor, kHighColor, line.c_str());
      y = static_cast<int16_t>(y + 10);
      line.clear();
      if (*c == 0) break;
    } else {
      line += *c;
    }
  }
  // Keys typed before the page appeared are dropped; otherwise one of them would close it unread.
  Clear_Buf();
  for (;;) {
    platform::WaitForInput();
    if (Hit_Key()) {
      Get_Key();
      break;
    }
    // The waiting events are read to the end even after a click, and ReadPointer stands first in
    // the expression so that it is called each time.
    bool clicked = false;
    while (platform::PointerWaiting()) clicked = platform::ReadPointer().buttons != 0 || clicked;
    if (clicked) break;
  }
}

// Empties the queue but remembers the buttons last reported. A button still held after a page or a
// game is then not taken for a new press, and no stroke goes on from before.
void DropPointer(Editor& e) {
  while (platform::PointerWaiting()) e.buttons = platform::ReadPointer().buttons;
  e.stroking = false;
}

// ---- Commands ----

// Another maze: its title is on the line until the next key or click, problems or not.
void ShowMaze(Editor& e, size_t maze) {
  e.current = maze;
  Say(e, ScreenText(e.maze().title), kLabelColor);
}

void PaintAtCursor(Editor& e) {
  if (IsFixed(e.row, e.col)) {
    Say(e, kFixedPlace.c_str(), kProblemColor);
    return;
  }
  // The copy is taken before painting, since Paint works in place, and is thrown away when nothing
  // changed.
  Snapshot before = Now(e);
  if (Paint(&e.maze(), e.tool, e.row, e.col, e.mirror)) Commit(e, std::move(before));
}

void MoveCursor(Editor& e, int dr, int dc) {
  e.row = std::clamp(e.row + dr, 0, kRows - 1);
  e.col = std::clamp(e.col + dc, 0, kCols - 1);
  // A fill at each step would flood one area after another, so the pen leaves that tool out. Fixed
  // cells are passed over without the message that PaintAtCursor would give.
  if (e.pen && e.tool != Tool::kFill && !IsFixed(e.row, e.col)) PaintAtCursor(e);
}

// Serves undo and redo with the two stacks exchanged. The present state goes onto `to` before it
// is replaced, so the step can be taken back. Commit is not used here, because it would clear the
// redo steps.
void UndoStep(Editor& e, std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
  if (from.empty()) {
    Say(e, kNothingToUndo.c_str(), kOffColor);
    return;
  }
  to.push_back(Now(e));
  Restore(e, std::move(from.back()));
  from.pop_back();
}

void AddMaze(Editor& e) {
  if (e.doc.mazes.size() >= kMaxMazes) {
    Say(e, kFull.c_str(), kProblemColor);
    return;
  }
  Snapshot before = Now(e);
  const bool copy = Ask(kAskCopy) == 1;
  Maze maze = copy ? e.maze() : BlankMaze();
  std::string word;
  maze.title = copy && !PlaceTitle(maze.title, &word) ? maze.title + " 2" : NewTitle(0);
  e.doc.mazes.insert(e.doc.mazes.begin() + static_cast<long>(e.current) + 1, maze);
  ++e.current;
  NumberByPlace(e.doc.mazes);
  Commit(e, std::move(before));
}

void DeleteMaze(Editor& e) {
  if (e.doc.mazes.size() == 1) {
    Say(e, kLastMaze.c_str(), kProblemColor);
    return;
  }
  if (Ask(kAskDelete) != 1) return;
  Snapshot before = Now(e);
  e.doc.mazes.erase(e.doc.mazes.begin() + static_cast<long>(e.current));
  e.current = std::min(e.current, e.doc.mazes.size() - 1);
  NumberByPlace(e.doc.mazes);
  Commit(e, std::move(before));
}

// Takes the maze out and puts it in at place `to` (clamped to the first and the last).
void MoveMazeTo(Editor& e, long to) {
  const size_t place =
      static_cast<size_t>(std::clamp<long>(to, 0, static_cast<long>(e.doc.mazes.size()) - 1));
  if (place == e.current) return;
  Snapshot before = Now(e);
  Maze maze = std::move(e.doc.mazes[e.current]);
  e.doc.mazes.erase(e.doc.mazes.begin() + static_cast<long>(e.current));
  e.doc.mazes.insert(e.doc.mazes.begin() + static_cast<long>(place), std::move(maze));
  e.current = place;
  NumberByPlace(e.doc.mazes);
  Commit(e, std::move(before));
}

// Runs its own loop of drawing and keys until Enter or Esc. The text grows in title_draft, which
// DrawLineText shows, and reaches the maze only on Enter; Esc leaves the maze as it was.
void EditTitle(Editor& e) {
  e.editing_title = true;
  e.title_draft = e.maze().title;
  for (;;) {
    DrawScreen(e);
    const uint16_t key = Get_Key();
    if (key == KEY_ENTER) {
      if (e.title_draft != e.maze().title) {
        Snapshot before = Now(e);
        e.maze().title = e.title_draft;
        Commit(e, std::move(before));
      }
      break;
    }
    if (key == KEY_ESC) break;
    if (key == KEY_BACKSPACE) {
      PopCodePoint(&e.title_draft);
    } else if (TitleCharacter(key) && CodePoints(e.title_draft) < kMaxTitle) {
      e.title_draft += Utf8Of(static_cast<uint8_t>(key));
    }
  }
  e.editing_title = false;
  // The loop above reads keys only, so pointer events pile up meanwhile and would otherwise act on
  // the maze now.
  DropPointer(e);
}

int MazesWithProblems(const Editor& e) {
  return static_cast<int>(std::count_if(e.doc.mazes.begin(), e.doc.mazes.end(),
                                        [](const Maze& m) { return !CheckForEditor(m).empty(); }));
}

void Save(Editor& e) {
  if (e.doc.read_only) {
    Say(e, kReadOnly.c_str(), kProblemColor);
    return;
  }
  if (MazesWithProblems(e) > 0 && Ask(kAskSave) != 1) return;
  std::string error;
  if (!SaveDocument(&e.doc, e.places.game_dir / "levels.dat", &error)) {
    std::fprintf(stderr, "%s%s\n", platform::MessagePrefix().c_str(), error.c_str());
    Say(e, kNotSaved.c_str(), kProblemColor);
    return;
  }
  e.saved = e.doc.mazes;
  DropRecovery(e.doc.folder);
  e.kept = e.doc.mazes;
  Say(e, std::string(kSaved.c_str()) + ": " + std::to_string(e.doc.mazes.size()));
}

void Export(Editor& e) {
  const bool all = Ask(kAskExportAll) == 1;
  const std::vector<Maze> mazes = all ? e.doc.mazes : std::vector<Maze>{e.maze()};
  std::string error;
  if (!ExportMazes(e.places.game_dir / "export", mazes, &error)) {
    std::fprintf(stderr, "%s%s\n", platform::MessagePrefix().c_str(), error.c_str());
    Say(e, kNotSaved.c_str(), kProblemColor);
    return;
  }
  Say(e, kExported.c_str());
}

void Import(Editor& e) {
  const fs::path dir = e.places.game_dir / "import";
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (fs::is_regular_file(it->path(), error)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  // File by file, so that a file that holds no maze is named on the page.
  std::vector<Maze> mazes;
  std::string page = std::string(kImportHeading.c_str());
  int lines = 0;
  for (const fs::path& file : files) {
    std::vector<std::string> notes;
    std::vector<Maze> got = ImportFiles({file}, &notes);
    // A file's name may hold anything a title cannot (a newline, say).
    for (Maze& maze : got) maze.title = mazesrc::CleanTitle(maze.title);
    for (const std::string& note : notes)
      std::fprintf(stderr, "%s%s\n", platform::MessagePrefix().c_str(), note.c_str());
    mazes.insert(mazes.end(), got.begin(), got.end());
    if (got.empty() && lines++ < 15) {
      page.append("\n").append(Fit(ScreenText(file.filename().string()) + kNoMaze.c_str(), 36));
    }
  }
  mazes.resize(std::min(mazes.size(), kMaxMazes - e.doc.mazes.size()));
  if (mazes.empty()) {
    Say(e, kImportEmpty.c_str(), kProblemColor);
    if (lines > 0) ShowPage((page + "\n\n" + kKeyPrompt.c_str()).c_str());
    DropPointer(e);
    return;
  }
  // The problems of what came in, in the editor's words, one line each.
  for (size_t n = 0; n < mazes.size() && lines < 15; ++n) {
    for (const mazesrc::Problem& p : CheckForEditor(mazes[n])) {
      if (lines++ == 15) break;
      std::string where = std::to_string(e.current + n + 2);
      if (p.row >= 0) where.append(" ").append(std::to_string(p.row));
      if (p.col >= 0) where.append(":").append(std::to_string(p.col));
      where.append(" ").append(RussianProblem(mazes[n], p));
      page.append("\n").append(Fit(where, 36));
    }
  }
  Snapshot before = Now(e);
  e.doc.mazes.insert(e.doc.mazes.begin() + static_cast<long>(e.current) + 1, mazes.begin(),
                     mazes.end());
  ++e.current;
  NumberByPlace(e.doc.mazes);
  Commit(e, std::move(before));
  if (lines > 0) {
    ShowPage((page + "\n\n" + kKeyPrompt.c_str()).c_str());
    DropPointer(e);
  }
}

// The maze being edited in the real game: a new game on it, with the game's rules, sound and
// count-down; back here when it ends or is abandoned.
void TestPlay(Editor& e) {
  randomize();
  NewGameSetup();
  Party.Tempo = kStartTempo;
  Party.SoundOn = 1;
  PutMaze(e);
  const uint8_t result = ThisGame();
  EndLevel();
  Say(e,
      result == GAME_CLEARED ? kCleared.c_str()
      : result == GAME_OVER  ? kGameOver.c_str()
                             : kAborted.c_str(),
      result == GAME_CLEARED ? kReadyColor : kHighColor);
  // A game that ends by itself finds the player still playing: the keys meant for it (Esc, then
  // Enter to leave) are dropped, those typed until the editor is seen too.
  DrawScreen(e);
  platform::Delay(kKeysOfThePlayDropMs);
  Clear_Buf();
  DropPointer(e);
}

// Leaving without saving takes a key of its own, never Enter, the yes of every other question.
bool AskToLeave() {
  int16_t lines = 0;
  const int16_t width = static_cast<int16_t>(seglen(kAskQuit, &lines) * 8 + 12);
  const auto height = static_cast<int16_t>(lines * 12 + 8);
  const auto x1 = static_cast<int16_t>((320 - width) / 2),
             y1 = static_cast<int16_t>((200 - height) / 2);
  Window(x1, y1, static_cast<int16_t>(x1 + width - 6), static_cast<int16_t>(y1 + height - 6),
         kHighColor, 0);
  Print(static_cast<int16_t>(x1 + 4), static_cast<int16_t>(y1 + 4), kHighColor, kLabelColor,
        kAskQuit);
  Clear_Buf();
  const uint16_t key = Get_Key();
  // "Д" or "Y", and the same keys in the other layout ("L", "Н").
  for (const char32_t yes : {U'Д', U'д', U'Н', U'н', U'Y', U'y', U'L', U'l'}) {
    if (key == (yes < 0x80 ? yes : cp866::FromCodePoint(yes))) return true;
  }
  return false;
}

// Returns false when the editor is to end.
bool HandleKey(Editor& e, uint16_t key) {
  e.message.clear();
  if (key >= '1' && key < '1' + kTools) {
    e.tool = static_cast<Tool>(key - '1');
    return true;
  }
  switch (key) {
    case KEY_UP:
      MoveCursor(e, -1, 0);
      break;
    case KEY_DOWN:
      MoveCursor(e, 1, 0);
      break;
    case KEY_LEFT:
      MoveCursor(e, 0, -1);
      break;
    case KEY_RIGHT:
      MoveCursor(e, 0, 1);
      break;
    case KEY_SPACE:
    case KEY_ENTER:
      PaintAtCursor(e);
      break;
    case KEY_TAB:
      e.pen = !e.pen;
      break;
    case KEY_F8:
      e.mirror = !e.mirror;
      break;
    case KEY_CTRL_Z:
    case KEY_BACKSPACE:
      UndoStep(e, e.undo, e.redo);
      break;
    case KEY_CTRL_Y:
      UndoStep(e, e.redo, e.undo);
      break;
    case KEY_PGUP:
      ShowMaze(e, e.current > 0 ? e.current - 1 : 0);
      break;
    case KEY_PGDN:
      ShowMaze(e, std::min(e.current + 1, e.doc.mazes.size() - 1));
      break;
    case KEY_HOME:
      ShowMaze(e, 0);
      break;
    case KEY_END:
      ShowMaze(e, e.doc.mazes.size() - 1);
      break;
    case KEY_CTRL_PGUP:
      MoveMazeTo(e, static_cast<long>(e.current) - 1);
      break;
    case KEY_CTRL_PGDN:
      MoveMazeTo(e, static_cast<long>(e.current) + 1);
      break;
    case KEY_CTRL_HOME:
      MoveMazeTo(e, 0);
      break;
    case KEY_CTRL_END:
      MoveMazeTo(e, static_cast<long>(e.doc.mazes.size()) - 1);
      break;
    case KEY_INSERT:
      AddMaze(e);
      break;
    case KEY_DELETE:
      DeleteMaze(e);
      break;
    case KEY_F1:
      ShowPage(kHelp);
      break;
    case KEY_F2:
      Save(e);
      break;
    case KEY_F3:
      Import(e);
      break;
    case KEY_F4:
      Export(e);
      break;
    case KEY_F5:
      TestPlay(e);
      break;
    case KEY_F6:
      EditTitle(e);
      break;
    case KEY_F9:
      ++e.colour_shift;
      break;
    case KEY_ESC:
      return e.doc.mazes != e.saved && !AskToLeave();
    default:
      break;
  }
  return true;
}

bool InMaze(int16_t x, int16_t y, int* row, int* col) {
  return CellAtPixel(x, y, row, col);
}

// Remembers the cell even when painting it changes nothing, since the next part of the stroke
// starts from there. The first real change commits the state from before the stroke, so one undo
// takes back the whole stroke.
void StrokeCell(Editor& e, int row, int col) {
  e.stroke_row = row;
  e.stroke_col = col;
  if (Paint(&e.maze(), e.stroke_tool, row, col, e.mirror) && !e.stroke_committed) {
    Commit(e, e.stroke_before);
    e.stroke_committed = true;
  }
}

// A mouse moved fast reports points cells apart: the stroke paints every cell on the way, each
// next to the one before, so that a wall drawn in one sweep is one line.
void StrokeAt(Editor& e, int row, int col) {
  // Small movements inside one cell end here. This also makes `steps` below at least 1, so nothing
  // is divided by zero.
  if (row == e.stroke_row && col == e.stroke_col) return;
  if (e.stroke_row < 0) {
    StrokeCell(e, row, col);
    return;
  }
  const int from_row = e.stroke_row, from_col = e.stroke_col;
  const int steps = std::max(std::abs(row - from_row), std::abs(col - from_col));
  for (int k = 1; k <= steps; ++k) {
    const int r = from_row + static_cast<int>(std::lround(double(row - from_row) * k / steps));
    const int c = from_col + static_cast<int>(std::lround(double(col - from_col) * k / steps));
    // When row and column change together, the cell at the corner is painted first. From (2,3) to
    // (4,8) the second step goes from (2,4) to (3,5) by way of (2,5).
    if (r != e.stroke_row && c != e.stroke_col) StrokeCell(e, e.stroke_row, c);
    StrokeCell(e, r, c);
  }
}

// The fields are told apart by x alone, with limits slightly left of each mark. A click on the
// text at the right opens the help.
void LineClick(Editor& e, int16_t x, bool right) {
  const size_t mazes = e.doc.mazes.size();
  if (x < kToolX - 2) {
    // Adding mazes - 1 steps back without going below zero, which an unsigned index could not
    // hold: from 0 of 10 it gives 9.
    ShowMaze(e, right ? (e.current + mazes - 1) % mazes : (e.current + 1) % mazes);
  } else if (x < kMirrorX - 2) {
    const int step = right ? kTools - 1 : 1;
    e.tool = static_cast<Tool>((static_cast<int>(e.tool) + step) % kTools);
  } else if (x < kPenX - 1) {
    e.mirror = !e.mirror;
  } else if (x < kTextX - 2) {
    e.pen = !e.pen;
  } else {
    ShowPage(kHelp);
    DropPointer(e);
  }
}

void HandlePointer(Editor& e, const platform::PointerEvent& p) {
  // Only buttons that were up in the previous event count as pressed, so holding one down is a
  // single press.
  const uint8_t pressed = p.buttons & ~e.buttons;
  e.buttons = p.buttons;
  int row = 0, col = 0;
  const bool over_maze = InMaze(p.x, p.y, &row, &col);
  // The cursor follows the pointer even without a button, so the keyboard paints where the mouse
  // last was.
  if (over_maze) {
    e.row = row;
    e.col = col;
  }
  // A second button pressed during a stroke is ignored; the stroke keeps the tool it began with.
  if (pressed != 0 && !e.stroking) {
    e.message.clear();
    if (p.y < 12) {
      LineClick(e, p.x, (pressed & platform::kPointerLeft) == 0);
      return;
    }
    if (!over_maze) return;
    e.stroking = true;
    e.stroke_committed = false;
    // Taken once for the whole stroke, before its first cell; StrokeCell commits it if something
    // changes.
    e.stroke_before = Now(e);
    e.stroke_tool = (pressed & platform::kPointerLeft) != 0 ? e.tool : Tool::kEmpty;
    e.stroke_row = e.stroke_col = -1;
    if (IsFixed(row, col)) Say(e, kFixedPlace.c_str(), kProblemColor);
    StrokeAt(e, row, col);
    // Without this, dragging on would start another fill from each cell on the way.
    if (e.stroke_tool == Tool::kFill) e.stroking = false;  // a fill is one click
    return;
  }
  if (e.stroking && p.buttons == 0) {
    e.stroking = false;
    return;
  }
  // A stroke that leaves the maze is not ended. When the pointer returns with the button held,
  // StrokeAt joins the new cell to the last one painted.
  if (e.stroking && over_maze) StrokeAt(e, row, col);
}

std::string ReadColourSets(const fs::path& file) {
  // 9 bytes a set; no more sets than the cycling needs, whole sets only.
  constexpr size_t kMostBytes = 9 * 4096;
  std::string bytes;
  if (platform::ReadFileCapped(file.c_str(), kMostBytes, &bytes) == platform::ReadResult::kFailed) {
    bytes.clear();
  }
  bytes.resize(std::min(bytes.size(), kMostBytes) / 9 * 9);
  return bytes;
}

// The folder's files that hold no maze, on a page, each as FILE:LINE: problem.
void ShowLeftOut(const Editor& e) {
  std::string page = kUnreadHeading.c_str();
  const std::string folder = e.doc.folder.string() + "/";
  int lines = 0;
  for (const std::string& note : e.doc.left_out) {
    if (lines++ == 15) break;
    const bool inside = note.compare(0, folder.size(), folder) == 0;
    page.append("\n").append(Fit(ScreenText(inside ? note.substr(folder.size()) : note), 36));
  }
  ShowPage((page + "\n\n" + kKeyPrompt.c_str()).c_str());
}

// After every change the work is kept beside the sources; once it is saved again (or undone to
// what was saved) the kept copy goes.
void KeepWork(Editor& e) {
  // A read-only editor keeps nothing: the kept work in the folder is the other editor's.
  if (e.doc.read_only || e.doc.mazes == e.kept) return;
  if (e.doc.mazes == e.saved) {
    DropRecovery(e.doc.folder);
  } else if (!KeepRecovery(e.doc.folder, e.doc.mazes, e.current)) {
    std::fprintf(stderr, "%scannot keep the work in %s\n", platform::MessagePrefix().c_str(),
                 RecoveryFile(e.doc.folder).c_str());
  }
  e.kept = e.doc.mazes;
}

// Work kept by an editor that did not end cleanly: offered back, as a change that can be undone.
void OfferRecovery(Editor& e) {
  if (e.doc.read_only) return;
  std::vector<Maze> mazes;
  size_t current = 0;
  if (!ReadRecovery(e.doc.folder, &mazes, &current) || mazes == e.doc.mazes) return;
  DrawScreen(e);
  if (Ask(kAskRecover) != 1) return;
  Snapshot before = Now(e);
  e.doc.mazes = std::move(mazes);
  e.current = current;
  e.kept = e.doc.mazes;
  Commit(e, std::move(before));
  Say(e, kRecovered.c_str(), kHighColor);
}

}  // namespace

void RunEditor(const Places& places) {
  savemode(1);
  if (initgraph() != 1) return;
  ReadPalette();
  Editor e;
  e.places = places;
  std::vector<std::string> notes;
  const std::vector<fs::path> known =
      places.known_dir.empty() ? std::vector<fs::path>{} : std::vector<fs::path>{places.known_dir};
  e.doc = OpenDocument(places.folder, places.game_dir / "levels.dat", known, &notes);
  for (const std::string& note : notes)
    std::fprintf(stderr, "%s%s\n", platform::MessagePrefix().c_str(), note.c_str());
  // A document that the folder and levels.dat hold starts saved; any other starts changed.
  if (e.doc.saved) e.saved = e.doc.mazes;
  Say(e, kHint.c_str(), kHighColor);
  if (!notes.empty()) {
    Say(e, std::string(kUnread.c_str()) + std::to_string(notes.size()), kProblemColor);
  }
  if (!e.doc.left_out.empty()) ShowLeftOut(e);
  if (e.doc.read_only) {
    std::fprintf(stderr, "%s%s: another editor has this folder open; read-only\n",
                 platform::MessagePrefix().c_str(), places.folder.c_str());
    Say(e, kReadOnly.c_str(), kProblemColor);
  }
  e.colour_sets = ReadColourSets(places.game_dir / "colors.dat");
  e.kept = e.doc.mazes;
  OfferRecovery(e);
  for (;;) {
    DrawScreen(e);
    platform::WaitForInput();
    bool go_on = true;
    while (go_on && Hit_Key()) {
      go_on = HandleKey(e, Get_Key());
      if (go_on) KeepWork(e);
    }
    if (!go_on) break;
    while (platform::PointerWaiting()) HandlePointer(e, platform::ReadPointer());
    KeepWork(e);
  }
  // A clean exit: nothing changed since the last save (or the player chose to leave without
  // saving, when the kept work stays to be offered back once more).
  if (!e.doc.read_only && e.doc.mazes == e.saved) DropRecovery(e.doc.folder);
  savemode(0);
}

}  // namespace vorbalix::editor
