// TEST-ONLY STAND-IN for `vorbalix --verify-stream`, until the game's verifier lands: it speaks
// the stream's framing and answers from a table of lines in the "replay" it is sent, so that the
// hall's pool, limits and refusals can be tested. The hall's tests switch to the real verifier
// and real replays as soon as it exists; nothing here is a replay format.
//
// A stand-in replay is text:  standin-replay / score N / level N / mazes N / completed 0|1 /
// code TEXT / name TEXT / date YYYY-MM-DD / loaded 0|1 / new_game 0|1 / status 0|1|2 /
// error TEXT / levels SHA / colors SHA / games N / nonce ANY, and the behaviours
// hang (never answers), crash (ends without an answer), garbage (answers a line that is not
// JSON), slow MS (answers after MS milliseconds).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr size_t kFrameLimit = 4 << 20;

std::map<std::string, std::string> Table(const std::string& replay) {
  std::map<std::string, std::string> table;
  std::istringstream lines(replay);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    table[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return table;
}

std::string Get(const std::map<std::string, std::string>& table, const std::string& key,
                const std::string& otherwise) {
  const auto found = table.find(key);
  return found == table.end() ? otherwise : found->second;
}

nlohmann::json Answer(const std::string& replay) {
  const auto table = Table(replay);
  using nlohmann::json;
  if (!table.contains("standin-replay")) {
    return json{{"format", 1},      {"program", "standin"},   {"status", 2},
                {"data", nullptr},  {"games", json::array()}, {"error", "not a replay"},
                {"parted", nullptr}};
  }
  const int status = std::stoi(Get(table, "status", "0"));
  json game{{"score", std::stoll(Get(table, "score", "0"))},
            {"level", std::stoi(Get(table, "level", "1"))},
            {"mazes", std::stoi(Get(table, "mazes", "0"))},
            {"completed", Get(table, "completed", "0") == "1"},
            {"code", table.contains("code") ? json(Get(table, "code", "")) : json(nullptr)},
            {"name", Get(table, "name", "")},
            {"date", Get(table, "date", "2027-01-03")},
            {"start_ms", 1200},
            {"end_ms", 601234},
            {"frames", 33000},
            {"loaded", Get(table, "loaded", "0") == "1"},
            {"new_game", Get(table, "new_game", "1") == "1"}};
  json games = json::array();
  for (int i = std::stoi(Get(table, "games", "1")); i > 0; --i) games.push_back(game);
  return json{{"format", 1},
              {"program", "standin"},
              {"status", status},
              {"data",
               {{"levels", Get(table, "levels", "")},
                {"colors", Get(table, "colors", "")},
                {"shipped", true}}},
              {"games", status == 2 ? json::array() : games},
              {"error", status == 2 ? json(Get(table, "error", "refused")) : json(nullptr)},
              {"parted", status == 1 ? json{{"game", 0}, {"ms", 4000}} : json(nullptr)}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) != "--verify-stream") return 2;
  std::string count;
  while (std::getline(std::cin, count)) {
    const size_t size = std::strtoull(count.c_str(), nullptr, 10);
    if (size > kFrameLimit) {
      std::cin.ignore(static_cast<std::streamsize>(size));
      std::cout << R"({"format":1,"program":"standin","status":2,"data":null,"games":[],)"
                << R"("error":"larger than 4 MiB","parted":null})" << std::endl;
      continue;
    }
    std::string replay(size, '\0');
    if (!std::cin.read(replay.data(), static_cast<std::streamsize>(size))) return 0;
    const auto table = Table(replay);
    if (table.contains("hang")) std::this_thread::sleep_for(std::chrono::hours(1));
    if (table.contains("crash")) std::abort();
    if (table.contains("slow")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(Get(table, "slow", "0"))));
    }
    if (table.contains("garbage")) {
      std::cout << "this is not JSON {" << std::endl;
      continue;
    }
    std::cout << Answer(replay).dump() << std::endl;
  }
  return 0;
}
