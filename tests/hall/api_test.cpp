// The hall's API on both storages: what a replay proves is entered once, everything else is
// refused with its reason and status, and the hall keeps serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include "hall_support.h"

namespace vorbalix::hall::testing {
namespace {

class HallApi : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    database_ = DatabaseFor(GetParam(), Name());
    VORBALIX_SKIP_WITHOUT_DATABASE(GetParam(), database_);
    ASSERT_TRUE(hall_.Start(database_, {"--verify-timeout", "2", "--burst", "1000"}))
        << hall_.Log();
  }

  static std::string Name() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
    return "api_" + name;
  }

  httplib::Result Post(const std::string& body, const std::string& query = "") {
    return hall_.Client().Post("/api/replays" + query, body, "text/plain");
  }

  std::string database_;
  HallProcess hall_;
};

TEST_P(HallApi, EntersWhatTheReplayScoresBestFirst) {
  // Games of different lengths, so that their scores differ.
  std::vector<std::string> replays;
  for (const int turns : {1, 6, 3, 6}) {
    replays.push_back(PlayedReplay(Game{static_cast<int>(replays.size()) + 1, turns}));
    ASSERT_FALSE(replays.back().empty());
  }
  std::vector<json> answers;
  for (const std::string& replay : replays) {
    const httplib::Result result = Post(replay);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 201) << result->body;
    answers.push_back(json::parse(result->body));
    // What the game's own check line says it scored, as the verifier played it again.
    EXPECT_EQ(answers.back()["score"], ScoreOf(replay));
    EXPECT_EQ(answers.back()["level"], std::stoi(CheckField(replay, "level")));
    EXPECT_EQ(answers.back()["name"], "Вася");
    EXPECT_EQ(answers.back()["date"], "2027-01-03");
    EXPECT_EQ(answers.back()["table"], "main");
  }
  // The rank at the moment of entry; of equal scores the earlier stays in front.
  std::vector<size_t> order;
  for (size_t i = 0; i < answers.size(); ++i) {
    int64_t rank = 1;
    for (size_t k = 0; k < i; ++k) rank += ScoreOf(replays[k]) >= ScoreOf(replays[i]);
    EXPECT_EQ(answers[i]["rank"], rank) << i;
    order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return ScoreOf(replays[a]) > ScoreOf(replays[b]); });
  ASSERT_NE(ScoreOf(replays[order.front()]), ScoreOf(replays[order.back()]));

  const httplib::Result top = hall_.Client().Get("/api/scores?table=main&limit=3&offset=1");
  ASSERT_TRUE(top);
  ASSERT_EQ(top->status, 200);
  const json entries = json::parse(top->body)["entries"];
  ASSERT_EQ(entries.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(entries[k]["id"], answers[order[k + 1]]["id"]);
    EXPECT_EQ(entries[k]["rank"], k + 2);
  }

  const std::string id = std::to_string(answers[order[2]]["id"].get<long long>());
  const httplib::Result entry = hall_.Client().Get("/api/entries/" + id);
  ASSERT_TRUE(entry);
  EXPECT_EQ(json::parse(entry->body)["rank"], 3);
  const httplib::Result replay = hall_.Client().Get("/api/replays/" + id);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->body, replays[order[2]]);
  EXPECT_EQ(hall_.Client().Get("/api/entries/999999")->status, 404);
  EXPECT_EQ(hall_.Client().Get("/api/scores?table=nosuch")->status, 404);
  EXPECT_EQ(hall_.Client().Get("/api/scores?limit=0")->status, 400);
  EXPECT_EQ(hall_.Client().Get("/api/scores?offset=-1")->status, 400);
  EXPECT_EQ(hall_.Client().Get("/healthz")->status, 200);
}

