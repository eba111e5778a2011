// The random source: a 32-bit linear congruential generator whose 15 high bits are the values.
#include "state/random.h"

#include "platform/platform.h"

namespace vorbalix {

namespace {
uint32_t state = 1;
}  // namespace

void SeedRandom(uint32_t seed) {
  state = seed;
}

void randomize() {
  SeedRandom(platform::RandomSeed());
}

int16_t RandomValue() {
  state = state * 1103515245u + 12345u;
  return static_cast<int16_t>(state >> 17);
}

int16_t random(int16_t n) {
  if (n <= 0) return 0;
  return static_cast<int16_t>((static_cast<int32_t>(n) * RandomValue()) / 32768);
}

}  // namespace vorbalix
