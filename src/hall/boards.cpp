// The score tables: the shipped one from the data files, and those the operator names.
#include "hall/boards.h"

#include <sstream>

#include "platform/files.h"
#include "platform/hashing.h"

namespace vorbalix::hall {
namespace {

// Larger than any data file of the game; a tables file is a few lines.
constexpr size_t kDataFileLimit = 16 << 20;
constexpr size_t kBoardsFileLimit = 1 << 20;

// The whole file is held in memory while it is hashed. Every result but kRead ends in the same
// message, and error is written only on failure.
std::optional<std::string> HashOf(const std::filesystem::path& file, std::string* error) {
  std::string bytes;
  if (platform::ReadFileCapped(file.c_str(), kDataFileLimit, &bytes) !=
      platform::ReadResult::kRead) {
    *error = "cannot read " + file.string();
    return std::nullopt;
  }
  return platform::Sha256Hex(bytes);
}

}  // namespace

// The ranges are compared by character, without the locale, so capitals and accented letters are
// refused. Add does not repeat this check; a Board not built by ParseBoard needs it from its
// caller.
bool IsBoardName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  }
  return true;
}

std::optional<Board> ParseBoard(std::string_view text, std::string* error) {
  const size_t equals = text.find('=');
  // The search starts at the equals sign, so a colon in the name is not taken for the separator:
  // in "a:b=L:C" the signs are found at 3 and 5, and the name "a:b" is then refused by its own
  // check.
  const size_t colon = text.find(':', equals == std::string_view::npos ? 0 : equals);
  if (equals == std::string_view::npos || colon == std::string_view::npos) {
    *error = "a table is NAME=LEVELS_SHA256:COLORS_SHA256";
    return std::nullopt;
  }
  // For "x=L:C" equals is 1 and colon 3, giving "x", one character from 2, and the rest from 4. A
  // second colon stays in colors_sha and fails the hash check.
  Board board{std::string(text.substr(0, equals)),
              std::string(text.substr(equals + 1, colon - equals - 1)),
              std::string(text.substr(colon + 1))};
  if (!IsBoardName(board.name)) {
    *error = "a table's name is 1 to 32 of a-z, 0-9, _ and -";
    return std::nullopt;
  }
  if (!platform::IsSha256Hex(board.levels_sha) || !platform::IsSha256Hex(board.colors_sha)) {
    *error = "a table's data files are named by 64 lower-case hex digits of SHA-256";
    return std::nullopt;
  }
  return board;
}

// levels.dat is read first, so with both files unreadable the error names that one.
std::optional<Board> ShippedBoard(const std::filesystem::path& data_dir, std::string* error) {
  const std::optional<std::string> levels = HashOf(data_dir / "levels.dat", error);
  if (!levels) return std::nullopt;
  const std::optional<std::string> colors = HashOf(data_dir / "colors.dat", error);
  if (!colors) return std::nullopt;
  return Board{std::string(kShippedBoard), *levels, *colors};
}

// Both checks come before the push, so a refused board leaves the list as it was.
bool Boards::Add(const Board& board, std::string* error) {
  if (Named(board.name) != nullptr) {
    *error = "the table " + board.name + " is named twice";
    return false;
  }
  // Only the full pair counts as taken; two tables may share one of the files.
  if (const Board* same = ForData(board.levels_sha, board.colors_sha)) {
    *error = "the tables " + same->name + " and " + board.name + " have the same data files";
    return false;
  }
  boards_.push_back(board);
  return true;
}

// The pointer goes into boards_, and a later Add may move the elements, so it must not be kept
// across one.
const Board* Boards::ForData(std::string_view levels_sha, std::string_view colors_sha) const {
  for (const Board& board : boards_) {
    if (board.levels_sha == levels_sha && board.colors_sha == colors_sha) return &board;
  }
  return nullptr;
}

const Board* Boards::Named(std::string_view name) const {
  for (const Board& board : boards_) {
    if (board.name == name) return &board;
  }
  return nullptr;
}

// Reading stops at the first bad line, but the tables added before it stay in boards.
bool ReadBoardsFile(const std::filesystem::path& file, Boards* boards, std::string* error) {
  std::string text;
  if (platform::ReadFileCapped(file.c_str(), kBoardsFileLimit, &text) !=
      platform::ReadResult::kRead) {
    *error = "cannot read the tables file " + file.string();
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // A comment needs its '#' in the first column, since only the end of the line is trimmed.
    if (line.empty() || line[0] == '#') continue;
    std::string problem;
    const std::optional<Board> board = ParseBoard(line, &problem);
    if (!board || !boards->Add(*board, &problem)) {
      *error = file.string() + ":" + std::to_string(number) + ": " + problem;
      return false;
    }
  }
  return true;
}

}  // namespace vorbalix::hall