TEST_P(HallApi, TheSameReplayTwiceIsOneEntry) {
  const std::string replay = PlayedReplay(Game{42});
  const httplib::Result first = Post(replay);
  const httplib::Result second = Post(replay, "?name=Other");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 201) << first->body;
  EXPECT_EQ(second->status, 200) << second->body;
  EXPECT_EQ(json::parse(second->body)["id"], json::parse(first->body)["id"]);
  EXPECT_EQ(json::parse(second->body)["duplicate"], true);
  EXPECT_EQ(json::parse(second->body)["name"], "Вася");
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"].size(), 1u);
}

// A maze whose only dot is beside the hero's start: one turn clears it, and so the whole
// game of one maze, and the completion screen follows.
constexpr const char* kOneDotMaze =
    "title: One dot\n"
    "#######################\n#                     #\n# ### ##### ##### ### #\n"
    "#                     #\n# ### # ####### # ### #\n#     #         #     #\n"
    "### ###  ##=##  ### ###\n#=# #    #===#    # #=#\n### #    #####    # ###\n"
    "#         .           #\n# ### # ####### # ### #\n#     #         #     #\n"
    "# ### ### ### ### ### #\n#                     #\n# ##### ### ### ##### #\n"
    "#                     #\n#######################\n";
// Up to the key that takes the game past its congratulations: the completion screen's check
// point, whose state holds the time of that key.
constexpr const char* kToCompletion =
    "seed 5\ndate 2027-01-03\n@100 Enter\n@300 Enter\n+3500 Left\n+500 Left\n+20000 Enter\n";
// From there on to the end of the game and its name in the score table.
constexpr const char* kOnToTheEnd = "+5000 Esc\n+500 Enter\n+1000 \"Finn\"\n+300 Enter\n";

// What identifies an entry is the game its replay proves, not the replay's bytes.
TEST_P(HallApi, OneGameIsOneEntryWhicheverOfItsReplaysComes) {
  // The run ends after the completion screen: the replay kept at it is the newest.
  const std::string at_completion = PlayedScript(kToCompletion, false, kOneDotMaze);
  const std::string whole_game =
      PlayedScript(std::string(kToCompletion) + kOnToTheEnd, false, kOneDotMaze);
  ASSERT_NE(at_completion.find("\ncheck 0 completion "), std::string::npos) << at_completion;
  ASSERT_NE(whole_game.find("\ncheck 0 end "), std::string::npos) << whole_game;
  const std::string levels = whole_game.substr(whole_game.find("data levels.dat ") + 16, 64);
  ASSERT_EQ(hall_.Kill(SIGTERM), 0);
  ASSERT_TRUE(hall_.Start(database_, {"--burst", "1000", "--table",
                                      "onedot=" + levels + ":" + ShippedSha("colors.dat")}))
      << hall_.Log();
  const std::string made = PlayedReplay(Game{31, 3});
  const std::string equal_a = PlayedReplay(Game{32, 0});
  const std::string equal_b = PlayedReplay(Game{33, 0});
  ASSERT_EQ(ScoreOf(equal_a), ScoreOf(equal_b));
  struct Case {
    const char* what;
    std::string first, second;
    bool one_entry;
  };
  const std::vector<Case> cases = {
      {"a comment line added", made, Edited(made, "\nseed ", "\n# sent again\nseed "), true},
      {"kept at the completion screen, then the whole game", at_completion, whole_game, true},
      {"two games of equal scores", equal_a, equal_b, false},
  };
  size_t entries = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.first, c.second);
    const httplib::Result first = Post(c.first);
    const httplib::Result second = Post(c.second);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->status, 201) << first->body;
    EXPECT_EQ(second->status, c.one_entry ? 200 : 201) << second->body;
    EXPECT_EQ(json::parse(second->body)["id"] == json::parse(first->body)["id"], c.one_entry);
    entries += c.one_entry ? 1 : 2;
  }
  const size_t main = json::parse(hall_.Client().Get("/api/scores")->body)["entries"].size();
  const size_t onedot =
      json::parse(hall_.Client().Get("/api/scores?table=onedot")->body)["entries"].size();
  EXPECT_EQ(main + onedot, entries);
}

