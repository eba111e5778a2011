// The hall under load and faults: a flood from one address, two halls on one PostgreSQL, and
// kill -9 in the middle of a stream of submissions, on both storages.
#include <map>
#include <random>
#include <set>

#include "hall_support.h"

namespace vorbalix::hall::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Forty threads post at once while this thread times twenty reads one after another, so the reads
// compete with the flood for the same hall.
TEST(HallFlood, OneAddressIsSlowedBeforeTheVerifiersAndReadsStayFast) {
  HallProcess hall;
  // The TEST-ONLY wrapper makes each verification take 200 ms more: 40 submissions at once
  // would queue 8 s of work.
  ASSERT_TRUE(hall.Start(
      (FreshDir("flood") / "hall.sqlite").string(),
      {"--burst", "5", "--rate", "1", "--workers", "1", "--verifier", VORBALIX_TEST_VERIFIER}))
      << hall.Log();
  // Seeds 300 to 339 make forty different games, so no submission repeats another. They are played
  // before the clock starts, so the playing time earns the address no further submissions.
  const std::vector<std::string> replays = PlayedReplays(40, 300);
  const auto began = Clock::now();
  int accepted = 0, slowed = 0;
  std::mutex counts;
  std::vector<std::thread> flood;
  for (int i = 0; i < 40; ++i) {
    flood.emplace_back([&, i] {
      const httplib::Result result = hall.Client().Post(
          "/api/replays", Misbehaving(replays[static_cast<size_t>(i)], "slow 200"), "text/plain");
      const std::lock_guard lock(counts);
      if (result && result->status == 201) ++accepted;
      if (result && result->status == 429) ++slowed;
    });
  }
  std::vector<double> read_ms;
  for (int i = 0; i < 20; ++i) {
    const auto began = Clock::now();
    ASSERT_EQ(hall.Client().Get("/api/scores")->status, 200);
    read_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
  }
  for (std::thread& t : flood) t.join();
  // The time covers the flood from before its first thread to after its last answer, and the bound
  // below drops the fraction: 2.6 s allows 5 + 2 + 1 = 8 accepted.
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  // A lost connection or any other status is counted in neither number and makes the sum fall
  // short of 40.
  EXPECT_EQ(accepted + slowed, 40);
  // The burst and what came back while the flood lasted, no more.
  EXPECT_LE(accepted, 5 + static_cast<int>(seconds) + 1) << seconds << " s";
  std::sort(read_ms.begin(), read_ms.end());
  // Index 18 of the twenty sorted times is the second slowest, so a single slow read does not fail
  // the test.
  EXPECT_LT(read_ms[18], 150.0) << "reads waited behind the verifiers";
}

// Submits the replays from `next` on, one after another, to `hall` until it is gone; the shas it
// was told were entered.
std::vector<std::string> SubmitStream(HallProcess& hall, const std::vector<std::string>& replays,
                                      std::atomic<size_t>& next) {
  std::vector<std::string> entered;
  // The streams share `next`, and each takes an index by incrementing it, so no replay is sent
  // twice. One taken just as the hall dies is not sent again.
  for (size_t k = next++; k < replays.size(); k = next++) {
    const std::string& replay = replays[k];
    const httplib::Result result = hall.Client().Post("/api/replays", replay, "text/plain");
    // A replay without an answer may or may not have been stored, so it is not reported as
    // entered.
    if (!result) break;  // the hall is gone
    if (result->status == 201 || result->status == 200)
      entered.push_back(platform::Sha256Hex(replay));
  }
  return entered;
}

// Reads the table in pages of 1000 until a page comes back short: 300 entries take one request,
// exactly 1000 take a second, empty one. The pages fit together only while nothing is being
// entered, so callers join their submitting threads first.
std::vector<json> WholeTable(HallProcess& hall) {
  std::vector<json> all;
  for (int offset = 0; offset < 100000; offset += 1000) {
    const httplib::Result page =
        hall.Client().Get("/api/scores?limit=1000&offset=" + std::to_string(offset));
    // EXPECT and not ASSERT, which cannot return from a function with a result; the break below
    // then hands back what was read so far.
    EXPECT_TRUE(page && page->status == 200);
    if (!page) break;
    const json entries = json::parse(page->body)["entries"];
    for (const json& entry : entries) all.push_back(entry);
    if (entries.size() < 1000) break;
  }
  return all;
}

class HallCrash : public ::testing::TestWithParam<std::string> {};

