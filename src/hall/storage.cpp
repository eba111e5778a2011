// The choice between the two storages, and the default database file.
#include "hall/storage.h"

#include <filesystem>

namespace vorbalix::hall {

// Picks the storage backend by URL prefix, cuts rows read one past the limit into a page with a
// cursor, and builds the default SQLite path.
bool IsPostgresUrl(std::string_view where) {
  return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<Storage> OpenStorage(const std::string& where, size_t connections) {
  if (IsPostgresUrl(where)) return OpenPostgresStorage(where, connections);
  return OpenSqliteStorage(where);
}

Page MakePage(std::vector<Entry> rows, int limit, int64_t first_rank, int64_t newest) {
  Page page;
  page.first_rank = first_rank;
  // The extra row only proves that more follow; limit must be at least 1, or back() below has no
  // row.
  if (rows.size() > static_cast<size_t>(limit)) {
    rows.resize(static_cast<size_t>(limit));
    const Entry& last = rows.back();
    // With first_rank 11 and limit 10, the last kept entry has rank 20.
    page.next = Cursor{last.score, last.id, first_rank + limit - 1, newest};
  }
  page.entries = std::move(rows);
  return page;
}

std::string DefaultDatabaseFile(const char* xdg_data_home, const char* home) {
  std::filesystem::path base;
  // An empty or relative value counts as unset, so the result never depends on the working
  // directory.
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    base = xdg_data_home;
  } else if (home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return (base / "vorbalix-hall" / "hall.sqlite").string();
}

}  // namespace vorbalix::hall