// A database of the first schema, as halls before the games were keyed made it, with one entry.
std::string VersionOneDatabase(const std::string& engine, const std::string& replay) {
  std::string hex;
  for (const char c : replay) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    hex += two;
  }
  const bool sqlite = engine == "sqlite";
  return std::string(
             "CREATE TABLE hall_schema (version INTEGER NOT NULL);"
             "INSERT INTO hall_schema VALUES (1);"
             "CREATE TABLE entries (id ") +
         (sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY") +
         ", board TEXT NOT NULL, score " + (sqlite ? "INTEGER" : "BIGINT") +
         " NOT NULL, level INTEGER NOT NULL, mazes INTEGER NOT NULL, completed " +
         (sqlite ? "INTEGER" : "BOOLEAN") +
         " NOT NULL, code TEXT NOT NULL, name TEXT NOT NULL, game_date TEXT NOT NULL, "
         "submitted TEXT NOT NULL, replay_sha TEXT NOT NULL UNIQUE, program TEXT NOT NULL);"
         "CREATE INDEX entries_best ON entries (board, score DESC, id);"
         "CREATE TABLE replays (entry_id " +
         (sqlite ? "INTEGER" : "BIGINT") + " PRIMARY KEY REFERENCES entries (id), bytes " +
         (sqlite ? "BLOB" : "BYTEA") +
         " NOT NULL);"
         "INSERT INTO entries (board, score, level, mazes, completed, code, name, game_date, "
         "submitted, replay_sha, program) VALUES ('main', " +
         std::to_string(ScoreOf(replay)) + ", 1, 0, " + (sqlite ? "0" : "false") +
         ", '', 'Old', '2027-01-03', '2027-01-02T10:00:00Z', '" + platform::Sha256Hex(replay) +
         "', '0.1.0');"
         "INSERT INTO replays VALUES (1, " +
         (sqlite ? "X'" + hex + "'" : "decode('" + hex + "', 'hex')") + ");";
}

bool RunSql(const std::string& engine, const std::string& database, const std::string& sql) {
  if (engine != "sqlite") {
    // postgresql://hall@/NAME?host=...
    const size_t name = database.find("@/") + 2;
    return PostgresCluster::Shared().Run(database.substr(name, database.find('?') - name), sql);
  }
  sqlite3* db = nullptr;
  const bool done = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return done;
}

TEST_P(HallApi, AVersionOneDatabaseIsUpgradedWithItsEntries) {
  ASSERT_EQ(hall_.Kill(SIGTERM), 0);
  const std::string old = DatabaseFor(GetParam(), Name() + "_v1");
  const std::string kept = PlayedReplay(Game{41, 2});
  ASSERT_TRUE(RunSql(GetParam(), old, VersionOneDatabase(GetParam(), kept)));
  ASSERT_TRUE(hall_.Start(old, {"--burst", "1000"})) << hall_.Log();
  EXPECT_EQ(json::parse(hall_.Client().Get("/healthz")->body)["schema"], 2);
  const json entry = json::parse(hall_.Client().Get("/api/entries/1")->body);
  EXPECT_EQ(entry["name"], "Old");
  EXPECT_EQ(hall_.Client().Get("/api/replays/1")->body, kept);
  // The same bytes are still that entry; a new game comes in beside it, ranked among them.
  const httplib::Result again = Post(kept);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200) << again->body;
  EXPECT_EQ(json::parse(again->body)["id"], 1);
  const std::string other = PlayedReplay(Game{42, 6});
  const httplib::Result added = Post(other);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 201) << added->body;
  EXPECT_EQ(json::parse(added->body)["rank"], ScoreOf(other) > ScoreOf(kept) ? 1 : 2);
  const httplib::Result comment = Post(Edited(other, "\nseed ", "\n# again\nseed "));
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->status, 200) << comment->body;
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"].size(), 2u);
  // Opened again, the upgraded database is left as it is.
  ASSERT_EQ(hall_.Kill(SIGTERM), 0);
  ASSERT_TRUE(hall_.Start(old)) << hall_.Log();
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"].size(), 2u);
}

