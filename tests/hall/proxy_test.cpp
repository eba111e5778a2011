// Behind a load balancer: X-Forwarded-For names the client for the rate limit only when the peer
// is a proxy the operator trusts, and a client cannot step past the proxy by writing the header.
#include "hall/rate_limit.h"
#include "hall_support.h"

namespace vorbalix::hall::testing {
namespace {

TEST(HallProxy, TheClientIsTheFirstUntrustedHopFromTheRight) {
  const std::vector<std::string> proxies = {"10.0.0.1", "10.0.0.2", "::1"};
  struct Case {
    const char* what;
    std::string peer, forwarded, client;
  };
  const std::vector<Case> cases = {
      {"no proxy in between", "203.0.113.5", "198.51.100.7", "203.0.113.5"},
      {"one trusted proxy", "10.0.0.1", "198.51.100.7", "198.51.100.7"},
      {"a forged hop left of the real client", "10.0.0.1", "1.2.3.4, 198.51.100.7", "198.51.100.7"},
      {"two trusted proxies", "10.0.0.2", "198.51.100.7,10.0.0.1", "198.51.100.7"},
      {"IPv6", "::1", " 2001:db8::5 ", "2001:db8::5"},
      {"only proxies", "10.0.0.1", "10.0.0.2", "10.0.0.2"},
      {"a trusted proxy without the header", "10.0.0.1", "", "10.0.0.1"},
      {"a malformed hop ends at the proxy that wrote it", "10.0.0.1", "198.51.100.7, evil",
       "10.0.0.1"},
      {"a malformed hop further left is never reached", "10.0.0.1", "<x>, 198.51.100.7",
       "198.51.100.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClientAddress(c.peer, c.forwarded, proxies), c.client);
  }
  EXPECT_EQ(ClientAddress("10.0.0.1", "198.51.100.7", {}), "10.0.0.1");
}

// One token each: a second submission of the same client is slowed, another client's is not.
int PostFrom(HallProcess& hall, const std::string& forwarded) {
  const httplib::Headers headers = {{"X-Forwarded-For", forwarded}};
  const httplib::Result result = hall.Client().Post("/api/replays", headers, "x", "text/plain");
  return result ? result->status : -1;
}

TEST(HallProxy, OnlyATrustedProxysForwardedForIsBelieved) {
  HallProcess trusting;
  ASSERT_TRUE(trusting.Start((FreshDir("proxy_trusted") / "hall.sqlite").string(),
                             {"--burst", "1", "--rate", "0.001", "--trusted-proxy", "127.0.0.1"}))
      << trusting.Log();
  EXPECT_EQ(PostFrom(trusting, "198.51.100.7"), 400);
  EXPECT_EQ(PostFrom(trusting, "198.51.100.7"), 429);
  EXPECT_EQ(PostFrom(trusting, "198.51.100.8"), 400);

  HallProcess plain;
  ASSERT_TRUE(plain.Start((FreshDir("proxy_plain") / "hall.sqlite").string(),
                          {"--burst", "1", "--rate", "0.001"}))
      << plain.Log();
  EXPECT_EQ(PostFrom(plain, "198.51.100.7"), 400);
  EXPECT_EQ(PostFrom(plain, "198.51.100.8"), 429);

  HallProcess wrong;
  EXPECT_FALSE(wrong.Start((FreshDir("proxy_wrong") / "hall.sqlite").string(),
                           {"--trusted-proxy", "localhost"}));
  EXPECT_NE(wrong.Log().find("not an IP address"), std::string::npos) << wrong.Log();
}

}  // namespace
}  // namespace vorbalix::hall::testing
