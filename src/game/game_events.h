// What a game tells a watcher above it: the files opened, a game begun and ended, each frame.
#pragma once

#include <cstdint>

namespace vorbalix {

enum class GameEvent : uint8_t {
  kFilesOpened,   // start-up has opened (or rebuilt) the data files, before the title show
  kGameStarted,   // the menu's new game, before the game's set-up
  kFrame,         // one frame of play has been stepped
  kLevelCleared,  // a level ends cleared
  kGameLoaded,    // F3 loaded a saved game into play
  kCompleted,     // the completion screen has been shown and closed by its key
  kGameEnded,     // the game is over (lost, abandoned or cleared), the score table done
};

// Null when nobody watches (the game alone). Whoever sets it may end the run from it (throw
// platform::RunEnded) as any wait of the machine may.
extern void (*OnGameEvent)(GameEvent event);

inline void Notify(GameEvent event) {
  if (OnGameEvent != nullptr) OnGameEvent(event);
}

}  // namespace vorbalix