// The pages read after cursors are the table as the offsets read it, ranks and all, also when
// better games came in meanwhile; offsets stop at 10000, and a cursor is only the hall's own.
TEST_P(HallApi, PagesAfterACursorRankAsTheTableDoes) {
  std::vector<std::string> replays = PlayedReplays(11, 60, 3);
  for (size_t k = 0; k + 1 < replays.size(); ++k) {
    const httplib::Result result = Post(replays[k]);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 201) << result->body;
  }
  const auto read = [&](const std::string& query) {
    const httplib::Result result = hall_.Client().Get("/api/scores?" + query);
    EXPECT_TRUE(result);
    EXPECT_EQ(result->status, 200) << result->body;
    return json::parse(result->body);
  };
  const auto walk = [&](int limit) {
    json all = json::array();
    std::string after;
    for (int page = 0; page < 20; ++page) {
      const json got =
          read("limit=" + std::to_string(limit) + (after.empty() ? "" : "&after=" + after));
      for (const json& entry : got["entries"]) all.push_back(entry);
      if (got["next"].is_null()) break;
      after = got["next"];
    }
    return all;
  };
  const auto ids_and_ranks = [](const json& entries) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const json& e : entries) out.emplace_back(e["id"], e["rank"]);
    return out;
  };
  const json whole = read("limit=100")["entries"];
  ASSERT_EQ(whole.size(), 10u);
  EXPECT_EQ(ids_and_ranks(walk(3)), ids_and_ranks(whole));

  // A cursor taken, then the best game of all comes in: the page after it ranks one lower.
  const json first = read("limit=4");
  const httplib::Result best = Post(PlayedReplay(Game{70, 9}));
  ASSERT_TRUE(best);
  ASSERT_EQ(best->status, 201) << best->body;
  ASSERT_EQ(json::parse(best->body)["rank"], 1) << "the test's best game is not the best";
  const json after = read("limit=4&after=" + first["next"].get<std::string>());
  EXPECT_EQ(ids_and_ranks(after["entries"]), ids_and_ranks(read("limit=4&offset=5")["entries"]));

  const std::string token = first["next"];
  struct Case {
    std::string query;
    int status;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"offset=10001", 400, "after the cursor"},
      {"after=" + token.substr(0, token.size() - 1) + "x", 400, "not a cursor"},
      {"after=1.2.3.4.0123456789abcdef", 400, "not a cursor"},
      {"offset=1&after=" + token, 400, "not both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const httplib::Result result = hall_.Client().Get("/api/scores?" + c.query);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_NE(result->body.find(c.reason), std::string::npos) << result->body;
  }
  EXPECT_EQ(read("offset=10000")["entries"].size(), 0u);

  // Once a hundred thousand ids were given after it, a cursor is refused rather than counted.
  const std::string far =
      "INSERT INTO entries (id, board, score, level, mazes, completed, code, "
      "name, game_date, submitted, replay_sha, program, game_key) VALUES "
      "(500000, 'other', 1, 1, 0, " +
      std::string(GetParam() == "sqlite" ? "0" : "false") +
      ", '', 'x', '2027-01-03', 'x', 'x', 'x', 'x');";
  ASSERT_TRUE(RunSql(GetParam(), database_, far));
  const httplib::Result stale = hall_.Client().Get("/api/scores?after=" + token);
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 410) << stale->body;
}

// The replay of a session's second game holds the first as well: the entry is the game it was
// kept for, so that the first game, with a replay of its own, is not entered twice.
TEST_P(HallApi, AReplayOfTwoGamesEntersTheGameItWasKeptFor) {
  Game session{3, 4};
  session.then_short_game = true;
  const std::string replay = PlayedReplay(session);
  ASSERT_NE(replay.find("\ncheck 1 "), std::string::npos);
  const std::string first = replay.substr(replay.find("\ncheck 0 "));
  ASSERT_NE(CheckField(first.substr(0, first.find("\ncheck 1 ")), "score"),
            CheckField(replay, "score"));
  const httplib::Result result = Post(replay);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 201) << result->body;
  EXPECT_EQ(json::parse(result->body)["score"], ScoreOf(replay));
  EXPECT_EQ(json::parse(result->body)["name"], "Bob");
}

