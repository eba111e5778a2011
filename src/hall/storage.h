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
constexpr int kSchemaVersion = 2;

// A cursor is good while fewer ids than this were given after it was read: the entries that came
// in since are counted for its ranks, and this bounds that count.
constexpr int64_t kCursorWindow = 100'000;

// The database could not do what was asked (gone, full, refused): the request fails, the hall
// goes on.
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Stored {
  Entry entry;        // as kept, with its id
  int64_t rank = 0;   // its rank when it was kept (or found)
  bool added = true;  // false: the same game was already there, and this is its entry
};

// Where a page of a table ended: its last entry, that entry's rank then, and the newest id then
// (the entries given a later id are the only ones that can have come in before it since).
struct Cursor {
  int64_t score = 0;
  int64_t id = 0;
  int64_t rank = 0;
  int64_t newest = 0;
};

struct Page {
  std::vector<Entry> entries;
  int64_t first_rank = 1;      // the rank of entries[0]
  std::optional<Cursor> next;  // where the next page starts; none when no entry follows
  bool stale = false;          // the cursor asked for is older than kCursorWindow ids
};

// The page of `limit` entries from `rows` (read with one more, to learn whether more follow).
Page MakePage(std::vector<Entry> rows, int limit, int64_t first_rank, int64_t newest);

class Storage {
 public:
  virtual ~Storage() = default;

  // Keeps the entry and its replay in one transaction, committed when this returns. An entry of
  // the same game (its board and game_key) or of the same replay bytes already kept adds nothing:
  // that entry comes back.
  virtual Stored Add(const Entry& entry, std::string_view replay) = 0;

  virtual std::optional<Entry> Find(int64_t id) = 0;
  virtual std::optional<std::string> Replay(int64_t id) = 0;

  // The entries of a table best first: higher score first, the earlier of two equal scores first;
  // from the `offset`-th on, or those after a cursor of an earlier page.
  virtual Page Best(const std::string& board, int limit, int64_t offset) = 0;
  virtual Page After(const std::string& board, int limit, const Cursor& after) = 0;

  // 1 + the number of entries of its table that come before it in Best's order.
  virtual int64_t RankOf(const Entry& entry) = 0;

  // The database's own secret that the cursors given out are signed with, the same for every
  // hall on one database.
  virtual const std::string& CursorSecret() const = 0;

  virtual int Version() = 0;

  // Whether the database answers (for /healthz).
  virtual bool Healthy() = 0;
};

// The connections a hall keeps to PostgreSQL by default: one submission or read holds one for a
// single round trip, so a few serve many request threads; each costs the server a process.
constexpr size_t kDefaultPostgresConnections = 16;

// Opens (and makes or upgrades) the storage named by `where`: a postgresql:// or postgres:// URL
// (with at most `connections` connections), or a SQLite file (its directory is made). Throws
// StorageError with a message for a person.
std::unique_ptr<Storage> OpenStorage(const std::string& where,
                                     size_t connections = kDefaultPostgresConnections);

std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file);
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, size_t connections);

// The default SQLite file: $XDG_DATA_HOME/vorbalix-hall/hall.sqlite, else
// $HOME/.local/share/vorbalix-hall/hall.sqlite; empty without either.
std::string DefaultDatabaseFile(const char* xdg_data_home, const char* home);

bool IsPostgresUrl(std::string_view where);

}  // namespace vorbalix::hall
