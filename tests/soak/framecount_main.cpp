// The program itself with counters spliced in at link time: frames (the frame loop's pause of
// Tempo ms), level starts, games, levels, completion screens, saves, loads and picture shows. It
// runs a script exactly as vorbalix does and adds one line of counts to stdout; nothing of the
// game is changed.
#include <cstdint>
#include <cstdio>

#include "app/run.h"
#include "state/party.h"

namespace {
uint64_t g_tempo_pauses = 0, g_starts = 0, g_games = 0, g_levels = 0, g_completions = 0;
uint64_t g_saves = 0, g_loads = 0, g_shows = 0, g_score_offers = 0;
}  // namespace

// Linked with -Wl,--wrap=SYMBOL: every call from another object file comes to __wrap_SYMBOL,
// which counts and calls the game's own routine (__real_SYMBOL).
#define VORBALIX_COUNTED(symbol, counter, result, params, args) \
  extern "C" result __real_##symbol params;                     \
  extern "C" result __wrap_##symbol params {                    \
    ++counter;                                                  \
    return __real_##symbol args;                                \
  }

VORBALIX_COUNTED(_ZN8vorbalix10StartLevelEv, g_starts, void, (), ())
VORBALIX_COUNTED(_ZN8vorbalix4DrawEv, g_games, void, (), ())
VORBALIX_COUNTED(_ZN8vorbalix8ThisGameEv, g_levels, uint8_t, (), ())
VORBALIX_COUNTED(_ZN8vorbalix15CongratulationsEv, g_completions, void, (), ())
VORBALIX_COUNTED(_ZN8vorbalix8SaveGameEs, g_saves, void, (int16_t slot), (slot))
VORBALIX_COUNTED(_ZN8vorbalix8SlidePCXEsPKPKcPssh, g_shows, uint16_t,
                 (int16_t n, const char* const* names, int16_t* current, int16_t s, uint8_t m),
                 (n, names, current, s, m))
VORBALIX_COUNTED(_ZN8vorbalix15WriteScoreTableEv, g_score_offers, void, (), ())

extern "C" uint8_t __real__ZN8vorbalix8LoadGameEs(int16_t slot);
extern "C" uint8_t __wrap__ZN8vorbalix8LoadGameEs(int16_t slot) {
  const uint8_t loaded = __real__ZN8vorbalix8LoadGameEs(slot);
  g_loads += loaded;
  return loaded;
}

extern "C" void __real__ZN8platform5DelayEj(uint32_t ms);
extern "C" void __wrap__ZN8platform5DelayEj(uint32_t ms) {
  if (ms != 0 && ms == static_cast<uint32_t>(vorbalix::Party.Tempo)) ++g_tempo_pauses;
  __real__ZN8platform5DelayEj(ms);
}

int main(int argc, char** argv) {
  const int status = vorbalix::app::RunProgram(argc, argv);
  // Each count-down also sounds two notes of Tempo ms (its tick and its "go"): not frames.
  const uint64_t frames = g_tempo_pauses - 2 * g_starts;
  std::printf(
      "frames %llu starts %llu games %llu levels %llu completions %llu saves %llu loads %llu "
      "shows %llu scoreoffers %llu\n",
      static_cast<unsigned long long>(frames), static_cast<unsigned long long>(g_starts),
      static_cast<unsigned long long>(g_games), static_cast<unsigned long long>(g_levels),
      static_cast<unsigned long long>(g_completions), static_cast<unsigned long long>(g_saves),
      static_cast<unsigned long long>(g_loads), static_cast<unsigned long long>(g_shows),
      static_cast<unsigned long long>(g_score_offers));
  return status;
}
