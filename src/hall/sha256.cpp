// SHA-256 through OpenSSL's digest, which the HTTP library links already.
#include "hall/sha256.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace vorbalix::hall {

std::string Sha256Hex(std::string_view bytes) {
  // Room for the largest digest OpenSSL has; SHA-256 fills 32 bytes, and only the `size` it
  // reports are written out.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // High half first: byte 0xA7 gives 'a' (10), then '7'.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

bool IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    // Upper case is refused: Sha256Hex never writes it, and as strings "A7" and "a7" differ.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace vorbalix::hall
