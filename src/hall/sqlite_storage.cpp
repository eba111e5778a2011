// The embedded storage: one SQLite file in WAL mode, every commit synced before it returns, the
// submissions that arrive together committed as one.
#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "hall/connection_pool.h"
#include "hall/storage.h"

namespace vorbalix::hall {
namespace {

// Each step of the schema, from version 0 up; a step is never changed once released.
constexpr const char* kUpgrades[] = {
    R"(CREATE TABLE entries (
         id INTEGER PRIMARY KEY AUTOINCREMENT,
         board TEXT NOT NULL,
         score INTEGER NOT NULL,
         level INTEGER NOT NULL,
         mazes INTEGER NOT NULL,
         completed INTEGER NOT NULL,
         code TEXT NOT NULL,
         name TEXT NOT NULL,
         game_date TEXT NOT NULL,
         submitted TEXT NOT NULL,
         replay_sha TEXT NOT NULL UNIQUE,
         program TEXT NOT NULL);
       CREATE INDEX entries_best ON entries (board, score DESC, id);
       CREATE TABLE replays (
         entry_id INTEGER PRIMARY KEY REFERENCES entries (id),
         bytes BLOB NOT NULL);)",
    // One entry per game: the entries kept before keep a key of their replay's bytes. The
    // secret signs the cursors of the pages.
    R"(ALTER TABLE entries ADD COLUMN game_key TEXT NOT NULL DEFAULT '';
       UPDATE entries SET game_key = 'replay:' || replay_sha;
       CREATE UNIQUE INDEX entries_game ON entries (board, game_key);
       CREATE TABLE hall_secret (secret TEXT NOT NULL);
       INSERT INTO hall_secret (secret) VALUES (lower(hex(randomblob(32))));)",
};
static_assert(std::size(kUpgrades) == kSchemaVersion);

constexpr const char* kColumns =
    "id, board, score, level, mazes, completed, code, name, game_date, submitted, replay_sha, "
    "program, game_key";
constexpr int kColumnCount = 13;

class Database {
 public:
  explicit Database(const std::string& file) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StorageError("cannot open the database " + file + ": " + message);
    }
    sqlite3_busy_timeout(db_, 10000);
    // Sorts of a page (of a cursor's two ranges) in memory, never in a temporary file.
    Exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
        "PRAGMA temp_store=MEMORY;");
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StorageError("database: " + message);
    }
  }

  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement, its parameters bound from 1 in order.
class Statement {
 public:
  Statement(Database& db, const std::string& sql) : db_(db.get()) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int64_t value) {
    Check(sqlite3_bind_int64(statement_, ++bound_, value));
    return *this;
  }
  Statement& Bind(std::string_view text) {
    Check(sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindBlob(std::string_view bytes) {
    Check(sqlite3_bind_blob(statement_, ++bound_, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }

  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    Fail();
  }

  int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes != nullptr ? std::string(bytes, static_cast<size_t>(size)) : std::string();
  }

  Entry ReadEntry() const {
    Entry entry;
    entry.id = Int(0);
    entry.board = Text(1);
    entry.score = Int(2);
    entry.level = static_cast<int>(Int(3));
    entry.mazes = static_cast<int>(Int(4));
    entry.completed = Int(5) != 0;
    entry.code = Text(6);
    entry.name = Text(7);
    entry.game_date = Text(8);
    entry.submitted = Text(9);
    entry.replay_sha = Text(10);
    entry.program = Text(11);
    entry.game_key = Text(12);
    return entry;
  }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) Fail();
  }
  [[noreturn]] void Fail() { throw StorageError(std::string("database: ") + sqlite3_errmsg(db_)); }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  int bound_ = 0;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  Transaction(Database& db, const char* begin) : db_(db) { db_.Exec(begin); }
  ~Transaction() {
    if (!done_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    db_.Exec("COMMIT");
    done_ = true;
  }

 private:
  Database& db_;
  bool done_ = false;
};

int ReadVersion(Database& db) {
  db.Exec("CREATE TABLE IF NOT EXISTS hall_schema (version INTEGER NOT NULL)");
  Statement read(db, "SELECT version FROM hall_schema");
  return read.Step() ? static_cast<int>(read.Int(0)) : 0;
}

void Upgrade(Database& db, const std::string& file) {
  Transaction transaction(db, "BEGIN IMMEDIATE");
  const int version = ReadVersion(db);
  if (version > kSchemaVersion) {
    throw StorageError(file + " has schema version " + std::to_string(version) +
                       ", newer than this hall's " + std::to_string(kSchemaVersion));
  }
  for (int step = version; step < kSchemaVersion; ++step) db.Exec(kUpgrades[step]);
  db.Exec("DELETE FROM hall_schema");
  Statement(db, "INSERT INTO hall_schema (version) VALUES (?)").Bind(kSchemaVersion).Step();
  transaction.Commit();
}

