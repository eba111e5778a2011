// SHA-256 digests by the browser's own crypto.subtle, and base64 text, for the page.
#include <emscripten.h>
#include <emscripten/em_js.h>

#include <array>
#include <cstdint>

#include "platform/hashing.h"

// The digest of `size` bytes at `data` into the 32 bytes at `out`. The browser answers
// asynchronously: the program sleeps meanwhile (Asyncify), as it does in its waits.
EM_ASYNC_JS(void, vx_sha256, (const uint8_t* data, size_t size, uint8_t* out), {
  const digest = await crypto.subtle.digest('SHA-256', HEAPU8.slice(data, data + size));
  HEAPU8.set(new Uint8Array(digest), out);  // HEAPU8 anew: the memory may have grown meanwhile
});
EM_JS(int, vx_sha256_available, (), {
  if (typeof crypto == 'undefined' || !crypto.subtle) return 0;
  return 1;
});

namespace platform {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a base64 digit, or -1.
int DigitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Sha256::Sha256() = default;

void Sha256::Update(const void* data, size_t size) {
  gathered_.append(static_cast<const char*>(data), size);
}

void Sha256::UpdateLe(uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) gathered_ += static_cast<char>(value >> (8 * i));
}

std::string Sha256::Hex() {
  std::array<uint8_t, 32> digest{};
  vx_sha256(reinterpret_cast<const uint8_t*>(gathered_.data()), gathered_.size(), digest.data());
  gathered_.clear();
  return HexOf(digest.data(), digest.size());
}

bool Sha256Available() {
  return vx_sha256_available() != 0;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (left > 1) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  std::string out;
  uint32_t group = 0;
  for (size_t i = 0; i < text.size() - pad; ++i) {
    const int value = DigitValue(text[i]);
    if (value < 0) return std::nullopt;
    group = (group << 6) | static_cast<uint32_t>(value);
    if (i % 4 == 3) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>(group >> 8);
      out += static_cast<char>(group);
      group = 0;
    }
  }
  if (pad == 1) {
    out += static_cast<char>(group >> 10);
    out += static_cast<char>(group >> 2);
  } else if (pad == 2) {
    out += static_cast<char>(group >> 4);
  }
  // The one spelling of these bytes, as natively: stray low bits are refused.
  if (Base64Encode(out) != text) return std::nullopt;
  return out;
}

}  // namespace platform
