// The choice between the two storages, and the default database file.
#include "hall/storage.h"

#include <filesystem>

namespace vorbalix::hall {

bool IsPostgresUrl(std::string_view where) {
  return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<Storage> OpenStorage(const std::string& where) {
  if (IsPostgresUrl(where)) return OpenPostgresStorage(where);
  return OpenSqliteStorage(where);
}

std::string DefaultDatabaseFile(const char* xdg_data_home, const char* home) {
  std::filesystem::path base;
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
