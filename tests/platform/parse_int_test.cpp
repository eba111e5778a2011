// The one integer parser: whole strings only, the type's and the caller's range, and what was
// wrong told apart (not a number, too small, too large).
#include "platform/parse_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace platform {
namespace {

// One row of a table: the text, the inclusive range and the expected outcome. Both bounds belong
// to the range, so "100" passes with a max of 100 while "101" is too large.
template <typename T>
struct Case {
  const char* text;
  T min, max;
  IntError error;
  T value;  // when there is no error
};

// T is deduced from the row, so a table's element type picks the ParseInt instantiation under
// test.
template <typename T>
void Check(const Case<T>& c) {
  const ParsedInt<T> got = ParseInt<T>(c.text, c.min, c.max);
  EXPECT_EQ(got.error, c.error) << "'" << c.text << "'";
  // The result's truth follows the error, not the number: a parsed "0" is still true.
  EXPECT_EQ(static_cast<bool>(got), c.error == IntError::kNone) << c.text;
  // Rows that expect an error carry 0 as a filler, which is not compared.
  if (c.error == IntError::kNone) {
    EXPECT_EQ(got.value, c.value) << c.text;
  }
}

TEST(ParseInt, WholeStringsInTheRangeAndWhatWasWrongOtherwise) {
  using E = IntError;
  // Digits far beyond int still count as a number: the sign decides between too large and too
  // small.
  const Case<int> ints[] = {
      {"0", 0, 100, E::kNone, 0},
      {"100", 0, 100, E::kNone, 100},
      {"007", 0, 100, E::kNone, 7},
      {"-5", -10, 10, E::kNone, -5},
      {"-0", 0, 10, E::kNotANumber, 0},
      {"101", 0, 100, E::kTooLarge, 0},
      {"-1", 0, 100, E::kTooSmall, 0},
      {"0", 1, 16, E::kTooSmall, 0},
      {"99999999999999999999999", 0, 100, E::kTooLarge, 0},
      {"-99999999999999999999999", 0, 100, E::kTooSmall, 0},
      {"", 0, 100, E::kNotANumber, 0},
      {"-", 0, 100, E::kNotANumber, 0},
      {"+5", 0, 100, E::kNotANumber, 0},
      {" 5", 0, 100, E::kNotANumber, 0},
      {"5 ", 0, 100, E::kNotANumber, 0},
      {"12x", 0, 100, E::kNotANumber, 0},
      {"0x10", 0, 100, E::kNotANumber, 0},
      {"1.5", 0, 100, E::kNotANumber, 0},
      {"--1", -10, 10, E::kNotANumber, 0},
      {"auto", 0, 100, E::kNotANumber, 0},
  };
  for (const auto& c : ints) Check(c);
  // The type's own limits are the range when none is given, at both ends.
  const Case<uint16_t> ticks[] = {
      {"65535", 0, UINT16_MAX, E::kNone, 65535},
      {"65536", 0, UINT16_MAX, E::kTooLarge, 0},
      {"-1", 0, UINT16_MAX, E::kTooSmall, 0},
  };
  for (const auto& c : ticks) Check(c);
  // 18446744073709551615 is 2^64 - 1, so one more must be noticed without the sum wrapping round
  // to 0.
  const Case<uint64_t> wide[] = {
      {"18446744073709551615", 0, UINT64_MAX, E::kNone, UINT64_MAX},
      {"18446744073709551616", 0, UINT64_MAX, E::kTooLarge, 0},
  };
  for (const auto& c : wide) Check(c);
  // The lowest value's magnitude, 9223372036854775808, is one more than INT64_MAX, so it fits only
  // with its minus sign.
  const Case<int64_t> signed_wide[] = {
      {"-9223372036854775808", INT64_MIN, INT64_MAX, E::kNone, INT64_MIN},
      {"-9223372036854775809", INT64_MIN, INT64_MAX, E::kTooSmall, 0},
      {"9223372036854775808", INT64_MIN, INT64_MAX, E::kTooLarge, 0},
  };
  for (const auto& c : signed_wide) Check(c);
  // These calls leave the range out, so the defaults are what is tested: -129 is one below
  // int8_t's -128.
  EXPECT_EQ(ParseInt<uint32_t>("4294967295").value, UINT32_MAX);
  EXPECT_EQ(ParseInt<uint32_t>("4294967296").error, E::kTooLarge);
  EXPECT_EQ(ParseInt<int8_t>("-129").error, E::kTooSmall);
  // Key codes are written in hex.
  EXPECT_EQ(ParseInt<uint16_t>("2D00", 0, UINT16_MAX, 16).value, 0x2D00);
  EXPECT_EQ(ParseInt<uint16_t>("ffff", 0, UINT16_MAX, 16).value, 0xFFFF);
  // Read in base 16 this is 65536, one past the type.
  EXPECT_EQ(ParseInt<uint16_t>("10000", 0, UINT16_MAX, 16).error, E::kTooLarge);
  // The valid "2" before the G does not count as a partial result.
  EXPECT_EQ(ParseInt<uint16_t>("2G00", 0, UINT16_MAX, 16).error, E::kNotANumber);
}

TEST(ParseInt, MessagesSayWhatWasWrong) {
  // The message quotes the text as given and names only the bound that was crossed.
  EXPECT_EQ(DescribeIntError("x", IntError::kNotANumber, 1, 16), "'x' is not a whole number");
  EXPECT_EQ(DescribeIntError("0", IntError::kTooSmall, 1, 16), "'0' is less than 1");
  EXPECT_EQ(DescribeIntError("17", IntError::kTooLarge, 1, 16), "'17' is more than 16");
}

}  // namespace
}  // namespace platform
