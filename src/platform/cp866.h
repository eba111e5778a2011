// Code page 866 and UTF-8: the compile-time conversion of the texts in the source, and the
// one decoder that scripts and typed text go through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The Unicode code point of a CP866 letter (Cyrillic and ASCII), 0 for the other codes.
constexpr char32_t ToCodePoint(uint8_t code) {
  if (code < 0x80) return code;
  if (code >= 0x80 && code <= 0xAF) return 0x0410 + (code - 0x80);
  if (code >= 0xE0 && code <= 0xEF) return 0x0440 + (code - 0xE0);
  if (code == 0xF0) return 0x0401;
  if (code == 0xF1) return 0x0451;
  return 0;
}

// The program's one UTF-8 decoder: decodes the sequence at text[i] and advances i past it. A
// malformed or cut sequence decodes as U+FFFD, which has no CP866 code, and advances one byte.
template <typename Char>
constexpr char32_t DecodeUtf8(std::basic_string_view<Char> text, std::size_t& i) {
  const auto lead = static_cast<uint8_t>(text[i]);
  const int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

// The UTF-8 bytes of a code point of the Basic Multilingual Plane (every CP866 letter is one).
inline std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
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
  const std::u8string_view text(utf8, N - 1);
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = DecodeUtf8(text, i);
    const uint8_t code = FromCodePoint(c);
    if (code == 0) throw "character without a code page 866 code";
    out.bytes[out.length++] = static_cast<char>(code);
  }
  return out;
}

}  // namespace cp866

// "Прервать игру?" in the source, CP866 in the program.
#define CP866(literal) (::cp866::Encode(u8##literal))
