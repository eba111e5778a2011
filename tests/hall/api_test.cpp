// The hall's API on both storages: what a replay proves is entered once, everything else is
// refused with its reason and status, and the hall keeps serving.
#include <arpa/inet.h>
#include <netinet/in.h>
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
  const std::vector<long long> scores = {300, 900, 500, 900};
  std::vector<json> answers;
  for (size_t i = 0; i < scores.size(); ++i) {
    const httplib::Result result =
        Post(StandIn().Score(scores[i]).Level(3).Nonce(std::to_string(i)).Text());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 201) << result->body;
    answers.push_back(json::parse(result->body));
  }
  // Answers: the rank at the moment of entry; of equal scores the earlier stays in front.
  EXPECT_EQ(answers[0]["rank"], 1);
  EXPECT_EQ(answers[1]["rank"], 1);
  EXPECT_EQ(answers[2]["rank"], 2);
  EXPECT_EQ(answers[3]["rank"], 2);
  EXPECT_EQ(answers[3]["score"], 900);
  EXPECT_EQ(answers[3]["level"], 3);
  EXPECT_EQ(answers[3]["name"], "Вася");
  EXPECT_EQ(answers[3]["table"], "main");

  const httplib::Result top = hall_.Client().Get("/api/scores?table=main&limit=3&offset=1");
  ASSERT_TRUE(top);
  ASSERT_EQ(top->status, 200);
  const json entries = json::parse(top->body)["entries"];
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["id"], answers[3]["id"]);
  EXPECT_EQ(entries[0]["rank"], 2);
  EXPECT_EQ(entries[1]["score"], 500);
  EXPECT_EQ(entries[2]["score"], 300);
  EXPECT_EQ(entries[2]["rank"], 4);

  const std::string id = std::to_string(answers[2]["id"].get<long long>());
  const httplib::Result entry = hall_.Client().Get("/api/entries/" + id);
  ASSERT_TRUE(entry);
  EXPECT_EQ(json::parse(entry->body)["rank"], 3);
  const httplib::Result replay = hall_.Client().Get("/api/replays/" + id);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->body, StandIn().Score(500).Level(3).Nonce("2").Text());
  EXPECT_EQ(hall_.Client().Get("/api/entries/999999")->status, 404);
  EXPECT_EQ(hall_.Client().Get("/api/scores?table=nosuch")->status, 404);
  EXPECT_EQ(hall_.Client().Get("/api/scores?limit=0")->status, 400);
  EXPECT_EQ(hall_.Client().Get("/api/scores?offset=-1")->status, 400);
  EXPECT_EQ(hall_.Client().Get("/healthz")->status, 200);
}

TEST_P(HallApi, TheSameReplayTwiceIsOneEntry) {
  const std::string replay = StandIn().Score(42).Nonce("once").Text();
  const httplib::Result first = Post(replay);
  const httplib::Result second = Post(replay, "?name=Other");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 201);
  EXPECT_EQ(second->status, 200);
  EXPECT_EQ(json::parse(second->body)["id"], json::parse(first->body)["id"]);
  EXPECT_EQ(json::parse(second->body)["duplicate"], true);
  EXPECT_EQ(json::parse(second->body)["name"], "Вася");
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"].size(), 1u);
}

struct RefusalCase {
  const char* what;
  std::string body;
  int status;
  const char* reason;  // a part of the JSON error
};

TEST_P(HallApi, RefusesWhatNoReplayProvesAndKeepsServing) {
  const std::vector<RefusalCase> cases = {
      {"loaded from a saved game", StandIn().Extra("loaded 1\n").Text(), 422,
       "a game loaded from a saved game cannot be proven"},
      {"not started from new game", StandIn().Extra("new_game 0\n").Text(), 422, "new game"},
      {"does not reproduce", StandIn().Extra("status 1\n").Text(), 422, "does not reproduce"},
      {"refused by the verifier", StandIn().Extra("status 2\nerror longer than 24 hours\n").Text(),
       422, "longer than 24 hours"},
      {"not a replay", "hello, hall\n", 400, "not a replay"},
      {"no game", StandIn().Extra("games 0\n").Text(), 422, "no finished game"},
      {"unknown data",
       "standin-replay\nscore 5\nlevels " + std::string(64, 'a') + "\ncolors " +
           std::string(64, 'b') + "\n",
       422, "no table"},
      {"empty body", "", 400, "no replay"},
      {"not text", std::string("standin-replay\n\0\xff\xfe", 18), 400, "UTF-8"},
      {"too large", std::string((1 << 20) + 1, 'x'), 413, "1 MiB"},
      {"verifier answers nonsense", StandIn().Extra("garbage\n").Text(), 422, "not understood"},
      {"verifier crashes", StandIn().Extra("crash\n").Text(), 422, "ended without an answer"},
      {"verifier hangs", StandIn().Extra("hang\n").Text(), 422, "longer than 2 s"},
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
  // After a crash and a hang, fresh verifiers took the dead ones' places.
  const httplib::Result good = Post(StandIn().Score(7).Nonce("after").Text());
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
  std::ofstream(replay) << StandIn().Score(1234).Nonce("sent").Text();
  const std::string url = "http://127.0.0.1:" + std::to_string(hall_.port()) + "/";
  const std::string command = std::string(VORBALIX_HALL_EXE) + " send '" + replay.string() + "' " +
                              url + " --name 'Петя' >'" + (dir / "out").string() + "' 2>'" +
                              (dir / "err").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir / "err");
  const std::string out = ReadFile(dir / "out");
  EXPECT_NE(out.find("rank 1 in table main: 1234 points"), std::string::npos) << out;
  EXPECT_NE(out.find(url + "hall/entries/"), std::string::npos) << out;
  EXPECT_EQ(json::parse(hall_.Client().Get("/api/scores")->body)["entries"][0]["name"], "Петя");

  // Refused: status 1 and the hall's reason; no hall there: status 2.
  std::ofstream(replay) << StandIn().Extra("loaded 1\n").Text();
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  EXPECT_NE(ReadFile(dir / "err").find("saved game"), std::string::npos);
  const std::string nowhere = std::string(VORBALIX_HALL_EXE) + " send '" + replay.string() +
                              "' http://127.0.0.1:1/ 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(nowhere.c_str())), 2);
}

INSTANTIATE_TEST_SUITE_P(Storage, HallApi, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vorbalix::hall::testing
