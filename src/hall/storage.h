// The hall's storage: one small interface over SQLite (one file) and PostgreSQL (shared by halls).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hall/entry.h"

namespace vorbalix::hall {

// The version of the schema this program makes; an older database is upgraded on open, a newer
// one is refused (an older hall must not write into a table it does not know).
constexpr int kSchemaVersion = 1;

// The database could not do what was asked (gone, full, refused): the request fails, the hall
// goes on.
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Stored {
  Entry entry;        // as kept, with its id
  bool added = true;  // false: the same replay was already there, and this is its entry
};

class Storage {
 public:
  virtual ~Storage() = default;

  // Keeps the entry and its replay in one transaction, committed when this returns. A replay
  // whose SHA-256 is already kept adds nothing: the entry already there comes back.
  virtual Stored Add(const Entry& entry, std::string_view replay) = 0;

  virtual std::optional<Entry> Find(int64_t id) = 0;
  virtual std::optional<std::string> Replay(int64_t id) = 0;

  // The entries of a table best first: higher score first, the earlier of two equal scores first.
  virtual std::vector<Entry> Best(const std::string& board, int limit, int64_t offset) = 0;

  // 1 + the number of entries of its table that come before it in Best's order.
  virtual int64_t RankOf(const Entry& entry) = 0;

  virtual int Version() = 0;

  // Whether the database answers (for /healthz).
  virtual bool Healthy() = 0;
};

// Opens (and makes or upgrades) the storage named by `where`: a postgresql:// or postgres:// URL,
// or a SQLite file (its directory is made). Throws StorageError with a message for a person.
std::unique_ptr<Storage> OpenStorage(const std::string& where);

std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file);
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url);

// The default SQLite file: $XDG_DATA_HOME/vorbalix-hall/hall.sqlite, else
// $HOME/.local/share/vorbalix-hall/hall.sqlite; empty without either.
std::string DefaultDatabaseFile(const char* xdg_data_home, const char* home);

bool IsPostgresUrl(std::string_view where);

}  // namespace vorbalix::hall
