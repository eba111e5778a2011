// The settings of the completion screen's check code, shared with the tool that verifies codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/parse_int.h"
#include "platform/script.h"

namespace vorbalix::checkcode {

// code = score + year x kYearMultiplier + month x kMonthMultiplier + day, modulo 2^32.
constexpr uint16_t kYearMultiplier = 40503;
constexpr uint16_t kMonthMultiplier = 311;

constexpr uint32_t Compute(uint32_t score, uint8_t day, uint8_t month, uint16_t year) {
  return score + uint32_t{year} * kYearMultiplier + uint32_t{month} * kMonthMultiplier + day;
}

// A score or a code as the completion screen shows it: a whole number from 0 to 4294967295.
inline std::optional<uint32_t> ParseNumber(std::string_view text) {
  const platform::ParsedInt<uint32_t> value = platform::ParseInt<uint32_t>(text);
  if (!value) return std::nullopt;
  return value.value;
}

// The date as the completion screen shows it, DD/MM/YY, or written out as YYYY-MM-DD; either
// must be a real date of the game's calendar. In DD/MM/YY a year from 80 to 99 is 19YY and one
// from 00 to 79 is 20YY.
inline std::optional<platform::Date> ParseShownDate(std::string_view text) {
  if (text.size() == 8 && text[2] == '/' && text[5] == '/') {
    const std::string_view yy = text.substr(6, 2);
    if (yy[0] < '0' || yy[0] > '9' || yy[1] < '0' || yy[1] > '9') return std::nullopt;
    const std::string century = yy[0] >= '8' ? "19" : "20";
    const std::string iso = century + std::string(yy) + "-" + std::string(text.substr(3, 2)) + "-" +
                            std::string(text.substr(0, 2));
    return platform::ParseDate(iso);
  }
  return platform::ParseDate(text);
}

}  // namespace vorbalix::checkcode
