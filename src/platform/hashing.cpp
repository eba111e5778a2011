// SHA-256 digests (nettle) and base64 text.
#include "platform/hashing.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <cstring>

namespace platform {
namespace {

// SHA-256 runs as a stream: the constructor starts a nettle context kept in the object's raw
// bytes, updates feed it in call order, and Hex ends the message. Base64 decoding checks itself by
// encoding its result again.
static_assert(sizeof(sha256_ctx) <= 128, "the context fits the space kept for it");

sha256_ctx* Context(unsigned char* space) {
  return reinterpret_cast<sha256_ctx*>(space);
}

}  // namespace

Sha256::Sha256() {
  sha256_init(Context(context_));
}

void Sha256::Update(const void* data, size_t size) {
  sha256_update(Context(context_), size, static_cast<const uint8_t*>(data));
}

// Low byte first on any machine: 0x0102 with `bytes` 2 feeds 02, then 01. `bytes` must be 0 to 8,
// the room in `out`.
void Sha256::UpdateLe(uint64_t value, int bytes) {
  uint8_t out[8];
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
  Update(out, static_cast<size_t>(bytes));
}

std::string Sha256::Hex() {
  uint8_t digest[SHA256_DIGEST_SIZE];
  // This also restarts the context, so later updates begin a new message.
  sha256_digest(Context(context_), sizeof digest, digest);
  return HexOf(digest, sizeof digest);
}

bool Sha256Available() {
  return true;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out(BASE64_ENCODE_LENGTH(bytes.size()) + BASE64_ENCODE_FINAL_LENGTH, '\0');
  base64_encode_ctx ctx;
  base64_encode_init(&ctx);
  size_t done = base64_encode_update(&ctx, out.data(), bytes.size(),
                                     reinterpret_cast<const uint8_t*>(bytes.data()));
  // Writes the bits still held in `ctx` and the padding: one input byte gives 1 character above
  // and 3 here.
  done += base64_encode_final(&ctx, out.data() + done);
  out.resize(done);
  return out;
}

// Empty text gives an empty string, not nullopt.
std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  size_t size = out.size();
  if (base64_decode_update(&ctx, &size, reinterpret_cast<uint8_t*>(out.data()), text.size(),
                           text.data()) != 1 ||
      base64_decode_final(&ctx) != 1) {
    return std::nullopt;
  }
  out.resize(size);
  // The one spelling of these bytes: nettle also skips spaces and ignores stray low bits.
  if (Base64Encode(out) != text) return std::nullopt;
  return out;
}

}  // namespace platform