struct RefusalCase {
  const char* what;
  std::string body;
  int status;
  const char* reason;  // a part of the JSON error
};

// Replays the game made, changed afterwards: each is refused by the real verifier with its
// reason, nothing is entered, and the hall goes on to enter a true one.
TEST_P(HallApi, RefusesForgedAndHostileReplaysAndKeepsServing) {
  const std::string made = PlayedReplay(Game{7, 3});
  ASSERT_FALSE(made.empty());
  const std::string score = CheckField(made, "score");
  const fs::path shots = FreshDir("shots_" + GetParam());
  const std::string end_line = made.substr(made.rfind('@'));
  const std::vector<RefusalCase> cases = {
      {"a key changed after the game", Edited(made, "+1000 Esc\n", "+1000 Space\n"), 422,
       "does not reproduce"},
      {"the check line's score raised", Edited(made, " score " + score + " ", " score 99999 "), 422,
       "does not reproduce"},
      {"the check line's digest edited", Edited(made, " digest ", " digest 0"), 400,
       "check lacks a good digest"},
      {"another format version", Edited(made, "vorbalix-replay 1\n", "vorbalix-replay 2\n"), 400,
       "unknown format version 2"},
      {"idles for a virtual year", Edited(made, end_line, "@31536000000 end\n"), 422,
       "longer than 24 hours"},
      {"no check line", made.substr(0, made.rfind("check 0")) + end_line, 400, "no check line"},
      {"a data file it does not carry",
       Edited(made, "data help1.dat ", "data help1.dat 0" + std::string(63, '0') + " x"), 400,
       "bad line"},
      {"not a replay", "hello, hall\n", 400, "not a replay"},
      {"empty body", "", 400, "no replay"},
      {"not text", std::string(made.substr(0, 100)) + std::string("\0\xff\xfe", 3), 400, "UTF-8"},
      {"too large", made + "#" + std::string(1 << 20, 'x') + "\n", 413, "1 MiB"},
      {"played on data no table is for", PlayedReplay(Game{7, 3, "Вася", "2027-01-03", true}), 422,
       "no table"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const httplib::Result result = Post(c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    const json answer = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << result->body;
    EXPECT_NE(answer.value("error", "").find(c.reason), std::string::npos) << result->body;
  }
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"].size(), 0u);

  // Screenshots and crashes asked for by a replay are never obeyed: the same game, entered,
  // and no file written anywhere.
  const std::string asking = Edited(made, "@100 Enter\n",
                                    "@50 shot " + (shots / "owned.png").string() +
                                        "\n@60 shot ../../owned.png\n@70 crash\n@100 Enter\n");
  const httplib::Result shot = Post(asking);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->status, 201) << shot->body;
  EXPECT_EQ(json::parse(shot->body)["score"], std::stoll(score));
  EXPECT_TRUE(fs::is_empty(shots));
  // The replay as the game made it is that same game, so it is found, not entered again.
  const httplib::Result good = Post(made);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200) << good->body;
  EXPECT_EQ(json::parse(good->body)["id"], json::parse(shot->body)["id"]);
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"].size(), 1u);
}

// A table named for other data files takes the games played on them, and only those.
TEST_P(HallApi, EachTableTakesTheGamesOfItsDataFiles) {
  const std::string other = PlayedReplay(Game{9, 2, "Вася", "2027-01-03", true});
  const std::string levels = other.substr(other.find("data levels.dat ") + 16, 64);
  const std::string colors = other.substr(other.find("data colors.dat ") + 16, 64);
  ASSERT_NE(colors,
            platform::Sha256Hex(ReadFile(fs::path(VORBALIX_BINARY_DIR) / "data" / "colors.dat")));
  ASSERT_TRUE(hall_.Kill(SIGTERM) == 0);
  ASSERT_TRUE(hall_.Start(database_, {"--table", "bright=" + levels + ":" + colors}))
      << hall_.Log();
  const httplib::Result result = Post(other);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 201) << result->body;
  EXPECT_EQ(json::parse(result->body)["table"], "bright");
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores?table=bright")->body)["entries"].size(),
            1u);
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"].size(), 0u);
}

