// The verifiers' confinement, against the real hall and the real verifier behind the stand-in:
// under Landlock, in namespaces with a root of their own, and under both, a verifier gone bad
// cannot open the hall's database, cannot write outside its scratch directory, and (in
// namespaces) reaches no network, while replays get the verdicts they get anywhere.
#include <sys/socket.h>
#include <sys/un.h>

#include "hall_support.h"

namespace vorbalix::hall::testing {
namespace {

struct Confinement {
  const char* name;
  const char* without;  // VORBALIX_HALL_WITHOUT, or empty
  const char* shown;    // what the hall's first line says of it
  bool namespaces;
};

void PrintTo(const Confinement& confinement, std::ostream* out) {
  *out << confinement.name;
}

// The namespaced ones first.
constexpr Confinement kConfinements[] = {
    {"landlock_and_namespaces", "", "confined by Landlock and namespaces", true},
    {"namespaces", "landlock", "confined by namespaces", true},
    {"landlock", "namespaces", "confined by Landlock", false},
};

class HallIsolation : public ::testing::TestWithParam<Confinement> {
 protected:
  void SetUp() override {
    dir_ = FreshDir(std::string("isolation_") + GetParam().name);
    database_ = dir_ / "hall.sqlite";
    const std::string without = std::string("VORBALIX_HALL_WITHOUT=") + GetParam().without;
    const bool started =
        hall_.Start(database_.string(), {"--verifier", VORBALIX_TEST_VERIFIER}, {without});
    // Where the kernel lacks the confinement, a root hall refuses to start and another one says
    // so: either way there is nothing of it to test here.
    if (!started || !hall_.LogShows(GetParam().shown, 0)) {
      GTEST_SKIP() << "this kernel does not offer it: " << hall_.Log();
    }
  }

  // What the stand-in answers of `how`: its line comes back as the hall's refusal, in the log.
  bool Answers(const std::string& how, const std::string& answer) {
    const httplib::Result result =
        hall_.Client().Post("/api/replays", Misbehaving(made_, how), "text/plain");
    EXPECT_TRUE(result);
    if (result) {
      EXPECT_EQ(result->status, 422) << result->body;
    }
    return hall_.LogShows(answer);
  }

  fs::path dir_, database_;
  HallProcess hall_;
  const std::string made_ = PlayedReplay(Game{5});
};

// A verifier gone bad cannot read the hall's files: the database, its directory, the system's
// secrets; what it may read is the game's own program and data.
TEST_P(HallIsolation, AVerifierCannotOpenTheDatabase) {
  ASSERT_FALSE(made_.empty());
  const fs::path data = fs::path(VORBALIX_BINARY_DIR) / "data";
  for (const fs::path& path : {database_, dir_, fs::path("/etc/shadow"), data / "levels.dat"}) {
    SCOPED_TRACE(path.string());
    const httplib::Result result = hall_.Client().Post(
        "/api/replays", Misbehaving(made_, "open " + path.string()), "text/plain");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 422);
  }
  EXPECT_TRUE(hall_.LogShows("refused " + database_.string())) << hall_.Log();
  EXPECT_TRUE(hall_.LogShows("refused " + dir_.string())) << hall_.Log();
  // Only the user nobody keeps the system's secrets from Landlock alone: a verifier that nobody
  // cannot reach runs as root there. A private root has no /etc/shadow at all.
  if (GetParam().namespaces ||
      (geteuid() == 0 && hall_.Log().find("nobody cannot run") == std::string::npos)) {
    EXPECT_TRUE(hall_.LogShows("refused /etc/shadow")) << hall_.Log();
  }
  EXPECT_TRUE(hall_.LogShows("opened " + (data / "levels.dat").string())) << hall_.Log();
}

// Its scratch directory is the one place it may leave a file.
TEST_P(HallIsolation, AVerifierWritesOnlyInItsScratchDirectory) {
  ASSERT_FALSE(made_.empty());
  const struct {
    fs::path path;
    const char* answer;
  } kCases[] = {
      {"planted", "wrote "},  // in its working directory, the scratch one
      {dir_ / "planted", "refused "},
      {fs::path(VORBALIX_BINARY_DIR) / "data" / "planted", "refused "},
      {fs::temp_directory_path() / "vorbalix_isolation_planted", "refused "},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.path.string());
    std::error_code ignored;
    if (each.path.is_absolute()) fs::remove(each.path, ignored);
    EXPECT_TRUE(Answers("write " + each.path.string(), each.answer + each.path.string()))
        << hall_.Log();
    if (each.path.is_absolute()) {
      EXPECT_FALSE(fs::exists(each.path));
    }
  }
}

