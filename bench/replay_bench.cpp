// Verifying replays: the game of random play with the most frames (of 40 seeds) kept as the game
// keeps it, then verified again and again on one core, beside the plain play of the same keys
// without any check. Ten minutes of play are 33,333 frames of 18 ms; the figure for them scales
// the time by the frames, which overstates it (a part of each verification does not grow).
//   bench_replay [--seconds S]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "game/entry.h"
#include "game/program_state.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "replay/keeper.h"
#include "replay/verify.h"

namespace {

namespace fs = std::filesystem;
using namespace vorbalix;

double NowS() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Random turns every quarter second for twelve minutes after a new game, then Esc, Enter.
std::string RandomPlay(unsigned seed) {
  std::string text = "seed " + std::to_string(seed) + "\ndate 2027-01-03\n@100 Enter\n@300 Enter\n";
  static const char* const kTurns[] = {"Left", "Right", "Up", "Down"};
  srand(seed);
  for (int ms = 4000; ms < 720'000; ms += 250) {
    text.append(1, '@').append(std::to_string(ms)).append(1, ' ').append(kTurns[rand() % 4]);
    text.append(1, '\n');
  }
  return text + "@720500 Esc\n@721000 Enter\n@724000 Enter\n";
}

void PlayPlain(const platform::Script& script, bool keep) {
  ResetProgramState();
  std::unique_ptr<replay::Keeper> keeper;
  if (keep) keeper = std::make_unique<replay::Keeper>("bench", VORBALIX_DATA);
  platform::MachineOptions options;
  options.seed = *script.seed;
  options.date = *script.date;
  options.record = keep;
  options.log_sound = false;
  options.max_us = replay::kMaxVirtualUs;
  platform::headless::Start(options, script);
  try {
    VorbMain();
  } catch (const platform::RunEnded&) {
  }
  ResetProgramState();
}

// The newest replay kept in replays/ of the current directory.
std::string Newest() {
  std::string newest;
  for (const auto& entry : fs::directory_iterator(replay::kKeptDir))
    newest = std::max(newest, entry.path().string());
  std::string bytes;
  platform::ReadFileCapped(newest.c_str(), replay::kMaxReplayBytes, &bytes);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0) seconds = std::atof(argv[2]);
  const fs::path dir =
      fs::temp_directory_path() / ("vorbalix-bench-replay-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* name : replay::kDataFileNames)
    fs::copy_file(fs::path(VORBALIX_DATA) / name, dir / name);
  if (chdir(dir.c_str()) != 0) return 1;

  std::string best;
  replay::Replay kept;
  double best_minutes = 0;
  uint64_t best_frames = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    platform::Script script;
    platform::ScriptError error;
    platform::ParseScript(RandomPlay(seed), &script, &error);
    PlayPlain(script, true);
    const std::string text = Newest();
    replay::Replay read;
    replay::Refusal refusal;
    if (!replay::ReadReplay(text, &read, &refusal)) continue;
    const auto& game = read.checks.back();
    const double minutes = (game.end_us - game.start_us) / 60e6;
    if (game.frames > best_frames) {
      best_frames = game.frames;
      best_minutes = minutes;
      best = text;
      kept = read;
    }
  }
  const replay::VerifierSetup setup{"bench", VORBALIX_DATA,
                                    [] { return platform::headless::MakeBackend(); }};
  replay::Verifier verifier(setup);
  int runs = 0;
  const double start = NowS();
  while (NowS() - start < seconds) {
    if (verifier.Verify(best).status != 0) {
      std::fprintf(stderr, "bench_replay: the kept replay does not verify\n");
      return 1;
    }
    ++runs;
  }
  const double verify_s = (NowS() - start) / runs;
  int plain_runs = 0;
  const double plain_start = NowS();
  while (NowS() - plain_start < seconds) {
    PlayPlain(kept.script, false);
    ++plain_runs;
  }
  const double plain_s = (NowS() - plain_start) / plain_runs;
  const double frames = static_cast<double>(kept.checks.back().frames);
  std::printf(
      "game: %.0f frames (%.1f minutes from the new game to the table's end), replay %zu bytes\n",
      frames, best_minutes, best.size());
  std::printf("verify: %.2f ms per replay, %.1f replays per second on one core (%d runs)\n",
              verify_s * 1e3, 1 / verify_s, runs);
  constexpr double kTenMinutesOfFrames = 600'000.0 / 18;
  std::printf("  scaled by frames to a 10-minute game: %.2f ms, %.1f games per second\n",
              verify_s * 1e3 * kTenMinutesOfFrames / frames,
              frames / kTenMinutesOfFrames / verify_s);
  std::printf("baseline, the same keys played without checks: %.2f ms per run (%d runs)\n",
              plain_s * 1e3, plain_runs);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
