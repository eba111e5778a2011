// The game's frames in the real window: how evenly they keep Tempo, and the processor time they
// cost, beside the same frames paced by a relative wait (Measuring::relative_pacing).
//   bench_window [--frames N] [--tempo MS] [--scale N] [--filter sharp|nearest]
//                [--aspect 4:3|1:1] [--fullscreen] [--size WxH] [--relative] [--label TEXT]
// Needs a display (bench/run.sh starts Xvfb).
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "game/play.h"
#include "game/program_state.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "screen/palette.h"
#include "state/maze.h"
#include "state/party.h"
#include "state/random.h"
#include "state/timers.h"

namespace {

using namespace vorbalix;

struct Args {
  int frames = 2000;
  int tempo = 18;
  platform::sdl::Options window;
  bool relative = false;
  int width = 0, height = 0;  // a window resized to this after it opens
  // Only names the printed figures. It does not follow --scale, --filter or --size, so a run with
  // other settings should pass its own --label.
  std::string label = "sharp 960x720";
};

// The SDL backend, with the wall time at which each frame's pause (Tempo ms, speaker silent)
// ended, and a mark where anything else waited between two frames.
class TimedBackend final : public platform::Backend {
 public:
  TimedBackend(std::unique_ptr<platform::Backend> inner, int frames)
      : inner_(std::move(inner)), frames_(frames) {}
  uint64_t Wait(platform::Machine& machine, uint64_t until_us, bool stop_on_key) override {
    // A frame's pause is known only by its shape: no key may cut it short, the speaker is silent,
    // and it lasts exactly Tempo. At Tempo 18 that is 18,000 us; a wait of 17,999 us counts as
    // something else. This is decided before the inner wait, from the machine's time at the call.
    const bool frame = !stop_on_key && machine.tone_hz() == 0 &&
                       until_us - machine.now_us() == uint64_t(Party.Tempo) * 1000;
    const uint64_t reached = inner_->Wait(machine, until_us, stop_on_key);
    if (!frame) {
      // Stays set through any number of other waits, until the next frame's end takes it over and
      // clears it.
      broken = true;
      return reached;
    }
    ends.push_back({bench::NowNs(), broken});
    broken = false;
    // The hero never runs out of lives and the monsters come out as soon as they may.
    Party.Lives = 99;
    Party.ReleaseTimer = InitDelay(0);
    // Stops the run from inside the game; PlayFrames catches it. One end more than frames_ is
    // needed because periods lie between ends: 2000 frames give 2001 ends and at most 2000
    // periods.
    if (static_cast<int>(ends.size()) > frames_) throw platform::RunEnded{0};
    return reached;
  }
  uint64_t WaitForInput(platform::Machine& machine) override {
    return inner_->WaitForInput(machine);
  }
  void SpeakerChanged(uint64_t at_us, uint32_t hz) override { inner_->SpeakerChanged(at_us, hz); }
  bool CanSetGraphicsMode() override { return inner_->CanSetGraphicsMode(); }

  struct End {
    int64_t ns;
    bool after_other_wait;
  };
  std::vector<End> ends;
  // Starts true because the first frame's end has no earlier one to be measured from.
  bool broken = true;

 private:
  std::unique_ptr<platform::Backend> inner_;
  int frames_;
};

// Reads options left to right into args and returns false on an unknown one or on values out of
// range. A value missing at the end of the line reads as an empty string, so a last "--frames"
// becomes 0 and is refused below.
bool Parse(int argc, char** argv, Args* args) {
  using platform::Aspect;
  using platform::Filter;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const std::string v = i + 1 < argc ? argv[i + 1] : "";
    const bool valued = a != "--fullscreen" && a != "--relative";
    if (a == "--frames") {
      args->frames = std::atoi(v.c_str());
    } else if (a == "--tempo") {
      args->tempo = std::atoi(v.c_str());
    } else if (a == "--scale") {
      args->window.scale = std::atoi(v.c_str());
    } else if (a == "--filter") {
      // Any word other than "nearest" selects sharp, and likewise any aspect other than "1:1"
      // selects 4:3.
      args->window.filter = v == "nearest" ? Filter::kNearest : Filter::kSharp;
    } else if (a == "--aspect") {
      args->window.aspect = v == "1:1" ? Aspect::k1x1 : Aspect::k4x3;
    } else if (a == "--size") {
      // With only one number, as in "800", the height stays 0 and main leaves the window at its
      // size.
      std::sscanf(v.c_str(), "%dx%d", &args->width, &args->height);
    } else if (a == "--label") {
      args->label = v;
    } else if (a == "--fullscreen") {
      args->window.fullscreen = true;
    } else if (a == "--relative") {
      args->relative = true;
    } else {
      return false;
    }
    // Steps over the value just used, so that it is not read as an option itself.
    if (valued) ++i;
  }
  return args->frames > 10 && args->tempo > 0;
}

