// The shared storage: PostgreSQL, so that several halls serve one table; no table lives in a hall.
#include <pqxx/pqxx>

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
};
static_assert(std::size(kUpgrades) == kSchemaVersion);

// Every hall that opens the database takes this lock while it makes or upgrades the schema.
constexpr int64_t kSchemaLock = 0x766f7262;  // "vorb"

constexpr const char* kColumns =
    "id, board, score, level, mazes, completed, code, name, game_date, submitted, replay_sha, "
    "program";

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
  return entry;
}

int ReadVersion(pqxx::work& work) {
  work.exec0("CREATE TABLE IF NOT EXISTS hall_schema (version INTEGER NOT NULL)");
  const pqxx::result rows = work.exec("SELECT version FROM hall_schema");
  return rows.empty() ? 0 : rows[0][0].as<int>();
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

 public:
  explicit PostgresStorage(std::string url)
      : url_(std::move(url)),
        pool_(8, [this] { return std::make_unique<pqxx::connection>(url_); }) {
    Use([&](pqxx::connection& connection) {
      Upgrade(connection);
      return 0;
    });
  }

  Stored Add(const Entry& entry, std::string_view replay) override {
    return Use([&](pqxx::connection& connection) {
      pqxx::work work(connection);
      const pqxx::result added = work.exec_params(
          "INSERT INTO entries (board, score, level, mazes, completed, code, name, game_date, "
          "submitted, replay_sha, program) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
          "ON CONFLICT (replay_sha) DO NOTHING RETURNING id",
          entry.board, entry.score, entry.level, entry.mazes, entry.completed, entry.code,
          entry.name, entry.game_date, entry.submitted, entry.replay_sha, entry.program);
      if (added.empty()) {
        const pqxx::row kept = work.exec_params1(
            std::string("SELECT ") + kColumns + " FROM entries WHERE replay_sha = $1",
            entry.replay_sha);
        return Stored{ReadEntry(kept), false};
      }
      Stored stored{entry, true};
      stored.entry.id = added[0][0].as<int64_t>();
      const pqxx::binarystring bytes(replay.data(), replay.size());
      work.exec_params0("INSERT INTO replays (entry_id, bytes) VALUES ($1, $2)", stored.entry.id,
                        bytes);
      work.commit();
      return stored;
    });
  }

  std::optional<Entry> Find(int64_t id) override {
    return Use([&](pqxx::connection& connection) -> std::optional<Entry> {
      pqxx::read_transaction work(connection);
      const pqxx::result rows =
          work.exec_params(std::string("SELECT ") + kColumns + " FROM entries WHERE id = $1", id);
      if (rows.empty()) return std::nullopt;
      return ReadEntry(rows[0]);
    });
  }

  std::optional<std::string> Replay(int64_t id) override {
    return Use([&](pqxx::connection& connection) -> std::optional<std::string> {
      pqxx::read_transaction work(connection);
      const pqxx::result rows =
          work.exec_params("SELECT bytes FROM replays WHERE entry_id = $1", id);
      if (rows.empty()) return std::nullopt;
      return pqxx::binarystring(rows[0][0]).str();
    });
  }

  std::vector<Entry> Best(const std::string& board, int limit, int64_t offset) override {
    return Use([&](pqxx::connection& connection) {
      pqxx::read_transaction work(connection);
      const pqxx::result rows = work.exec_params(
          std::string("SELECT ") + kColumns +
              " FROM entries WHERE board = $1 ORDER BY score DESC, id LIMIT $2 OFFSET $3",
          board, limit, offset);
      std::vector<Entry> entries;
      entries.reserve(rows.size());
      for (const pqxx::row& row : rows) entries.push_back(ReadEntry(row));
      return entries;
    });
  }

  int64_t RankOf(const Entry& entry) override {
    return Use([&](pqxx::connection& connection) {
      pqxx::read_transaction work(connection);
      const pqxx::row count = work.exec_params1(
          "SELECT (SELECT COUNT(*) FROM entries WHERE board = $1 AND score > $2) + "
          "(SELECT COUNT(*) FROM entries WHERE board = $1 AND score = $2 AND id < $3)",
          entry.board, entry.score, entry.id);
      return count[0].as<int64_t>() + 1;
    });
  }

  int Version() override {
    return Use([&](pqxx::connection& connection) {
      pqxx::read_transaction work(connection);
      const pqxx::result rows = work.exec("SELECT version FROM hall_schema");
      return rows.empty() ? 0 : rows[0][0].as<int>();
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
  std::string url_;
  ConnectionPool<pqxx::connection> pool_;
};

}  // namespace

std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url) {
  return std::make_unique<PostgresStorage>(url);
}

}  // namespace vorbalix::hall
