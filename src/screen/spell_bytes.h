// Spelling out a constexpr byte table as the initialiser of a plain array, so that the array is
// constant-initialised (ready before any code runs) yet computed at compile time.
#pragma once

#define VORBALIX_SPELL4(a, i) (a)[i], (a)[(i) + 1], (a)[(i) + 2], (a)[(i) + 3]
#define VORBALIX_SPELL16(a, i)                                                     \
  VORBALIX_SPELL4(a, i), VORBALIX_SPELL4(a, (i) + 4), VORBALIX_SPELL4(a, (i) + 8), \
      VORBALIX_SPELL4(a, (i) + 12)
#define VORBALIX_SPELL64(a, i)                                                          \
  VORBALIX_SPELL16(a, i), VORBALIX_SPELL16(a, (i) + 16), VORBALIX_SPELL16(a, (i) + 32), \
      VORBALIX_SPELL16(a, (i) + 48)
#define VORBALIX_SPELL256(a, i)                                                          \
  VORBALIX_SPELL64(a, i), VORBALIX_SPELL64(a, (i) + 64), VORBALIX_SPELL64(a, (i) + 128), \
      VORBALIX_SPELL64(a, (i) + 192)
