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
