// The hall's pages: server-rendered HTML in Russian in the game's colours, readable without
// script. Every text that came from outside is escaped here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hall/boards.h"
#include "hall/entry.h"

namespace vorbalix::hall {

// The entries a hall page shows.
constexpr int kHallPageEntries = 100;

std::string EscapeHtml(std::string_view text);

// Percent-encodes `text` for a query value.
std::string EncodeQueryValue(std::string_view text);

// The game page's address that plays an entry's replay.
std::string WatchAddress(int64_t id);

// YYYY-MM-DD as the completion screen shows it: DD/MM/YY.
std::string ShownDate(std::string_view iso);

// A page of one table (the first entry ranked `first_rank`), with links to the next page (after
// the cursor `next`, when more follow), to the first and to the other tables.
std::string HallPage(const Board& board, const std::vector<Entry>& entries, int64_t first_rank,
                     const std::optional<std::string>& next, const std::vector<Board>& boards);

std::string EntryPage(const Entry& entry, int64_t rank);

struct CheckQuery {
  std::string score, date, code;  // as typed
};

// The check form; with a query, also whether the code is right for that score and date.
std::string CheckPage(const std::optional<CheckQuery>& query);

std::string MissingPage(std::string_view what);

}  // namespace vorbalix::hall
