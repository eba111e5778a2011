// The game program with the window's measuring hooks, for bench_game. Its own options come first,
// the game's follow:
//   vorbalix_measured [--trace FILE] [--busy-wait] [--relative-pacing] [--normal-priority]
//                     [--texture-present] [--audio-awake] GAME OPTIONS...
// (see platform/sdl/sdl_measuring.h for what each does).
#include <cstring>
#include <vector>

#include "app/measured.h"

int main(int argc, char** argv) {
  platform::sdl::Measuring measuring;
  std::vector<char*> game = {argv[0]};
  int i = 1;
  for (; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--trace") == 0 && i + 1 < argc) {
      measuring.trace_file = argv[++i];
    } else if (std::strcmp(a, "--busy-wait") == 0) {
      measuring.busy_wait = true;
    } else if (std::strcmp(a, "--relative-pacing") == 0) {
      measuring.relative_pacing = true;
    } else if (std::strcmp(a, "--normal-priority") == 0) {
      measuring.normal_priority = true;
    } else if (std::strcmp(a, "--audio-awake") == 0) {
      measuring.audio_awake = true;
    } else if (std::strcmp(a, "--texture-present") == 0) {
      measuring.texture_present = true;
    } else {
      break;
    }
  }
  for (; i < argc; ++i) game.push_back(argv[i]);
  game.push_back(nullptr);
  return vorbalix::app::RunMeasuredProgram(static_cast<int>(game.size()) - 1, game.data(),
                                           measuring);
}
