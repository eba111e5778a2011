// The settings of the completion screen's check code, shared with the tool that verifies codes.
#pragma once

#include <cstdint>

namespace vorbalix::checkcode {

// code = score + year x kYearMultiplier + month x kMonthMultiplier + day, modulo 2^32.
constexpr uint16_t kYearMultiplier = 40503;
constexpr uint16_t kMonthMultiplier = 311;

constexpr uint32_t Compute(uint32_t score, uint8_t day, uint8_t month, uint16_t year) {
  return score + uint32_t{year} * kYearMultiplier + uint32_t{month} * kMonthMultiplier + day;
}

}  // namespace vorbalix::checkcode
