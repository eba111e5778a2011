// The hall's pages: names from outside are shown harmless, the check page says right or wrong
// with the completion screen's own code, and the hall page links every entry to its watching.
#include "hall_support.h"
#include "screens/checkcode.h"

namespace vorbalix::hall::testing {
namespace {

// Runs a hall for each test, submits replays to it over HTTP and searches the returned pages for
// text that must or must not be there. SetUp has to succeed first: Send takes its bodies from
// replays_, and both Send and Get talk to the process in hall_. The tests mostly submit through
// Send, then read pages through Get, and go to the client directly where an error status is the
// expected answer.
class HallPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test its own database: ctest runs them at the same time.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The burst of 1000 keeps the rate limit out of the way; with a burst of 1, a second quick
    // submission from one address would get 429. A failed start is fatal here, so the test body is
    // skipped.
    ASSERT_TRUE(
        hall_.Start((FreshDir("pages_" + name) / "hall.sqlite").string(), {"--burst", "1000"}))
        << hall_.Log();
    replays_ = PlayedReplays(8, 100);
  }

  // Suits only submissions that must be accepted, since anything but 201 fails the test. The game
  // number indexes replays_ through at(), which throws when it is past the end.
  json Send(size_t game, const std::string& name) {
    const httplib::Result result = hall_.Client().Post("/api/replays?name=" + EncodeForTest(name),
                                                       replays_.at(game), "text/plain");
    EXPECT_TRUE(result);
    EXPECT_EQ(result->status, 201) << result->body;
    return json::parse(result->body);
  }

  // Encodes every byte, plain letters included, so "a" becomes %61 and no character can be taken
  // for query syntax.
  static std::string EncodeForTest(const std::string& text) {
    std::string out;
    for (const char c : text) {
      char hex[4];
      // Without the cast a byte such as 0xD0 could widen to a negative int and print as FFFFFFD0,
      // cut here to "%FF". Four chars hold the percent sign, two digits and the ending zero.
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    }
    return out;
  }

  // The status is not checked, so an error page's body comes back like any other. With no answer
  // at all the test fails and gets an empty string.
  std::string Get(const std::string& path) {
    const httplib::Result result = hall_.Client().Get(path);
    EXPECT_TRUE(result);
    return result ? result->body : std::string();
  }

  HallProcess hall_;
  std::vector<std::string> replays_;
};

