// The cursor tokens: what a page hands out reads back, and nothing a client changes or makes does.
#include "hall/cursor.h"

#include <gtest/gtest.h>

namespace vorbalix::hall {
namespace {

TEST(HallCursor, OnlyATokenTheHallGaveReadsBack) {
  const Cursor cursor{4321, 77, 900001, 1000000};
  const std::string token = EncodeCursor(cursor, "secret");
  const std::optional<Cursor> read = DecodeCursor(token, "secret");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->score, 4321);
  EXPECT_EQ(read->id, 77);
  EXPECT_EQ(read->rank, 900001);
  EXPECT_EQ(read->newest, 1000000);

  const std::string tag = token.substr(token.rfind('.'));
  struct Case {
    const char* what;
    std::string token, secret;
  };
  const std::vector<Case> refused = {
      {"another database's secret", token, "other"},
      {"the rank changed", "4321.77.1.1000000" + tag, "secret"},
      {"the tag changed", token.substr(0, token.size() - 1) + "0", "secret"},
      {"a leading zero", "04321.77.900001.1000000" + tag, "secret"},
      {"a field missing", "4321.77.1000000" + tag, "secret"},
      {"a sign", "-4321.77.900001.1000000" + tag, "secret"},
      {"no tag", "4321.77.900001.1000000", "secret"},
      {"empty", "", "secret"},
      {"too long", std::string(300, '1'), "secret"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeCursor(c.token, c.secret));
  }
  // A token made with the right secret but a rank of 0 is no page's end either.
  EXPECT_FALSE(DecodeCursor(EncodeCursor(Cursor{1, 1, 0, 1}, "secret"), "secret"));
}

}  // namespace
}  // namespace vorbalix::hall
