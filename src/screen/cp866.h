// Compile-time conversion of the UTF-8 texts in the source to code page 866.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cp866 {

// The CP866 code of a Unicode code point, or 0 when the code page has no such character.
constexpr uint8_t FromCodePoint(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  if (c >= 0x0410 && c <= 0x043F) return static_cast<uint8_t>(0x80 + (c - 0x0410));  // А-Я, а-п
  if (c >= 0x0440 && c <= 0x044F) return static_cast<uint8_t>(0xE0 + (c - 0x0440));  // р-я
  if (c == 0x0401) return 0xF0;                                                      // Ё
  if (c == 0x0451) return 0xF1;                                                      // ё
  return 0;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Invalid bytes decode as U+FFFD.
template <std::size_t N>
constexpr char32_t DecodeUtf8(const char8_t (&s)[N], std::size_t& i) {
  const auto b = static_cast<uint8_t>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int extra = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC0) ? 1 : -1;
  if (extra < 0 || i + extra >= N) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
  i += extra + 1;
  return c;
}

// A zero-terminated CP866 text in an array as long as the UTF-8 source (the rest is zeros).
template <std::size_t N>
struct Text {
  std::array<char, N> bytes{};
  std::size_t length = 0;
  constexpr const char* c_str() const { return bytes.data(); }
  constexpr operator const char*() const { return bytes.data(); }
};

// Converts at compile time; a character without a CP866 code fails the build.
template <std::size_t N>
consteval Text<N> Encode(const char8_t (&utf8)[N]) {
  Text<N> out;
  std::size_t i = 0;
  while (i < N && utf8[i] != 0) {
    const char32_t c = DecodeUtf8(utf8, i);
    const uint8_t code = FromCodePoint(c);
    if (code == 0) throw "character without a code page 866 code";
    out.bytes[out.length++] = static_cast<char>(code);
  }
  return out;
}

}  // namespace cp866

// "Прервать игру?" in the source, CP866 in the program.
#define CP866(literal) (::cp866::Encode(u8##literal))