// Plays the built-in maze from a fixed seed until the backend throws RunEnded; there is no other
// way out of the loop. The reset comes first so that the settings after it stand.
void PlayFrames(const Args& args, TimedBackend* backend) {
  ResetProgramState();
  Party.Tempo = static_cast<int16_t>(args.tempo);
  Party.SoundOn = 1;
  Party.Lives = 99;
  Party.MazeNo = Party.LevelNo = Party.ColorSetNo = 1;
  SeedRandom(4242);
  setallpalette();
  try {
    for (;;) {  // a level ended early by a bonus item starts again
      // Each round starts from the full maze, whatever the last one left in Level.
      std::copy(kBuiltInMaze.begin(), kBuiltInMaze.end(), Level);
      ThisGame();
    }
  } catch (const platform::RunEnded&) {
  }
  (void)backend;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!Parse(argc, argv, &args)) {
    std::fprintf(stderr,
                 "usage: bench_window [--frames N] [--tempo MS] [--scale N] [--filter F] "
                 "[--aspect A] [--fullscreen] [--relative] [--label TEXT]\n");
    return 2;
  }
  args.window.measuring.relative_pacing = args.relative;
  auto timed = std::make_unique<TimedBackend>(platform::sdl::MakeBackend(args.window), args.frames);
  // The machine takes ownership of the backend below, so this plain pointer is kept to read the
  // recorded ends. It is good only while that machine is installed.
  TimedBackend* backend = timed.get();
  platform::InstallMachine(std::make_unique<platform::Machine>(
      std::move(timed), platform::MachineOptions{}, platform::Script{}));
  platform::SetMode(platform::kModeGraphics);
  // A window that could not be opened shows only here, as a mode that did not change.
  if (platform::GetMode() != platform::kModeGraphics) {
    std::fprintf(stderr, "bench_window: no window (is DISPLAY set?)\n");
    return 1;
  }
  if (args.width > 0 && args.height > 0) {
    // Counts on the game's window being the first one SDL made in this process, which gets the
    // number 1.
    SDL_SetWindowSize(SDL_GetWindowFromID(1), args.width, args.height);
    platform::Delay(300);  // the window system resizes it
  }
  const pid_t xserver = bench::XServerPid();
  const double x_before = xserver > 0 ? bench::ProcessCpuSeconds(xserver) : 0;
  // The starting counts are taken after the window is open and resized, so that setup is not
  // charged to playing.
  const double cpu_before = bench::SelfCpuSeconds();
  const int64_t wall_before = bench::NowNs();
  PlayFrames(args, backend);
  const double wall = (bench::NowNs() - wall_before) * 1e-9;
  // Percent of one core: 1.8 s of processor time over 36 s of play (2000 frames of 18 ms) is 5%.
  const double cpu = (bench::SelfCpuSeconds() - cpu_before) / wall * 100;
  // -1 marks that no X server process was found; its figure is then left out at the end.
  const double x_cpu =
      xserver > 0 ? (bench::ProcessCpuSeconds(xserver) - x_before) / wall * 100 : -1;

  // Periods between two frames with nothing else waited between them.
  const double tempo_ms = args.tempo;
  std::vector<double> periods, deviations;
  double drift = 0;
  for (size_t i = 1; i < backend->ends.size(); ++i) {
    if (backend->ends[i].after_other_wait) continue;
    const double period = (backend->ends[i].ns - backend->ends[i - 1].ns) * 1e-6;
    periods.push_back(period);
    deviations.push_back(std::abs(period - tempo_ms));
    // Signed, unlike the deviations, so early and late frames cancel. Periods of 17 and 19 ms at
    // Tempo 18 give deviations of 1 and 1 but a drift of 0; only a steady lag adds up.
    drift += period - tempo_ms;
  }
  // The recorded ends belong to the machine's backend, so they must all be read before this;
  // backend is not to be used after it.
  platform::InstallMachine(nullptr);
  // BENCH_PERIODS may name a file to receive every period in ms, one a line. If it cannot be
  // opened, the dump is skipped and the figures still come out.
  if (const char* dump = std::getenv("BENCH_PERIODS"); dump != nullptr) {
    if (std::FILE* f = std::fopen(dump, "w")) {
      for (double p : periods) std::fprintf(f, "%.4f\n", p);
      std::fclose(f);
    }
  }
  const std::string how = args.relative ? "relative SDL_Delay" : "chained deadlines";
  const std::string what = "pacing " + args.label + ", " + std::to_string(periods.size()) +
                           " periods at Tempo " + std::to_string(args.tempo) + " (" + how + ")";
  bench::Figure(what + ": mean period", bench::Fixed(bench::Mean(periods), 3) + " ms",
                "within 0.5% of " + std::to_string(args.tempo) + " ms", "");
  bench::Figure(what + ": p99 of a period's deviation from Tempo",
                bench::Fixed(bench::Percentile(deviations, 0.99), 3) + " ms", "< 1.5 ms", "");
  bench::Figure(what + ": drift (sum of period - Tempo)", bench::Fixed(drift, 1) + " ms", "< 20 ms",
                "");
  bench::Figure("CPU while playing, " + args.label + " (" + how + "), game process",
                bench::Fixed(cpu, 1) + "%", "< 15%", "");
  if (x_cpu >= 0)
    bench::Figure("CPU while playing, " + args.label + " (" + how + "), Xvfb",
                  bench::Fixed(x_cpu, 1) + "%", "(reported)", "");
  return 0;
}