std::string ReadSecret(Database& db) {
  Statement read(db, "SELECT secret FROM hall_secret");
  if (!read.Step()) throw StorageError("the database has no cursor secret");
  return read.Text(0);
}

// The entry of the same game, or of the same replay bytes (an entry kept before the games were
// keyed).
std::optional<Entry> FindKept(Database& db, const Entry& entry) {
  Statement find(db, std::string("SELECT ") + kColumns +
                         " FROM entries WHERE (board = ? AND game_key = ?) OR replay_sha = ?");
  find.Bind(entry.board).Bind(entry.game_key).Bind(entry.replay_sha);
  if (!find.Step()) return std::nullopt;
  return find.ReadEntry();
}

int64_t CountRank(Database& db, const Entry& entry) {
  Statement count(db,
                  "SELECT (SELECT COUNT(*) FROM entries WHERE board = ?1 AND score > ?2) + "
                  "(SELECT COUNT(*) FROM entries WHERE board = ?1 AND score = ?2 AND id < ?3)");
  count.Bind(entry.board).Bind(entry.score).Bind(entry.id);
  count.Step();
  return count.Int(0) + 1;
}

// The rows of a page, each with the newest id and the count of entries come in before the cursor
// since, as its last two columns.
struct Rows {
  std::vector<Entry> entries;
  int64_t newest = 0, ahead = 0;
};
Rows ReadRows(Statement& read) {
  Rows rows;
  while (read.Step()) {
    rows.entries.push_back(read.ReadEntry());
    rows.newest = read.Int(kColumnCount);
    rows.ahead = read.Int(kColumnCount + 1);
  }
  return rows;
}

