// The viewer of a replay watched on the page: its pause, speed and end, as replays.js sets them.
#include "platform/web/web_watch.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

// -1 when the viewer ended the showing, 0 while paused, else the speed (1, 2, 4 or 8).
EM_JS(int, vx_viewer_state, (), {
  var viewer = VX.viewer;
  if (!viewer) return 1;
  if (viewer.ended) return -1;
  return viewer.paused ? 0 : viewer.speed;
});

namespace platform::web {

bool Viewer::Changed() {
  const int state = vx_viewer_state();
  if (state == state_) return false;
  state_ = state;
  return true;
}

bool Viewer::Unseen(uint64_t until_us, uint64_t unseen_until_us) {
  if (seen_) return false;
  if (until_us <= unseen_until_us) return true;
  seen_ = true;
  return false;
}

}  // namespace platform::web
