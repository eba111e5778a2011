// Steering: whether an actor may go on or turn at its pixel, and the monsters' choice of way.
#include "state/steering.h"

#include <cstdlib>

#include "state/actors.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"

namespace vorbalix {

uint8_t DirTried[4] = {};

int16_t Rast(int16_t r1, int16_t c1, int16_t r2, int16_t c2) {
  return static_cast<int16_t>(std::abs(r2 - r1) + std::abs(c2 - c1));
}

void InitDir() {
  for (uint8_t& tried : DirTried) tried = 0;
}

uint8_t GenDir() {
  int i = random(100) % 4;
  // Probing stops after one round, so a fifth call after InitDir cannot loop for ever.
  for (int probe = 0; probe < 4 && DirTried[i] != 0; ++probe) i = (i + 1) % 4;
  DirTried[i] = 1;
  return static_cast<uint8_t>(i + 1);
}

namespace {

// The cell just in front of the hero: what a hunting monster heads for.
void HeroTarget(int16_t* hr, int16_t* hc) {
  *hr = static_cast<uint8_t>(GetRow(Man.Y));
  *hc = static_cast<uint8_t>(GetCol(Man.X));
  int16_t dx = 0;
  int16_t dy = 0;
  Deltas(Man.Dir, &dx, &dy);
  *hr = static_cast<int16_t>(*hr + dy);
  *hc = static_cast<int16_t>(*hc + dx);
}

}  // namespace

uint8_t SelectDir(int16_t row, int16_t col, uint8_t dir) {
  int16_t hr = 0;
  int16_t hc = 0;
  HeroTarget(&hr, &hc);
  const int16_t d0 = Rast(hr, hc, row, col);
  uint8_t candidates[4] = {};
  int16_t count = 0;
  InitDir();
  for (int draw = 0; draw < 4; ++draw) {
    const uint8_t d = GenDir();
    int16_t dx = 0;
    int16_t dy = 0;
    Deltas(d, &dx, &dy);
    // In 8 bits a step off the top or left edge becomes 255, which TestKnot refuses.
    if (TestKnot(static_cast<uint8_t>(row + dy), static_cast<uint8_t>(col + dx)) == 0) continue;
    if (d == Opposite(dir)) continue;
    candidates[count++] = d;
    const int16_t d1 = Rast(hr, hc, static_cast<int16_t>(row + dy), static_cast<int16_t>(col + dx));
    if (Party.Hunting == 1 && d1 < d0) return d;
    if (Party.Hunting == 0 && d1 > d0) return d;
  }
  if (count > 0) return candidates[random(count)];
  return Opposite(dir);
}

}  // namespace vorbalix