// In namespaces there is no network at all: neither the hall's own port, nor a Unix socket of
// the machine's (a database reached by peer authentication), which Landlock does not govern.
class HallIsolationInNamespaces : public HallIsolation {};

TEST_P(HallIsolationInNamespaces, AVerifierReachesNoNetwork) {
  ASSERT_FALSE(made_.empty());
  const fs::path socket_path = dir_ / "db.socket";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socket_path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  const std::string hall_port = "127.0.0.1:" + std::to_string(hall_.port());
  for (const std::string& where : {hall_port, socket_path.string()}) {
    SCOPED_TRACE(where);
    EXPECT_TRUE(Answers("connect " + where, "unreachable " + where)) << hall_.Log();
  }
  close(listener);
}

// Confined, a verifier proves what it proves anywhere: a game is entered with its score, a game
// whose keys were changed is refused for not reproducing.
TEST_P(HallIsolation, VerdictsAreTheSameWhateverTheConfinement) {
  ASSERT_FALSE(made_.empty());
  const httplib::Result plain = hall_.Client().Post("/api/replays", made_, "text/plain");
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->status, 201) << plain->body;
  EXPECT_EQ(json::parse(plain->body)["score"], ScoreOf(made_));
  const httplib::Result forged =
      hall_.Client().Post("/api/replays", Edited(made_, " score ", " score 1"), "text/plain");
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 422);
  EXPECT_NE(forged->body.find("does not reproduce"), std::string::npos) << forged->body;
}

std::string NameOf(const ::testing::TestParamInfo<Confinement>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Confinement, HallIsolation, ::testing::ValuesIn(kConfinements), NameOf);
INSTANTIATE_TEST_SUITE_P(Confinement, HallIsolationInNamespaces,
                         ::testing::Values(kConfinements[0], kConfinements[1]), NameOf);

// A hall run as root on a machine without user namespaces: here a user namespace of the test's
// own, allowed no namespaces inside, is such a machine, and its root such a hall. With Landlock
// it serves, confined by Landlock alone, and says why; without, it says so in one line and does
// not start: the user nobody alone could still read a world-readable database.
TEST(HallIsolationWithoutNamespaces, ARootHallServesOnlyUnderLandlock) {
  const struct {
    const char* without;
    int status;  // 124: still serving when `timeout` ended it
    std::vector<std::string> said, unsaid;
  } kCases[] = {
      {"landlock",
       1,
       {"neither Landlock (switched off) nor user namespaces", "as root does not start"},
       {"listening"}},
      {"",
       124,
       {"no user namespaces for the verifiers", "confined by Landlock)"},
       {"neither", "confined by Landlock and namespaces"}},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(std::string("VORBALIX_HALL_WITHOUT=") + each.without);
    const fs::path dir = FreshDir(std::string("isolation_no_namespaces_") + each.without);
    const std::string inner =
        "echo 0 >/proc/sys/user/max_user_namespaces && exec env "
        "VORBALIX_HALL_WITHOUT=" +
        std::string(each.without) + " '" + VORBALIX_HALL_EXE +
        "' --listen 127.0.0.1:0 --site '' --database '" + (dir / "hall.sqlite").string() + "'";
    const std::string command = "timeout 3 unshare --user --map-root-user --mount sh -c \"" +
                                inner + "\" >/dev/null 2>'" + (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    const std::string err = ReadFile(dir / "err");
    if (err.find("vorbalix-hall:") == std::string::npos) {
      GTEST_SKIP() << "no user namespace for the test itself: " << err;
    }
    if (err.find("Landlock (not in this kernel)") != std::string::npos) {
      GTEST_SKIP() << "no Landlock on this kernel: " << err;
    }
    EXPECT_EQ(WEXITSTATUS(status), each.status) << err;
    if (each.status == 1) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;  // one clear line
    }
    for (const std::string& text : each.said) EXPECT_NE(err.find(text), std::string::npos) << err;
    for (const std::string& text : each.unsaid) EXPECT_EQ(err.find(text), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace vorbalix::hall::testing
