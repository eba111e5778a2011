// Whole strings read as base-10 integers of a given type and range, saying what was wrong if not.
#pragma once

#include <charconv>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace platform {

enum class IntError {
  kNone,
  kNotANumber,  // empty, a sign alone, a space, a "+", a letter or anything after the digits
  kTooSmall,
  kTooLarge,
};

template <std::integral T>
struct ParsedInt {
  T value{};
  IntError error = IntError::kNone;
  explicit operator bool() const { return error == IntError::kNone; }
};

// The whole of `text` as an integer from `min` to `max`: decimal digits (hex ones for base 16),
// with a leading "-" only for a value below zero ("-0" is no number). A value past what any
// integer type holds is too small or too large, never "not a number", so that a message can
// say which.
template <std::integral T>
ParsedInt<T> ParseInt(std::string_view text, T min = std::numeric_limits<T>::min(),
                      T max = std::numeric_limits<T>::max(), int base = 10) {
  const char* const first = text.data();
  const char* const last = first + text.size();
  const bool negative = !text.empty() && text.front() == '-';
  // Wide enough for every value of T, so that only the range decides.
  long long below_zero = 0;
  unsigned long long from_zero = 0;
  const auto [end, ec] = negative ? std::from_chars(first, last, below_zero, base)
                                  : std::from_chars(first, last, from_zero, base);
  const bool overflow = ec == std::errc::result_out_of_range;
  if (text.empty() || ec == std::errc::invalid_argument || end != last ||
      (negative && !overflow && below_zero == 0)) {
    return {T{}, IntError::kNotANumber};
  }
  if (negative) {
    if (overflow || std::cmp_less(below_zero, min)) return {T{}, IntError::kTooSmall};
    if (std::cmp_greater(below_zero, max)) return {T{}, IntError::kTooLarge};
    return {static_cast<T>(below_zero), IntError::kNone};
  }
  if (overflow || std::cmp_greater(from_zero, max)) return {T{}, IntError::kTooLarge};
  if (std::cmp_less(from_zero, min)) return {T{}, IntError::kTooSmall};
  return {static_cast<T>(from_zero), IntError::kNone};
}

// What was wrong, to follow the value in a message: "'x' is not a whole number",
// "'0' is less than 1", "'101' is more than 100".
template <std::integral T>
std::string DescribeIntError(std::string_view text, IntError error, T min, T max) {
  std::string told(1, '\'');
  told.append(text).append("' is ");
  switch (error) {
    case IntError::kNone:
      return told.append("a whole number from ")
          .append(std::to_string(min))
          .append(" to ")
          .append(std::to_string(max));
    case IntError::kNotANumber:
      return told.append("not a whole number");
    case IntError::kTooSmall:
      return told.append("less than ").append(std::to_string(min));
    case IntError::kTooLarge:
      return told.append("more than ").append(std::to_string(max));
  }
  return told;
}

}  // namespace platform
