// The shared storage: PostgreSQL, so that several halls serve one table; no table lives in a hall.
#include <pqxx/pqxx>
#include <utility>

#include "hall/connection_pool.h"
#include "hall/storage.h"

namespace vorbalix::hall {
namespace {

// Each step of the schema, from version 0 up; a step is never changed once released.
constexpr const char* kUpgrades[] = {
    R"(CREATE TABLE entries (
         id BIGSERIAL PRIMARY KEY,
         board TEXT NOT NULL,
         score BIGINT NOT NULL,
         level INTEGER NOT NULL,
         mazes INTEGER NOT NULL,
         completed BOOLEAN NOT NULL,
         code TEXT NOT NULL,
         name TEXT NOT NULL,
         game_date TEXT NOT NULL,
         submitted TEXT NOT NULL,
         replay_sha TEXT NOT NULL UNIQUE,
         program TEXT NOT NULL);
       CREATE INDEX entries_best ON entries (board, score DESC, id);
       CREATE TABLE replays (
         entry_id BIGINT PRIMARY KEY REFERENCES entries (id),
         bytes BYTEA NOT NULL);)",
    // One entry per game: the entries kept before keep a key of their replay's bytes. The
    // secret signs the cursors of the pages.
    R"(ALTER TABLE entries ADD COLUMN game_key TEXT;
       UPDATE entries SET game_key = 'replay:' || replay_sha;
       ALTER TABLE entries ALTER COLUMN game_key SET NOT NULL;
       CREATE UNIQUE INDEX entries_game ON entries (board, game_key);
       CREATE TABLE hall_secret (secret TEXT NOT NULL);
       INSERT INTO hall_secret (secret)
         VALUES (replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', ''));)",
};
static_assert(std::size(kUpgrades) == kSchemaVersion);

// Every hall that opens the database takes this lock while it makes or upgrades the schema.
constexpr int64_t kSchemaLock = 0x766f7262;  // "vorb"

constexpr const char* kColumns =
    "id, board, score, level, mazes, completed, code, name, game_date, submitted, replay_sha, "
    "program, game_key";
constexpr int kColumnCount = 13;

// The rank of the entry `e` among the committed entries, as one expression.
constexpr const char* kRankOfE =
    "(SELECT COUNT(*) FROM entries WHERE board = e.board AND score > e.score) + "
    "(SELECT COUNT(*) FROM entries WHERE board = e.board AND score = e.score AND id < e.id) + 1";

// A submission is one statement, so one round trip and its own transaction: the entry, its
// replay and its rank among the entries committed before it.
constexpr const char* kAdd =
    "WITH added AS (INSERT INTO entries (board, score, level, mazes, completed, code, name, "
    "game_date, submitted, replay_sha, program, game_key) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, "
    "$9, $10, $11, $12) ON CONFLICT DO NOTHING RETURNING id), "
    "kept AS (INSERT INTO replays (entry_id, bytes) SELECT id, $13 FROM added) "
    "SELECT id, (SELECT COUNT(*) FROM entries WHERE board = $1 AND score > $2) + "
    "(SELECT COUNT(*) FROM entries WHERE board = $1 AND score = $2 AND id < added.id) + 1 "
    "FROM added";

Entry ReadEntry(const pqxx::row& row) {
  Entry entry;
  entry.id = row[0].as<int64_t>();
  entry.board = row[1].as<std::string>();
  entry.score = row[2].as<int64_t>();
  entry.level = row[3].as<int>();
  entry.mazes = row[4].as<int>();
  entry.completed = row[5].as<bool>();
  entry.code = row[6].as<std::string>();
  entry.name = row[7].as<std::string>();
  entry.game_date = row[8].as<std::string>();
  entry.submitted = row[9].as<std::string>();
  entry.replay_sha = row[10].as<std::string>();
  entry.program = row[11].as<std::string>();
  entry.game_key = row[12].as<std::string>();
  return entry;
}

int ReadVersion(pqxx::work& work) {
  work.exec0("CREATE TABLE IF NOT EXISTS hall_schema (version INTEGER NOT NULL)");
  const pqxx::result rows = work.exec("SELECT version FROM hall_schema");
  return rows.empty() ? 0 : rows[0][0].as<int>();
}

// The entries of a page, each row with the newest id and the count of entries come in before the
// cursor since as its last two columns.
Page ReadPage(const pqxx::result& rows, int limit, const std::optional<Cursor>& after,
              int64_t offset) {
  std::vector<Entry> entries;
  entries.reserve(rows.size());
  for (const pqxx::row& row : rows) entries.push_back(ReadEntry(row));
  const int64_t newest = rows.empty() ? 0 : rows[0][kColumnCount].as<int64_t>();
  const int64_t ahead = rows.empty() ? 0 : rows[0][kColumnCount + 1].as<int64_t>();
  if (after && newest > after->newest + kCursorWindow) return Page{{}, 1, std::nullopt, true};
  const int64_t first = after ? after->rank + ahead + 1 : offset + 1;
  return MakePage(std::move(entries), limit, first, newest);
}

std::string ReadSecret(pqxx::connection& connection) {
  pqxx::nontransaction work(connection);
  const pqxx::result rows = work.exec("SELECT secret FROM hall_secret");
  if (rows.empty()) throw StorageError("the database has no cursor secret");
  return rows[0][0].as<std::string>();
}

void Upgrade(pqxx::connection& connection) {
  pqxx::work work(connection);
  work.exec_params("SELECT pg_advisory_xact_lock($1)", kSchemaLock);
  const int version = ReadVersion(work);
  if (version > kSchemaVersion) {
    throw StorageError("the database has schema version " + std::to_string(version) +
                       ", newer than this hall's " + std::to_string(kSchemaVersion));
  }
  for (int step = version; step < kSchemaVersion; ++step) work.exec0(kUpgrades[step]);
  work.exec0("DELETE FROM hall_schema");
  work.exec_params0("INSERT INTO hall_schema (version) VALUES ($1)", kSchemaVersion);
  work.commit();
}

class PostgresStorage final : public Storage {
  // Runs `use` on a pooled connection; whatever the client library throws becomes a StorageError.
  template <typename Job>
  auto Use(Job&& use) {
    try {
      return pool_.With(use);
    } catch (const StorageError&) {
      throw;
    } catch (const std::exception& error) {
      throw StorageError(std::string("database: ") + error.what());
    }
  }

