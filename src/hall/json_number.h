// Whole numbers read from JSON that came from another process or another machine.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace vorbalix::hall {

// `value` as a whole number within [low, high] (low >= 0 or high <= INT64_MAX); nullopt for
// anything else: a fraction, an exponent, a number beyond the range (converting a number to an
// integer it does not fit would be undefined).
inline std::optional<int64_t> WholeNumber(const nlohmann::json& value, int64_t low, int64_t high) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(high)) {
    return std::nullopt;
  }
  const int64_t number = value.get<int64_t>();
  if (number < low || number > high) return std::nullopt;
  return number;
}

}  // namespace vorbalix::hall