TEST_P(HallCrash, KillNineKeepsEveryAcceptedEntryOnce) {
  // The database is made once, before the rounds, so each restart opens what the killed hall left
  // behind.
  const std::string database = DatabaseFor(GetParam(), "crash_" + GetParam());
  VORBALIX_SKIP_WITHOUT_DATABASE(GetParam(), database);
  // A fixed seed gives the same series of delays before the kills in every run.
  std::mt19937 random(2027);
  const std::vector<std::string> replays = PlayedReplays(300, 1000);
  std::vector<std::string> entered;
  std::mutex entered_lock;
  HallProcess hall;
  std::atomic<size_t> next{0};
  for (int round = 0; round < 6 && next < replays.size(); ++round) {
    // The limits are set out of reach so that no submission is turned away for its rate.
    ASSERT_TRUE(hall.Start(database, {"--burst", "100000", "--rate", "100000"})) << hall.Log();
    // Four clients at once, so that submissions are committed together and killed together.
    std::vector<std::thread> streams;
    for (int client = 0; client < 4; ++client) {
      streams.emplace_back([&] {
        const std::vector<std::string> mine = SubmitStream(hall, replays, next);
        const std::lock_guard guard(entered_lock);
        entered.insert(entered.end(), mine.begin(), mine.end());
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 250));
    // The kill comes before the joins because a stream ends only when the hall stops answering or
    // the replays run out.
    hall.Kill(SIGKILL);
    for (std::thread& stream : streams) stream.join();
  }
  ASSERT_TRUE(hall.Start(database)) << hall.Log();
  const std::vector<json> table = WholeTable(hall);
  std::map<std::string, int> seen;
  for (const json& entry : table) ++seen[entry["replay_sha256"].get<std::string>()];
  for (const auto& [sha, times] : seen) EXPECT_EQ(times, 1) << sha;
  // Only this direction is checked: the table may also hold entries whose answer was lost in a
  // kill.
  for (const std::string& sha : entered) EXPECT_EQ(seen.count(sha), 1u) << sha;
  // Without a minimum the test would pass even if nothing had ever been entered.
  EXPECT_GE(entered.size(), 6u);
  // No half entry: every entry has its replay.
  for (const json& entry : table) {
    const httplib::Result replay =
        hall.Client().Get("/api/replays/" + std::to_string(entry["id"].get<long long>()));
    ASSERT_TRUE(replay);
    EXPECT_EQ(platform::Sha256Hex(replay->body), entry["replay_sha256"]);
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, HallCrash, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(HallShared, TwoHallsOnOnePostgresServeOneTable) {
  const std::string database = DatabaseFor("postgres", "shared");
  VORBALIX_SKIP_WITHOUT_DATABASE("postgres", database);
  HallProcess one, two;
  const std::vector<std::string> open = {"--burst", "100000", "--rate", "100000", "--workers", "4"};
  ASSERT_TRUE(one.Start(database, open)) << one.Log();
  ASSERT_TRUE(two.Start(database, open)) << two.Log();
  // 50 clients, 500 submissions of 100 games: each game is sent five times, to both halls.
  const std::vector<std::string> replays = PlayedReplays(100, 2000);
  std::mutex lock;
  std::map<std::string, std::set<long long>> ids_of;  // sha -> the ids answered for it
  std::vector<std::thread> clients;
  for (int client = 0; client < 50; ++client) {
    clients.emplace_back([&, client] {
      for (int k = 0; k < 10; ++k) {
        // `n` runs from 0 to 499 over all clients, so game 23 is sent as n = 23, 123, 223, 323 and
        // 423, by five different clients.
        const int n = client * 10 + k;
        const std::string& replay = replays[static_cast<size_t>(n % 100)];
        HallProcess& hall = n % 2 == 0 ? one : two;
        const httplib::Result result = hall.Client().Post("/api/replays", replay, "text/plain");
        // A failed ASSERT in here leaves only this client's function, and the other clients go on.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        ASSERT_TRUE(result->status == 201 || result->status == 200) << result->body;
        // The lock is taken after the answer, so the requests themselves overlap.
        const std::lock_guard guard(lock);
        ids_of[platform::Sha256Hex(replay)].insert(
            json::parse(result->body)["id"].get<long long>());
      }
    });
  }
  for (std::thread& t : clients) t.join();
  // Equal ids collapse in the set, so a second id means that one game was entered twice.
  for (const auto& [sha, ids] : ids_of) EXPECT_EQ(ids.size(), 1u) << sha;
  const std::vector<json> from_one = WholeTable(one);
  const std::vector<json> from_two = WholeTable(two);
  EXPECT_EQ(from_one.size(), ids_of.size());
  // ASSERT, because the loop below indexes both tables by the size of the first.
  ASSERT_EQ(from_one.size(), from_two.size());
  for (size_t i = 0; i < from_one.size(); ++i) {
    EXPECT_EQ(from_one[i]["id"], from_two[i]["id"]);
    EXPECT_EQ(from_one[i]["rank"], static_cast<int>(i) + 1);
    const std::string id = std::to_string(from_one[i]["id"].get<long long>());
    // The rank of a single entry, asked of the second hall, must match the entry's place in the
    // first hall's table, counted from 1.
    EXPECT_EQ(json::parse(two.Client().Get("/api/entries/" + id)->body)["rank"], i + 1);
  }
}

}  // namespace
}  // namespace vorbalix::hall::testing
