// The one SHA-256 and base64 of the programs: known digests, digests taken in pieces, and base64
// that reads back only in the one spelling it writes.
#include "platform/hashing.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Hashing, Sha256OfKnownTextsWholeOrInPieces) {
  struct Case {
    std::string text;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sha256Hex(c.text), c.hex);
    EXPECT_TRUE(IsSha256Hex(c.hex));
    Sha256 pieces;
    for (size_t at = 0; at < c.text.size(); at += 4099) pieces.Update(c.text.substr(at, 4099));
    EXPECT_EQ(pieces.Hex(), c.hex);
  }
  Sha256 le;
  le.UpdateLe(0x636261, 3);  // "abc" as three little-endian bytes
  EXPECT_EQ(le.Hex(), cases[1].hex);
  for (const char* not_hex :
       {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855",
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b85"}) {
    EXPECT_FALSE(IsSha256Hex(not_hex)) << not_hex;
  }
}

// The published test vectors of RFC 4231: a short key, a key of a whole block's 0xaa bytes
// longer than a block (hashed first), and a text longer than a block.
TEST(Hashing, HmacSha256OfThePublishedVectors) {
  struct Case {
    std::string key, text;
    const char* hex;
  };
  const Case cases[] = {
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
  };
  for (const Case& c : cases) EXPECT_EQ(HmacSha256Hex(c.key, c.text), c.hex) << c.text;
}

TEST(Hashing, Base64ReadsBackOnlyTheSpellingItWrites) {
  const std::string bytes("\x00\xff\x10 binary\n", 11);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    const std::string text = Base64Encode(bytes.substr(0, n));
    EXPECT_EQ(Base64Decode(text), bytes.substr(0, n)) << text;
  }
  EXPECT_EQ(Base64Encode("abc"), "YWJj");
  EXPECT_EQ(Base64Encode("ab"), "YWI=");
  for (const char* refused : {"YWI", "YW J", "YWJ=", "YWI==", "Y===", "!!!!", "YWJj\n"}) {
    EXPECT_EQ(Base64Decode(refused), std::nullopt) << refused;
  }
}

}  // namespace
}  // namespace platform
