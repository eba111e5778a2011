// SHA-256 digests and base64 text: the identities of data files and replays, and the bytes a
// replay carries. Native builds only (Debian's nettle).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A SHA-256 digest taken over pieces fed in turn.
class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  void Update(std::string_view text) { Update(text.data(), text.size()); }
  void UpdateLe(uint64_t value, int bytes);  // the low `bytes` bytes, little-endian
  std::string Hex();                         // 64 lower-case hex digits; ends the digest

 private:
  alignas(8) unsigned char context_[128];
};

std::string Sha256Hex(std::string_view bytes);

// Standard base64 with padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Only the form Base64Encode writes: anything else (spaces, a missing pad, stray bits) is refused.
std::optional<std::string> Base64Decode(std::string_view text);

// Whether `text` is 64 lower-case hex digits.
bool IsSha256Hex(std::string_view text);

}  // namespace platform
