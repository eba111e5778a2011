// Verifying replays: a real game of ten minutes (a greedy survival search over seeded random
// play), kept as the game keeps it, then verified again and again on one core, beside the plain
// play of the same keys without any check.
//   bench_replay [--seconds S] [--write FILE]
// --write puts the game's replay in FILE (bench/hall.sh and bench/verify.sh verify it); with
// --seconds 0 nothing is measured.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/entry.h"
#include "game/program_state.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "replay/game_log.h"
#include "replay/keeper.h"
#include "replay/verify.h"

namespace {

namespace fs = std::filesystem;
using namespace vorbalix;

// Ten minutes of play are 33,334 frames of 18 ms.
constexpr uint64_t kTargetFrames = 600'000 / 18 + 1;
constexpr int kPlayFromMs = 4000;  // the menu's new game is on by then
constexpr int kChunkMs = 4000;
constexpr int kLookAheadMs = 8000;  // a chunk is judged by how long the hero then lives idle
constexpr int kCandidates = 8;
constexpr int kMoreCandidates = 40;
constexpr int kMaxTrials = 20'000;

double NowS() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* const kTurns[] = {"Left", "Right", "Up", "Down"};

// Turns at random moments (every 0.1 to 0.7 s) over one chunk of play from `from_ms`.
std::string RandomChunk(int from_ms, uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  for (int ms = from_ms + static_cast<int>(random() % 200); ms < from_ms + kChunkMs;
       ms += 100 + static_cast<int>(random() % 600)) {
    text.append(1, '@').append(std::to_string(ms)).append(1, ' ').append(kTurns[random() % 4]);
    text.append(1, '\n');
  }
  return text;
}

std::string Opening() {
  return "seed 7\ndate 2027-01-03\n@100 Enter\n@300 Enter\n";
}

// Gives up the game at `at_ms`, types a name into the score table and closes it.
std::string Ending(int at_ms) {
  return "@" + std::to_string(at_ms) +
         " Esc\n+500 Enter\n+1000 \"bench\"\n+300 Enter\n+1000 Enter\n";
}

struct Trial {
  uint64_t frames = 0;     // of the first game, up to its end or the trial's end
  bool game_over = false;  // the game ended before the trial's end
};

// Plays the keys headless up to `until_ms` of virtual time (or until the game ends and waits for
// a name that never comes).
Trial Play(const std::string& text, int until_ms) {
  platform::Script script;
  platform::ScriptError error;
  if (!platform::ParseScript(text, &script, &error)) {
    std::fprintf(stderr, "bench_replay: line %d: %s\n", error.line, error.message.c_str());
    std::exit(1);
  }
  ResetProgramState();
  replay::GameLog log({});
  platform::MachineOptions options;
  options.seed = *script.seed;
  options.date = *script.date;
  options.record = false;
  options.log_sound = false;
  options.max_us = static_cast<uint64_t>(until_ms) * 1000;
  platform::headless::Start(options, script);
  try {
    VorbMain();
  } catch (const platform::RunEnded&) {
  }
  Trial trial;
  trial.game_over = !log.ended().empty() || platform::TheMachine().now_us() < options.max_us;
  trial.frames = log.ended().empty() ? log.Current(replay::CheckPoint::kEnd).frames
                                     : log.ended().front().frames;
  ResetProgramState();
  return trial;
}

// The keys of a game that lasts ten minutes of frames: chunk by chunk, of seeded random
// candidates the one after which the hero lives longest; when every candidate ends the game,
// the chunk before is chosen again.
std::string SurvivingKeys(int* trials) {
  std::vector<std::string> chunks;
  std::vector<uint32_t> salts(1, 0);
  const auto keys = [&](const std::string& extra) {
    std::string text = Opening();
    for (const std::string& chunk : chunks) text += chunk;
    return text + extra;
  };
  while (*trials < kMaxTrials) {
    const int from_ms = kPlayFromMs + static_cast<int>(chunks.size()) * kChunkMs;
    if (from_ms >= 600'000 && Play(keys(""), from_ms).frames >= kTargetFrames) break;
    std::string best;
    Trial best_trial;
    for (int k = 0; k < kCandidates + kMoreCandidates; ++k) {
      if (k >= kCandidates && !best_trial.game_over) break;
      const uint32_t seed =
          static_cast<uint32_t>(chunks.size() * 1'000'003 + salts.back() * 101 + k);
      const std::string chunk = RandomChunk(from_ms, seed);
      const Trial trial = Play(keys(chunk), from_ms + kChunkMs + kLookAheadMs);
      ++*trials;
      if (best.empty() || trial.frames > best_trial.frames ||
          (best_trial.game_over && !trial.game_over)) {
        best = chunk;
        best_trial = trial;
      }
    }
    if (best_trial.game_over && !chunks.empty()) {
      chunks.pop_back();
      salts.pop_back();
      ++salts.back();
      continue;
    }
    chunks.push_back(best);
    salts.push_back(0);
  }
  return keys(Ending(kPlayFromMs + static_cast<int>(chunks.size()) * kChunkMs));
}

void PlayPlain(const platform::Script& script, bool keep) {
  ResetProgramState();
  std::unique_ptr<replay::Keeper> keeper;
  if (keep) keeper = std::make_unique<replay::Keeper>(VORBALIX_VERSION, VORBALIX_DATA);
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

// Seconds per call of `run`, called for about `seconds`.
template <typename Run>
double SecondsPerRun(double seconds, int* runs, Run run) {
  *runs = 0;
  const double start = NowS();
  while (*runs == 0 || NowS() - start < seconds) {
    run();
    ++*runs;
  }
  return (NowS() - start) / *runs;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  std::string write_to;
  for (int k = 1; k + 1 < argc; k += 2) {
    if (std::strcmp(argv[k], "--seconds") == 0) seconds = std::atof(argv[k + 1]);
    if (std::strcmp(argv[k], "--write") == 0) write_to = fs::absolute(argv[k + 1]);
  }
  const fs::path dir =
      fs::temp_directory_path() / ("vorbalix-bench-replay-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* name : replay::kDataFileNames)
    fs::copy_file(fs::path(VORBALIX_DATA) / name, dir / name);
  if (chdir(dir.c_str()) != 0) return 1;

  const double search_start = NowS();
  int trials = 0;
  platform::Script script;
  platform::ScriptError error;
  platform::ParseScript(SurvivingKeys(&trials), &script, &error);
  const double search_s = NowS() - search_start;
  PlayPlain(script, true);
  const std::string text = Newest();
  replay::Replay kept;
  replay::Refusal refusal;
  if (!replay::ReadReplay(text, &kept, &refusal) || kept.checks.size() != 1) {
    std::fprintf(stderr, "bench_replay: the game was not kept as one replay\n");
    return 1;
  }
  const replay::GameFacts& game = kept.checks.back();
  std::printf(
      "game: %llu frames (%.1f minutes of 18 ms frames, %.1f from the new game to the table's "
      "end), replay %zu bytes; found in %.1f s (%d trial runs)\n",
      static_cast<unsigned long long>(game.frames), game.frames * 18 / 60e3,
      (game.end_us - game.start_us) / 60e6, text.size(), search_s, trials);
  if (!write_to.empty() && !platform::WriteFileSafely(write_to.c_str(), text.data(), text.size())) {
    std::fprintf(stderr, "bench_replay: cannot write %s\n", write_to.c_str());
    return 1;
  }
  if (seconds > 0) {
    const replay::VerifierSetup setup{VORBALIX_VERSION, VORBALIX_DATA,
                                      [] { return platform::headless::MakeBackend(); }};
    replay::Verifier verifier(setup);
    int runs = 0;
    bool held = true;
    const double verify_s =
        SecondsPerRun(seconds, &runs, [&] { held = held && verifier.Verify(text).status == 0; });
    if (!held) {
      std::fprintf(stderr, "bench_replay: the kept replay does not verify\n");
      return 1;
    }
    int plain_runs = 0;
    const double plain_s =
        SecondsPerRun(seconds, &plain_runs, [&] { PlayPlain(kept.script, false); });
    int read_runs = 0;
    const double read_s = SecondsPerRun(seconds / 4, &read_runs, [&] {
      replay::Replay read;
      replay::ReadReplay(text, &read, &refusal);
    });
    std::printf("verify: %.2f ms per replay, %.1f replays per second on one core (%d runs)\n",
                verify_s * 1e3, 1 / verify_s, runs);
    std::printf("  of which reading the replay: %.3f ms (%d runs)\n", read_s * 1e3, read_runs);
    std::printf("baseline, the same keys played without checks: %.2f ms per run (%d runs)\n",
                plain_s * 1e3, plain_runs);
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