  // One statement outside any transaction block: one round trip, and a snapshot of its own.
  template <typename... Args>
  pqxx::result Query(const std::string& sql, Args&&... args) {
    return Use([&](pqxx::connection& connection) {
      pqxx::nontransaction work(connection);
      return work.exec_params(sql, std::forward<Args>(args)...);
    });
  }

  std::unique_ptr<pqxx::connection> Connect() {
    auto connection = std::make_unique<pqxx::connection>(url_);
    connection->prepare("add", kAdd);
    return connection;
  }

 public:
  PostgresStorage(std::string url, size_t connections)
      : url_(std::move(url)), pool_(connections, [this] { return Connect(); }) {
    secret_ = Use([&](pqxx::connection& connection) {
      Upgrade(connection);
      return ReadSecret(connection);
    });
  }

  Stored Add(const Entry& entry, std::string_view replay) override {
    const pqxx::binarystring bytes(replay.data(), replay.size());
    const pqxx::result added = Use([&](pqxx::connection& connection) {
      pqxx::nontransaction work(connection);
      return work.exec_prepared("add", entry.board, entry.score, entry.level, entry.mazes,
                                entry.completed, entry.code, entry.name, entry.game_date,
                                entry.submitted, entry.replay_sha, entry.program, entry.game_key,
                                bytes);
    });
    if (!added.empty()) {
      Stored stored{entry, added[0][1].as<int64_t>(), true};
      stored.entry.id = added[0][0].as<int64_t>();
      return stored;
    }
    // The same game or the same bytes were kept before (perhaps by another hall just now, whose
    // commit the insert waited for).
    const pqxx::result kept = Query(std::string("SELECT ") + kColumns + ", " + kRankOfE +
                                        " FROM entries e WHERE (board = $1 AND game_key = $2) "
                                        "OR replay_sha = $3 LIMIT 1",
                                    entry.board, entry.game_key, entry.replay_sha);
    if (kept.empty()) throw StorageError("database: the entry was neither added nor found");
    return Stored{ReadEntry(kept[0]), kept[0][kColumnCount].as<int64_t>(), false};
  }

  std::optional<Entry> Find(int64_t id) override {
    const pqxx::result rows =
        Query(std::string("SELECT ") + kColumns + " FROM entries WHERE id = $1", id);
    if (rows.empty()) return std::nullopt;
    return ReadEntry(rows[0]);
  }

  std::optional<std::string> Replay(int64_t id) override {
    const pqxx::result rows = Query("SELECT bytes FROM replays WHERE entry_id = $1", id);
    if (rows.empty()) return std::nullopt;
    return pqxx::binarystring(rows[0][0]).str();
  }

  Page Best(const std::string& board, int limit, int64_t offset) override {
    const pqxx::result rows = Query(std::string("SELECT ") + kColumns +
                                        ", (SELECT MAX(id) FROM entries), 0 FROM entries "
                                        "WHERE board = $1 ORDER BY score DESC, id LIMIT $2 "
                                        "OFFSET $3",
                                    board, limit + 1, offset);
    return ReadPage(rows, limit, std::nullopt, offset);
  }

  // Two ranges of the best index: the rest of the cursor's score, then the lower scores. The
  // entries come in since the cursor was read are found by their ids, within kCursorWindow.
  Page After(const std::string& board, int limit, const Cursor& after) override {
    const std::string columns = std::string("SELECT ") + kColumns + " FROM entries ";
    const pqxx::result rows = Query(
        "SELECT page.*, (SELECT MAX(id) FROM entries), (SELECT COUNT(*) FROM entries WHERE id > "
        "$4 AND id <= $4 + $6 AND board = $1 AND score > $2) FROM ((" +
            columns + "WHERE board = $1 AND score = $2 AND id > $3 ORDER BY id LIMIT $5) " +
            "UNION ALL (" + columns +
            "WHERE board = $1 AND score < $2 ORDER BY score DESC, id LIMIT $5)) page "
            "ORDER BY score DESC, id LIMIT $5",
        board, after.score, after.id, after.newest, limit + 1, kCursorWindow);
    return ReadPage(rows, limit, after, 0);
  }

  int64_t RankOf(const Entry& entry) override {
    const pqxx::result rows =
        Query(std::string("SELECT ") + kRankOfE + " FROM entries e WHERE id = $1", entry.id);
    if (rows.empty()) throw StorageError("database: no entry " + std::to_string(entry.id));
    return rows[0][0].as<int64_t>();
  }

  const std::string& CursorSecret() const override { return secret_; }

  int Version() override {
    const pqxx::result rows = Query("SELECT version FROM hall_schema");
    return rows.empty() ? 0 : rows[0][0].as<int>();
  }

  bool Healthy() override {
    try {
      return Version() == kSchemaVersion;
    } catch (const StorageError&) {
      return false;
    }
  }

 private:
  std::string url_;
  std::string secret_;
  ConnectionPool<pqxx::connection> pool_;
};

}  // namespace

std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, size_t connections) {
  return std::make_unique<PostgresStorage>(url, connections);
}

}  // namespace vorbalix::hall
