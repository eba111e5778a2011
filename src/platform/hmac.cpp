// HMAC over the programs' one SHA-256, so that the native and the browser builds agree.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/hashing.h"

namespace platform {
namespace {

// SHA-256's block size, the length the key is brought to.
constexpr size_t kBlockBytes = 64;

// Two digits make a byte, so a 64-digit digest gives 32 bytes.
std::string BytesOfHex(const std::string& hex) {
  std::string out(hex.size() / 2, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  return out;
}

std::string Digest(std::string_view pad, std::string_view text) {
  Sha256 sha;
  sha.Update(pad);
  sha.Update(text);
  return sha.Hex();
}

}  // namespace

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  // A key of 65 bytes or more becomes its 32-byte digest; a shorter one stays as it is, and zeros
  // fill the block.
  std::string block = key.size() > kBlockBytes ? BytesOfHex(Sha256Hex(key)) : std::string(key);
  block.resize(kBlockBytes, '\0');
  std::string inner = block;
  std::string outer = block;
  for (size_t i = 0; i < kBlockBytes; ++i) {
    inner[i] = static_cast<char>(inner[i] ^ 0x36);
    outer[i] = static_cast<char>(outer[i] ^ 0x5c);
  }
  // The outer pass takes the inner digest as 32 raw bytes; its hex text would give a different
  // tag.
  const std::string inner_digest = BytesOfHex(Digest(inner, message));
  return Digest(outer, inner_digest);
}

}  // namespace platform
