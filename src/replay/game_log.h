// The games of a run as the game's events tell them: what each did, up to its check points.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "game/game_events.h"
#include "replay/replay_file.h"

namespace vorbalix::replay {

// Watches the game (OnGameEvent) for as long as it lives; one at a time.
class GameLog {
 public:
  struct Hooks {
    std::function<void()> files_opened;
    // A game reached a check point: its number in the run (0, 1, ...) and what it did.
    std::function<void(size_t game, const GameFacts& facts)> at_point;
  };

  explicit GameLog(Hooks hooks);
  ~GameLog();
  GameLog(const GameLog&) = delete;
  GameLog& operator=(const GameLog&) = delete;

  // The games that have ended, in order.
  const std::vector<GameFacts>& ended() const { return ended_; }
  bool in_game() const { return in_game_; }
  // The game under way so far (its check point facts taken now).
  GameFacts Current(CheckPoint point) const;

 private:
  static void OnEvent(GameEvent event);
  void Handle(GameEvent event);

  Hooks hooks_;
  std::vector<GameFacts> ended_;
  bool in_game_ = false;
  GameFacts game_;
  std::string best_before_;  // the score table when the game began (its stored form)
};

// The score table in its stored form (top.dat's first 240 bytes), as the game holds it now.
std::string PackedBest();

// The UTF-8 text of a zero-terminated CP866 name of at most `max` bytes.
std::string NameText(const char* cp866, size_t max);

}  // namespace vorbalix::replay
