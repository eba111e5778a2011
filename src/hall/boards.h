// The score tables a hall keeps: one per pair of data files (levels.dat, colors.dat) it knows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorbalix::hall {

// The table of the data files the game ships.
constexpr std::string_view kShippedBoard = "main";

struct Board {
  std::string name;        // [a-z0-9_-], 1 to 32 characters: it goes into addresses
  std::string levels_sha;  // SHA-256 of levels.dat, lower-case hex
  std::string colors_sha;  // SHA-256 of colors.dat
};

bool IsBoardName(std::string_view name);

// NAME=LEVELS_SHA:COLORS_SHA, as --table and the tables file write it; nullopt with `error`.
std::optional<Board> ParseBoard(std::string_view text, std::string* error);

// The shipped table, from levels.dat and colors.dat of `data_dir`; nullopt with `error`.
std::optional<Board> ShippedBoard(const std::filesystem::path& data_dir, std::string* error);

class Boards {
 public:
  // False with `error` when the name or the pair of files is taken already.
  bool Add(const Board& board, std::string* error);
  const Board* ForData(std::string_view levels_sha, std::string_view colors_sha) const;
  const Board* Named(std::string_view name) const;
  const std::vector<Board>& All() const { return boards_; }

 private:
  std::vector<Board> boards_;
};

// Reads a tables file: one NAME=LEVELS_SHA:COLORS_SHA a line, '#' comments and blank lines.
bool ReadBoardsFile(const std::filesystem::path& file, Boards* boards, std::string* error);

}  // namespace vorbalix::hall