class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(std::string file)
      : file_(std::move(file)), pool_(8, [this] { return std::make_unique<Database>(file_); }) {
    secret_ = pool_.With([&](Database& db) {
      Upgrade(db, file_);
      return ReadSecret(db);
    });
  }

  // Submissions that arrive together share one transaction and so one synced commit: the first
  // of them commits for all that wait meanwhile, and none is answered before that commit is on
  // disk. One writer at a time in this process: SQLite's own wait for the write lock sleeps in
  // growing steps, which made the slowest of fifty writers wait most of a second.
  Stored Add(const Entry& entry, std::string_view replay) override {
    Pending mine{&entry, replay, {}, {}, false};
    std::unique_lock lock(queue_mutex_);
    queue_.push_back(&mine);
    while (!mine.done) {
      if (committing_) {
        committed_.wait(lock);
        continue;
      }
      committing_ = true;
      std::vector<Pending*> group;
      group.swap(queue_);
      lock.unlock();
      CommitGroup(group);
      lock.lock();
      for (Pending* pending : group) pending->done = true;
      committing_ = false;
      committed_.notify_all();
    }
    if (mine.failure) std::rethrow_exception(mine.failure);
    // Ranked after the commit, on a reader's connection: counting in the one writer's
    // transaction would make every submission of a group wait for the others' counts.
    mine.stored.rank = RankOf(mine.stored.entry);
    return mine.stored;
  }

  std::optional<Entry> Find(int64_t id) override {
    return pool_.With([&](Database& db) -> std::optional<Entry> {
      Statement find(db, std::string("SELECT ") + kColumns + " FROM entries WHERE id = ?");
      find.Bind(id);
      if (!find.Step()) return std::nullopt;
      return find.ReadEntry();
    });
  }

  std::optional<std::string> Replay(int64_t id) override {
    return pool_.With([&](Database& db) -> std::optional<std::string> {
      Statement find(db, "SELECT bytes FROM replays WHERE entry_id = ?");
      find.Bind(id);
      if (!find.Step()) return std::nullopt;
      return find.Text(0);
    });
  }

  Page Best(const std::string& board, int limit, int64_t offset) override {
    return pool_.With([&](Database& db) {
      Statement best(db, std::string("SELECT ") + kColumns +
                             ", (SELECT MAX(id) FROM entries), 0 FROM entries WHERE board = ? "
                             "ORDER BY score DESC, id LIMIT ? OFFSET ?");
      best.Bind(board).Bind(limit + 1).Bind(offset);
      Rows rows = ReadRows(best);
      return MakePage(std::move(rows.entries), limit, offset + 1, rows.newest);
    });
  }

  // Two ranges of the best index, each read in its order: the rest of the cursor's score, then
  // the lower scores (one statement of both would sort its rows, and SQLite's sorter allocating
  // under its global lock made fifty readers wait on each other). The entries come in since the
  // cursor was read are found by their ids, within kCursorWindow (the unary + keeps SQLite from
  // counting them through the best index instead, a million deep). One read transaction: one
  // snapshot for all three.
  Page After(const std::string& board, int limit, const Cursor& after) override {
    return pool_.With([&](Database& db) {
      Transaction snapshot(db, "BEGIN");
      const std::string columns = std::string("SELECT ") + kColumns + " FROM entries ";
      Statement ties(db, columns + "WHERE board = ? AND score = ? AND id > ? ORDER BY id LIMIT ?");
      ties.Bind(board).Bind(after.score).Bind(after.id).Bind(limit + 1);
      std::vector<Entry> rows;
      while (ties.Step()) rows.push_back(ties.ReadEntry());
      Statement lower(db,
                      columns + "WHERE board = ? AND score < ? ORDER BY score DESC, id LIMIT ?");
      lower.Bind(board).Bind(after.score).Bind(limit + 1 - static_cast<int64_t>(rows.size()));
      while (rows.size() <= static_cast<size_t>(limit) && lower.Step()) {
        rows.push_back(lower.ReadEntry());
      }
      Statement since(db,
                      "SELECT (SELECT MAX(id) FROM entries), (SELECT COUNT(*) FROM entries WHERE "
                      "id > ?1 AND id <= ?1 + ?2 AND +board = ?3 AND +score > ?4)");
      since.Bind(after.newest).Bind(kCursorWindow).Bind(board).Bind(after.score).Step();
      const int64_t newest = since.Int(0), ahead = since.Int(1);
      snapshot.Commit();
      if (newest > after.newest + kCursorWindow) return Page{{}, 1, std::nullopt, true};
      return MakePage(std::move(rows), limit, after.rank + ahead + 1, newest);
    });
  }

  int64_t RankOf(const Entry& entry) override {
    return pool_.With([&](Database& db) { return CountRank(db, entry); });
  }

  const std::string& CursorSecret() const override { return secret_; }

  int Version() override {
    return pool_.With([&](Database& db) {
      Statement read(db, "SELECT version FROM hall_schema");
      return read.Step() ? static_cast<int>(read.Int(0)) : 0;
    });
  }

  bool Healthy() override {
    try {
      return Version() == kSchemaVersion;
    } catch (const StorageError&) {
      return false;
    }
  }

 private:
  struct Pending {
    const Entry* entry;
    std::string_view replay;
    Stored stored;
    std::exception_ptr failure;
    bool done;
  };

  // One transaction for the group; each entry in a savepoint of its own, so that one that fails
  // fails alone. A failed commit fails them all: none of them is kept.
  void CommitGroup(const std::vector<Pending*>& group) {
    try {
      pool_.With([&](Database& db) {
        Transaction transaction(db, "BEGIN IMMEDIATE");
        for (Pending* pending : group) {
          db.Exec("SAVEPOINT one");
          try {
            pending->stored = AddOne(db, *pending->entry, pending->replay);
            db.Exec("RELEASE one");
          } catch (const StorageError&) {
            pending->failure = std::current_exception();
            sqlite3_exec(db.get(), "ROLLBACK TO one; RELEASE one", nullptr, nullptr, nullptr);
          }
        }
        transaction.Commit();
        return 0;
      });
    } catch (const StorageError&) {
      for (Pending* pending : group) pending->failure = std::current_exception();
    }
  }

  static Stored AddOne(Database& db, const Entry& entry, std::string_view replay) {
    if (std::optional<Entry> kept = FindKept(db, entry)) return Stored{*kept, 0, false};
    Statement insert(db,
                     "INSERT INTO entries (board, score, level, mazes, completed, code, name, "
                     "game_date, submitted, replay_sha, program, game_key) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(entry.board).Bind(entry.score).Bind(entry.level).Bind(entry.mazes);
    insert.Bind(entry.completed ? 1 : 0).Bind(entry.code).Bind(entry.name);
    insert.Bind(entry.game_date).Bind(entry.submitted).Bind(entry.replay_sha);
    insert.Bind(entry.program).Bind(entry.game_key).Step();
    Stored stored{entry, 0, true};
    stored.entry.id = sqlite3_last_insert_rowid(db.get());
    Statement keep(db, "INSERT INTO replays (entry_id, bytes) VALUES (?, ?)");
    keep.Bind(stored.entry.id).BindBlob(replay).Step();
    return stored;
  }

  std::string file_;
  std::string secret_;
  ConnectionPool<Database> pool_;
  std::mutex queue_mutex_;
  std::condition_variable committed_;
  std::vector<Pending*> queue_;
  bool committing_ = false;
};

}  // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file) {
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  std::error_code error;
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  return std::make_unique<SqliteStorage>(file);
}

}  // namespace vorbalix::hall
