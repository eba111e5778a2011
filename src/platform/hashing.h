// SHA-256 digests and base64 text: the identities of data files and replays, and the bytes a
// replay carries. Native builds use Debian's nettle (hashing.cpp), the page the browser's own
// digest (web/web_hashing.cpp): the same digests and text from both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Bytes as lower-case hex, two digits a byte: how a digest is written.
inline std::string HexOf(const uint8_t* bytes, size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

// A SHA-256 digest taken over pieces fed in turn.
class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  void Update(std::string_view text) { Update(text.data(), text.size()); }
  void UpdateLe(uint64_t value, int bytes);  // the low `bytes` bytes, little-endian
  std::string Hex();                         // 64 lower-case hex digits; ends the digest

 private:
#ifdef __EMSCRIPTEN__
  std::string gathered_;  // the browser digests all the bytes at once, at Hex()
#else
  alignas(8) unsigned char context_[128] = {};
#endif
};

// Whether digests can be taken here: a page served over plain HTTP from another host than this
// machine gets no digest from the browser (it offers it to secure pages only).
bool Sha256Available();

inline std::string Sha256Hex(std::string_view bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return sha.Hex();
}

// HMAC-SHA-256 of `message` under `key` (RFC 2104), as 64 lower-case hex digits: a tag that only
// a holder of the key can make.
std::string HmacSha256Hex(std::string_view key, std::string_view message);

// Standard base64 with padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Only the form Base64Encode writes: anything else (spaces, a missing pad, stray bits) is refused.
std::optional<std::string> Base64Decode(std::string_view text);

// Whether `text` is 64 lower-case hex digits.
inline bool IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace platform
