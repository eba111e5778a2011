// The table of the ten best scores: its stored form, the table screen, the name editor, dates.
#include "records/scores.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dialog/dialogs.h"
#include "dialog/keyboard.h"
#include "draw/mazedraw.h"
#include "platform/cp866.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/platform.h"
#include "platform/program_name.h"
#include "records/datafiles.h"
#include "records/safefiles.h"
#include "screen/graph.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "state/party.h"

namespace vorbalix {

ScoreEntry Best[kBestCount] = {};

namespace {

constexpr auto kNotWritten = CP866("Таблица не записана!");
constexpr int kNameChars = 11;
constexpr int16_t kTableTop = 60;
constexpr int16_t kRowStep = 12;
constexpr uint8_t kTextColor = 15;
// Past this a top.dat is rewritten in place rather than copied whole with its tail.
constexpr long kCopyLimit = 1 << 20;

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

void PackTable(uint8_t* out240) {
  for (int k = 0; k < kBestCount; ++k) PackScoreEntry(Best[k], out240 + kScoreRecordBytes * k);
}

bool WriteTableInPlace() {
  uint8_t bytes[kScoreFileBytes];
  PackTable(bytes);
  if (std::fseek(fScore, 0, SEEK_SET) != 0) return false;
  const bool written = std::fwrite(bytes, 1, sizeof bytes, fScore) == sizeof bytes;
  return SyncFile(fScore) && written;
}

// The entries this game put into Best that are not yet on disk, oldest first.
std::vector<ScoreEntry> Pending;

bool SameEntry(const ScoreEntry& a, const ScoreEntry& b) {
  return std::strncmp(a.PlayerName, b.PlayerName, sizeof a.PlayerName) == 0 &&
         a.Points == b.Points && a.LevelReached == b.LevelReached && a.Day == b.Day &&
         a.Month == b.Month && a.Year == b.Year;
}

// A write whose sync failed may still have reached the file: a pending entry already in the
// table read from disk is not put in again. Each entry on disk stands for one pending entry
// (`found` marks those taken), so two equal entries of this game both stay.
bool FindOnce(const ScoreEntry* table, bool* found, const ScoreEntry& entry) {
  for (int k = 0; k < kBestCount; ++k) {
    if (!found[k] && SameEntry(table[k], entry)) return found[k] = true;
  }
  return false;
}

// Another game in the same directory may have written the table since this one read it: the
// table on disk is read again and this game's new entries go into it, each at its place.
void TakeInTheTableOnDisk() {
  uint8_t bytes[kScoreFileBytes];
  if (std::fseek(fScore, 0, SEEK_SET) != 0 ||
      std::fread(bytes, 1, sizeof bytes, fScore) != sizeof bytes) {
    return;  // not readable now: this game's own table is written
  }
  ScoreEntry table[kBestCount] = {};
  for (int k = 0; k < kBestCount; ++k) table[k] = UnpackScoreEntry(bytes + kScoreRecordBytes * k);
  bool found[kBestCount] = {};
  for (const ScoreEntry& entry : Pending) {
    if (FindOnce(table, found, entry)) continue;
    int i = 0;
    while (i < kBestCount && table[i].Points > entry.Points) ++i;
    if (i == kBestCount) continue;
    for (int k = kBestCount - 1; k > i; --k) table[k] = table[k - 1];
    table[i] = entry;
  }
  std::copy(std::begin(table), std::end(table), Best);
}

bool WriteTable() {
  long size = 0;
  if (std::fseek(fScore, 0, SEEK_END) == 0) size = std::ftell(fScore);
  if (size > kCopyLimit) return WriteTableInPlace();
  std::vector<uint8_t> content(static_cast<size_t>(std::max(size, kScoreFileBytes)), 0);
  if (size > kScoreFileBytes && std::fseek(fScore, kScoreFileBytes, SEEK_SET) == 0) {
    const size_t tail = static_cast<size_t>(size - kScoreFileBytes);
    if (std::fread(content.data() + kScoreFileBytes, 1, tail, fScore) != tail) {
      return WriteTableInPlace();
    }
  }
  PackTable(content.data());
  if (!ReplaceFile(ScorePath(), content.data(), content.size())) {
    return WriteTableInPlace();  // a directory we cannot write: the old way, still synced
  }
  std::fclose(fScore);  // the lock on the old file goes with it
  fScore = platform::OpenFile(ScorePath(), platform::FileAccess::kUpdate);
  return true;
}

// The whole table goes to disk as one replacement of top.dat; bytes past the table stay. The
// games in one directory take turns: read again, put in, written, under one lock.
bool SaveScoreTable(int16_t row) {
  // The entry being named is this game's, also when it was put there by hand.
  if (Pending.empty()) Pending.push_back(Best[row]);
  Pending.back() = Best[row];
  errno = EBADF;  // no stream: top.dat could not be opened again after its last replacement
  const Locked locked = fScore != nullptr ? LockFile(fScore, ScorePath()) : Locked::kBusy;
  if (fScore != nullptr && locked == Locked::kBusy) errno = EWOULDBLOCK;
  bool saved = false;
  if (locked != Locked::kBusy) {
    TakeInTheTableOnDisk();
    saved = WriteTable();
  }
  const int error = errno;
  if (locked == Locked::kYes) UnlockFile(fScore);
  if (saved) {
    Pending.clear();
  } else {
    // The entry stays pending: the next name entry of this run puts it in.
    std::fprintf(stderr, "%sthe score table could not be written to %s: %s\n",
                 platform::MessagePrefix().c_str(), kScoreName,
                 error == EWOULDBLOCK ? "another program holds its lock" : std::strerror(error));
  }
  return saved;
}

}  // namespace

void PackScoreEntry(const ScoreEntry& entry, uint8_t* out24) {
  std::memcpy(out24, entry.PlayerName, sizeof entry.PlayerName);
  platform::PutLe32(out24 + 12, entry.Points);
  platform::PutLe32(out24 + 16, entry.LevelReached);
  out24[20] = entry.Day;
  out24[21] = entry.Month;
  platform::PutLe16(out24 + 22, entry.Year);
}

ScoreEntry UnpackScoreEntry(const uint8_t* in24) {
  ScoreEntry entry{};
  std::memcpy(entry.PlayerName, in24, sizeof entry.PlayerName);
  entry.PlayerName[kNameChars] = 0;  // a name without its terminator stays within its field
  entry.Points = platform::GetLe32(in24 + 12);
  entry.LevelReached = platform::GetLe32(in24 + 16);
  entry.Day = in24[20];
  entry.Month = in24[21];
  entry.Year = platform::GetLe16(in24 + 22);
  return entry;
}

void ForgetUnsavedEntries() {
  Pending.clear();
}

void WriteScoreTable() {
  if (ScoreFile == 0) return;
  const uint32_t score = Party.Score;
  if (score == 0) return;
  int i = 0;
  while (i < kBestCount && Best[i].Points > score) ++i;
  if (i == kBestCount) return;
  for (int k = kBestCount - 1; k > i; --k) Best[k] = Best[k - 1];
  GetDate();
  ScoreEntry& entry = Best[i];
  // Until a name is typed the entry has none, not the name of the entry it displaced.
  std::memset(entry.PlayerName, 0, sizeof entry.PlayerName);
  entry.Points = score;
  entry.LevelReached = Party.LevelNo;
  entry.Day = DAY;
  entry.Month = MON;
  entry.Year = YEAR;
  Pending.push_back(entry);
  if (Pending.size() > kBestCount) Pending.erase(Pending.begin());
  ShowScoreTable(static_cast<int16_t>(i));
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