// A verifier that hangs, crashes or answers garbage (the TEST-ONLY wrapper around the real one)
// costs that submission only: it is refused, a fresh verifier takes the place, the hall goes on.
TEST_P(HallApi, AVerifierThatFailsIsReplaced) {
  ASSERT_EQ(hall_.Kill(SIGTERM), 0);
  ASSERT_TRUE(hall_.Start(database_, {"--verify-timeout", "2", "--burst", "1000", "--verifier",
                                      VORBALIX_TEST_VERIFIER}))
      << hall_.Log();
  const std::string made = PlayedReplay(Game{8});
  const std::vector<RefusalCase> cases = {
      {"answers nonsense", Misbehaving(made, "garbage"), 422, "not understood"},
      {"crashes", Misbehaving(made, "crash"), 422, "ended without an answer"},
      {"hangs", Misbehaving(made, "hang"), 422, "longer than 2 s"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const httplib::Result result = Post(c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    EXPECT_NE(json::parse(result->body).value("error", "").find(c.reason), std::string::npos)
        << result->body;
  }
  const httplib::Result good = Post(made);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 201) << good->body;
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"].size(), 1u);
  EXPECT_GE(json::parse(hall_.Client().Get("/healthz")->body)["verifier_restarts"], 2);
}

// A 100 MB body is cut off after the headers: the hall answers 413 without reading it, at once.
TEST_P(HallApi, HundredMegabytesAreRefusedUnread) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(hall_.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string head =
      "POST /api/replays HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 104857600\r\n\r\n";
  ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  const auto began = std::chrono::steady_clock::now();
  const std::string chunk(1 << 16, 'x');
  for (int i = 0; i < 16; ++i) send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  char buffer[512];
  while (answer.find("}") == std::string::npos && answer.size() < 4096) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
  EXPECT_NE(answer.find(" 413 "), std::string::npos) << answer;
  EXPECT_NE(answer.find("1 MiB"), std::string::npos) << answer;
  EXPECT_EQ(hall_.Client().Get("/healthz")->status, 200);
}

TEST_P(HallApi, SendPrintsTheRankAndTheAddress) {
  const fs::path dir = FreshDir("send_" + GetParam());
  const fs::path replay = dir / "game.replay";
  const std::string made = PlayedReplay(Game{12, 4});
  std::ofstream(replay) << made;
  const std::string url = "http://127.0.0.1:" + std::to_string(hall_.port()) + "/";
  const std::string command = std::string(VORBALIX_HALL_EXE) + " send '" + replay.string() + "' " +
                              url + " --name 'Петя' >'" + (dir / "out").string() + "' 2>'" +
                              (dir / "err").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir / "err");
  const std::string out = ReadFile(dir / "out");
  EXPECT_NE(out.find("rank 1 in table main: " + CheckField(made, "score") + " points"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(url + "hall/entries/"), std::string::npos) << out;
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"][0]["name"], "Петя");

  // Refused: status 1 and the hall's reason; no hall there: status 2.
  std::ofstream(replay) << Edited(made, " score ", " score 1");
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  EXPECT_NE(ReadFile(dir / "err").find("does not reproduce"), std::string::npos);
  const std::string nowhere = std::string(VORBALIX_HALL_EXE) + " send '" + replay.string() +
                              "' http://127.0.0.1:1/ 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(nowhere.c_str())), 2);
}

INSTANTIATE_TEST_SUITE_P(Storage, HallApi, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vorbalix::hall::testing