TEST_F(HallPages, NamesFromOutsideAreCleanedAndEscaped) {
  struct Case {
    const char* what;
    std::string sent, kept;
  };
  // The kept names are not HTML-escaped: markup survives in the stored name and is made harmless
  // only when a page is written. Direction marks vanish without leaving a space, while a newline,
  // return or tab between letters becomes one.
  const std::vector<Case> cases = {
      {"html and script", "<script>alert(1)</script>", "<script>alert(1)</script>"},
      {"quotes", "\"Bob' onmouseover=x", "\"Bob' onmouseover=x"},
      {"right-to-left marks", "\u202Eevil\u200F\u2066x\u2069", "evilx"},
      {"controls and newlines", "a\nb\rc\td\x01\x7f", "a b c d"},
      {"two thousand letters", std::string(2000, 'W'), std::string(32, 'W')},
      {"Russian letters, spaces collapsed", "  Петя   Иванов  ", "Петя Иванов"},
  };
  size_t game = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Send(game++, c.sent)["name"], c.kept);
  }
  // Ten thousand letters do not fit in an address: refused (414, in JSON, or the connection is
  // cut while the client still writes, as the request line is read), and the hall goes on.
  const httplib::Result long_name = hall_.Client().Post(
      "/api/replays?name=" + std::string(10000, 'W'), replays_.back(), "text/plain");
  if (long_name) {
    EXPECT_EQ(long_name->status, 414);
    EXPECT_TRUE(json::parse(long_name->body).contains("error"));
  }
  EXPECT_EQ(hall_.Client().Get("/healthz")->status, 200);

  const std::string hall = Get("/hall");
  // Searches the whole page, so this also holds only while the hall page has no bare script tag of
  // its own.
  EXPECT_EQ(hall.find("<script>"), std::string::npos);
  EXPECT_NE(hall.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(hall.find("&quot;Bob&#39; onmouseover=x"), std::string::npos);
  EXPECT_EQ(hall.find("\u202E"), std::string::npos);
  // A run of 33 would mean the long name was shown past its cut at 32 letters.
  EXPECT_EQ(hall.find(std::string(33, 'W')), std::string::npos);
  EXPECT_NE(hall.find("Петя Иванов"), std::string::npos);
  // Entry 1 is the first case, the script name; an entry's own page must escape it as the table
  // does.
  const std::string entry = Get("/hall/entries/1");
  EXPECT_NE(entry.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(entry.find("<script>"), std::string::npos);
}

TEST_F(HallPages, TheHallListsRankScoreAndAWatchLink) {
  const json sent = Send(0, "Маша");
  ASSERT_TRUE(sent.contains("id")) << sent.dump();
  const std::string hall = Get("/hall");
  EXPECT_NE(hall.find("<html lang=\"ru\">"), std::string::npos);
  EXPECT_NE(hall.find("Зал славы"), std::string::npos);
  EXPECT_NE(hall.find("Маша"), std::string::npos);
  // The replay's path is itself a query value, so its slashes are encoded: entry 1 is linked as
  // /?replay=%2Fapi%2Freplays%2F1.
  EXPECT_NE(hall.find("/?replay=%2Fapi%2Freplays%2F" + std::to_string(sent["id"].get<int>())),
            std::string::npos);
  EXPECT_NE(hall.find("<td>03/01/27</td>"), std::string::npos);
  EXPECT_EQ(hall_.Client().Get("/hall?table=nosuch")->status, 404);
  EXPECT_EQ(hall_.Client().Get("/hall/entries/77")->status, 404);
}

// The hall page goes on after a cursor of the API (as its own "next" link does), ranked on.
TEST_F(HallPages, TheHallPageReadsOnAfterACursor) {
  // Five entries split at three: the API's first page holds ranks 1 to 3 and its cursor, and
  // offset=3 gives the two that the page after the cursor must show.
  for (size_t game = 0; game < 5; ++game) Send(game, "Игрок" + std::to_string(game));
  const json first = json::parse(Get("/api/scores?limit=3"));
  const json rest = json::parse(Get("/api/scores?offset=3"))["entries"];
  ASSERT_EQ(rest.size(), 2u);
  const std::string page = Get("/hall?after=" + first["next"].get<std::string>());
  EXPECT_NE(page.find("с 4-го места"), std::string::npos) << page;
  // Ranks go on from the cursor instead of starting again at 1, and the row numbered 4 must link
  // to the same entry the API puts fourth.
  EXPECT_NE(page.find("<tr><td class=\"n\">4</td><td><a href=\"/hall/entries/" +
                      std::to_string(rest[0]["id"].get<int>()) + "\">"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<td class=\"n\">5</td>"), std::string::npos);
  EXPECT_EQ(page.find("<td class=\"n\">3</td>"), std::string::npos);
  EXPECT_NE(page.find("К началу таблицы"), std::string::npos);
  // Ranks 4 and 5 end the table, so no link to further entries may appear.
  EXPECT_EQ(page.find("Следующие"), std::string::npos);
  EXPECT_EQ(hall_.Client().Get("/hall?after=1.2.3.4.0123456789abcdef")->status, 400);
}

TEST_F(HallPages, TheCheckPageUsesTheCompletionScreensCode) {
  // The arguments are score, day, month and year. The expected code comes from the shared
  // function, so the test proves that the two agree, not that the code has some fixed value.
  const uint32_t right = checkcode::Compute(12345, 3, 1, 2027);
  struct Case {
    std::string query;
    const char* says;
  };
  // One code must pass with either way of writing the date and fail when the score is one higher.
  // The search is case-sensitive, so "Верно" is not found inside "Неверно".
  const std::vector<Case> cases = {
      {"score=12345&date=03/01/27&code=" + std::to_string(right), "Верно"},
      {"score=12345&date=2027-01-03&code=" + std::to_string(right), "Верно"},
      {"score=12346&date=03/01/27&code=" + std::to_string(right), "Неверно"},
      {"score=12345&date=32/01/27&code=1", "Дата —"},
      {"score=x&date=03/01/27&code=1", "Счёт —"},
      {"score=1&date=03/01/27&code=%3Cb%3E", "Пароль —"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string page = Get("/hall/check?" + c.query);
    EXPECT_NE(page.find(c.says), std::string::npos) << page;
    // The last case sends an encoded <b> as its code; it must not come back as markup.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
  }
  EXPECT_NE(Get("/hall/check").find("<form"), std::string::npos);
}

}  // namespace
}  // namespace vorbalix::hall::testing
