// `vorbalix-hall send` against a server that is not a hall: whatever it answers, the command
// says success only for an answer that states an entry, and nothing it sends reaches the
// terminal as a control sequence.
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hall_support.h"

namespace vorbalix::hall::testing {
namespace {

// A server on a free port of 127.0.0.1 that answers every submission with `status` and `body`.
class FakeHall {
 public:
  // Returns only once the server is running, so a command started next can connect at once. The
  // handler reads status_ and body_ through this, so the object must stay where it was built.
  FakeHall(int status, std::string body) : status_(status), body_(std::move(body)) {
    server_.Post("/api/replays", [this](const httplib::Request&, httplib::Response& res) {
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    // Binding comes before the thread starts, so port_ is already set when Url is called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeHall() {
    // The thread sits in listen_after_bind until the server is stopped, so joining first would
    // wait forever.
    server_.stop();
    thread_.join();
  }
  // The address ends in a slash, and the command must still arrive at /api/replays.
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int status_;
  std::string body_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(HallSend, OnlyAnAnswerStatingAnEntryIsSuccessAndNoneReachesTheTerminalRaw) {
  const fs::path dir = FreshDir("send_fake");
  std::ofstream(dir / "game.replay") << "any bytes: the server here never looks";
  struct Case {
    const char* what;
    int status;
    std::string body;
    int exit;  // 0 entered, 1 refused, 2 not sent
  };
  // Everything an entry states except its rank, so that several cases differ in the rank alone.
  const std::string entry = R"("score":580,"level":2,"table":"main","address":"/hall/entries/7")";
  const std::vector<Case> cases = {
      {"an entry", 201, R"({"rank":3,)" + entry + "}", 0},
      {"a rank far beyond 64 bits", 201, R"({"rank":1e300,)" + entry + "}", 2},
      {"a rank with a fraction", 201, R"({"rank":2.5,)" + entry + "}", 2},
      {"a rank of 0", 201, R"({"rank":0,)" + entry + "}", 2},
      {"a score as text", 201, R"({"rank":3,"score":"580","level":2})", 2},
      {"no rank", 200, "{" + entry + "}", 2},
      {"control sequences in the texts", 201,
       R"({"rank":3,"score":580,"level":2,"table":"main\u001b[2J",)"
       R"("address":"/hall/entries/7\u001b]0;title\u0007\u009b2J"})",
       0},
      {"a refusal with control sequences", 422, R"({"error":"no\u001b[31m good"})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FakeHall fake(c.status, c.body);
    // Quotes keep the shell from splitting the paths, and each output stream goes to its own file.
    const std::string command = std::string(VORBALIX_HALL_EXE) + " send '" +
                                (dir / "game.replay").string() + "' " + fake.Url() + " >'" +
                                (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    // The exit code means something only if the command ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit) << ReadFile(dir / "err");
    const std::string shown = ReadFile(dir / "out") + ReadFile(dir / "err");
    EXPECT_EQ(shown.find_first_of("\x1b\x07"), std::string::npos) << shown;
    // U+009B opens a control sequence in a single character; in UTF-8 it is the bytes C2 9B, which
    // the search for ESC and BEL would miss.
    EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos) << shown;
    if (c.exit == 0) {
      // This holds for the entry with control sequences too: cleaning must leave the readable part
      // of the table's name in place.
      EXPECT_NE(shown.find("rank 3 in table main"), std::string::npos) << shown;
      EXPECT_NE(shown.find(": 580 points, level 2"), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace vorbalix::hall::testing
