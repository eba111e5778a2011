// The cursor tokens: four whole numbers and their HMAC-SHA-256 tag under the database's secret.
#include "hall/cursor.h"

#include <charconv>
#include <cstdint>

#include "platform/hashing.h"

namespace vorbalix::hall {
namespace {

// 128 bits of the HMAC: more than a guess ever passes.
constexpr size_t kTagDigits = 32;
constexpr size_t kLongestToken = 4 * 20 + kTagDigits + 4;

std::string Tag(std::string_view fields, std::string_view secret) {
  return platform::HmacSha256Hex(secret, std::string("vorbalix cursor 1:") + std::string(fields))
      .substr(0, kTagDigits);
}

// A whole number of 0 or more written the one way EncodeCursor writes it; advances `text`.
std::optional<int64_t> Field(std::string_view* text) {
  const size_t dot = text->find('.');
  if (dot == std::string_view::npos || dot == 0 || (dot > 1 && (*text)[0] == '0')) {
    return std::nullopt;
  }
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + dot, value);
  if (ec != std::errc() || end != text->data() + dot || value < 0) return std::nullopt;
  text->remove_prefix(dot + 1);
  return value;
}

}  // namespace

std::string EncodeCursor(const Cursor& cursor, std::string_view secret) {
  const std::string fields = std::to_string(cursor.score) + "." + std::to_string(cursor.id) + "." +
                             std::to_string(cursor.rank) + "." + std::to_string(cursor.newest);
  return fields + "." + Tag(fields, secret);
}

std::optional<Cursor> DecodeCursor(std::string_view token, std::string_view secret) {
  if (token.size() > kLongestToken || token.size() <= kTagDigits) return std::nullopt;
  const std::string_view fields = token.substr(0, token.size() - kTagDigits - 1);
  if (token[fields.size()] != '.' || token.substr(fields.size() + 1) != Tag(fields, secret)) {
    return std::nullopt;
  }
  std::string_view rest = token;
  Cursor cursor;
  for (int64_t* field : {&cursor.score, &cursor.id, &cursor.rank, &cursor.newest}) {
    const std::optional<int64_t> value = Field(&rest);
    if (!value) return std::nullopt;
    *field = *value;
  }
  if (cursor.rank < 1 || cursor.id < 1) return std::nullopt;
  return cursor;
}

}  // namespace vorbalix::hall
