// The viewer of a replay watched on the page: its pause, speed and end, as replays.js sets them.
#pragma once

#include <cstdint>

namespace platform::web {

// How often a paused showing looks whether the viewer went on.
constexpr double kViewerPollMs = 50;

class Viewer {
 public:
  // Reads the viewer's choice from the page; true when it differs from the last one read.
  bool Changed();
  bool Paused() const { return state_ == 0; }
  bool Ended() const { return state_ < 0; }
  int speed() const { return state_ > 0 ? state_ : 1; }  // 1, 2, 4 or 8 times real time
  // The speaker is heard at 1x only: faster, its tones would pile up behind the audio clock.
  bool Heard() const { return seen_ && state_ == 1; }
  // Whether a wait to `until_us` still lies in the run before the kept game, which goes at full
  // speed, neither shown nor heard.
  bool Unseen(uint64_t until_us, uint64_t unseen_until_us);

 private:
  int state_ = 1;  // -1 ended, 0 paused, else the speed
  bool seen_ = false;
};

}  // namespace platform::web
