// The random source: a 15-bit generator, scaled (not reduced) to 0..n-1.
#pragma once

#include <cstdint>

namespace vorbalix {

void randomize();  // seeds from the platform (calendar time, or the run's seed)
void SeedRandom(uint32_t seed);
int16_t RandomValue();      // the next value, 0..32767
int16_t random(int16_t n);  // (n x r) / 32768; 0 when n is not positive

}  // namespace vorbalix
