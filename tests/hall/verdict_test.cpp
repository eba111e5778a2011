// The verifier's answer as the hall reads it: a verdict as the verifier writes it is taken, and
// any field that is not a whole number in its range makes the whole answer broken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hall/submission.h"

namespace vorbalix::hall {
namespace {

const std::string kDigest(64, 'a');

// A reproduced one-game verdict with `status`, `score` and `parted` as JSON text.
std::string Answer(const std::string& status, const std::string& score,
                   const std::string& parted = "null") {
  return R"({"format":1,"program":"0.1.0","status":)" + status + R"(,"data":{"levels":")" +
         kDigest + R"(","colors":")" + kDigest + R"(","shipped":true},"games":[{"score":)" + score +
         R"(,"level":2,"mazes":1,"completed":false,"code":null,"name":"","date":"2027-01-03",)"
         R"("start_ms":300,"end_ms":9000,"frames":400,"loaded":false,"new_game":true,"table":true,)"
         R"("checked_at":"end","digest":")" +
         kDigest + R"(","completion_digest":null}],"error":"does not reproduce","parted":)" +
         parted + "}";
}

TEST(HallVerdict, OnlyWholeNumbersInTheirRangesAreTaken) {
  const std::optional<Verdict> plain = ReadVerdict(Answer("0", "580"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 0);
  ASSERT_EQ(plain->games.size(), 1u);
  EXPECT_EQ(plain->games[0].score, 580);
  const std::optional<Verdict> parted = ReadVerdict(Answer("1", "580", R"({"game":0,"ms":123.5})"));
  ASSERT_TRUE(parted);
  EXPECT_EQ(parted->parted_game, 0);
  EXPECT_EQ(parted->parted_ms, 123);

  struct Case {
    const char* what;
    std::string answer;
  };
  const std::vector<Case> broken = {
      {"a status far beyond an int", Answer("1.1e185", "580")},
      {"a status with a fraction", Answer("0.5", "580")},
      {"a status out of range", Answer("3", "580")},
      {"a status beyond 64 bits", Answer("18446744073709551617", "580")},
      {"a score with a fraction", Answer("0", "580.5")},
      {"a score in exponent form", Answer("0", "5e2")},
      {"a negative score", Answer("0", "-1")},
      {"a score beyond 32 bits", Answer("0", "4294967296")},
      {"a score beyond 64 bits", Answer("0", "18446744073709551615")},
      {"a parted game far beyond an int", Answer("1", "580", R"({"game":1e300,"ms":1})")},
      {"a parted time far beyond 64 bits", Answer("1", "580", R"({"game":0,"ms":1e300})")},
      {"a negative parted time", Answer("1", "580", R"({"game":0,"ms":-5})")},
  };
  for (const Case& c : broken) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReadVerdict(c.answer));
  }
}

}  // namespace
}  // namespace vorbalix::hall
