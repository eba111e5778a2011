// The automatic player: a seed becomes a key script that plays a whole session of the game.
#pragma once

#include <cstdint>
#include <string>

namespace vorbalix::soak {

// A small seeded generator of our own (splitmix64), so that a seed means the same script on
// every machine and with every standard library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // 0 .. n-1 (n > 0).
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  // lo .. hi inclusive.
  uint32_t Between(uint32_t lo, uint32_t hi) { return lo + Below(hi - lo + 1); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

 private:
  uint64_t state_;
};

// What the generator meant the script to do (the game may take another road: the keys are
// timed, not synchronised with the screens).
struct ScriptPlan {
  int new_games = 0;   // Enter on the first menu item
  int saves = 0;       // F2 with a slot chosen
  int loads = 0;       // F3 with a slot chosen
  int names = 0;       // names typed into the score table
  bool quits = false;  // the session ends with Esc, Enter in the menu
  uint64_t last_ms = 0;
};

// Which files a session runs with, chosen from the seed as well.
enum class LevelSet : uint8_t {
  kShipped,  // the game's own levels.dat
  kFewDots,  // two small mazes with few dots: the completion screen comes soon
  kBuiltIn,  // no levels.dat: the maze built into the program
};
LevelSet LevelSetFor(uint64_t seed);

// The whole script for `seed`: headers (seed, date, tick) and timed keys, through the title
// show, the menu, games with every play command, the lists, the score table and the help pages.
std::string SoakScript(uint64_t seed, ScriptPlan* plan);

// Sources of the two small mazes (the level tool's text format).
extern const char* const kFewDotsMazes[2];

}  // namespace vorbalix::soak
