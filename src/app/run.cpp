// The program's top level: parse, choose the game directory, install the machine, run, write.
#include "app/run.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/gamedir.h"
#include "app/settings.h"
#include "game/entry.h"
#include "platform/headless/headless.h"
#include "platform/outputs.h"
#include "platform/platform.h"
#include "platform/program_name.h"
#include "records/datafiles.h"
#ifdef VORBALIX_HAVE_SDL
#include "app/measured.h"
#include "platform/sdl/sdl_backend.h"
#endif
#ifdef VORBALIX_HAVE_WEB
#include "platform/web/web_backend.h"
#endif
#ifdef VORBALIX_HAVE_REPLAYS
#include "platform/files.h"
#include "replay/keeper.h"
#include "replay/verify.h"
#endif

namespace vorbalix::app {
namespace {

namespace fs = std::filesystem;

constexpr int kBadUsage = 2;

void OnStopSignal(int signal_number) {
  if (platform::StopRequested()) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  platform::RequestStop();
}

#ifdef VORBALIX_HAVE_SDL
// The benchmarks' hooks in the window (RunMeasuredProgram sets them); none for the game.
platform::sdl::Measuring WindowMeasuring;

platform::sdl::Options WindowOptions(const Options& options) {
  platform::sdl::Options window;
  window.fullscreen = options.fullscreen;
  // The size kept from the last run, unless --scale asks for another.
  const bool kept_size = options.window_width > 0 && options.given.count("scale") == 0;
  window.scale = kept_size ? 0 : options.scale;
  window.width = options.window_width;
  window.height = options.window_height;
  window.pause_when_away = options.pause_when_away;
  window.gamepad = options.gamepad;
  window.aspect = options.aspect == Aspect::k1x1 ? platform::Aspect::k1x1 : platform::Aspect::k4x3;
  window.filter =
      options.filter == Filter::kNearest ? platform::Filter::kNearest : platform::Filter::kSharp;
  window.volume = options.volume;
  window.raw_speaker = options.speaker == Speaker::kRaw;
  window.replay = !options.script.empty();
  window.pointer = options.pointer;
  window.title = options.window_title;
  window.measuring = WindowMeasuring;
  // The display is gone: the game's files are closed as at any end; nothing else can be saved.
  window.lost_display = [] { CloseFiles(); };
  return window;
}
#endif

// Whether this run can show its window; false with the line that says why. Asked before the
// settings file is made and the game directory filled: without a display nothing is written.
bool WindowPossible(const Options& options, std::string* message) {
  if (options.headless) return true;
#if defined(VORBALIX_HAVE_WEB)
  (void)message;
  return true;
#elif defined(VORBALIX_HAVE_SDL)
  std::string why;
  if (platform::sdl::DisplayReady(&why)) return true;
  *message = platform::MessagePrefix() + why + "\n";
  return false;
#else
  *message = platform::MessagePrefix() +
             "this build has no window (it was built without SDL); use --headless\n";
  return false;
#endif
}

// The window's fullscreen state and size, kept in the settings file for the next run.
void RememberTheWindow(const Options& options, const std::filesystem::path& settings) {
#ifdef VORBALIX_HAVE_SDL
  platform::sdl::WindowState state;
  if (options.headless || !platform::sdl::LastWindowState(&state)) return;
  RememberWindow(settings, {state.fullscreen, state.width, state.height});
#else
  (void)options;
  (void)settings;
#endif
}

#ifdef VORBALIX_HAVE_REPLAYS
// The window (or the page) that shows a watched replay; none in a build without one. The run
// before `kept_start_us` (the kept game's start) goes unseen at full speed.
std::function<std::unique_ptr<platform::Backend>()> WatchingBackend(const Options& options,
                                                                    uint64_t kept_start_us) {
#if defined(VORBALIX_HAVE_SDL)
  platform::sdl::Options window = WindowOptions(options);
  window.watching = true;
  window.unseen_until_us = kept_start_us;
  window.replay = true;
  window.title = "Vorbalix: повтор";
  window.lost_display = nullptr;
  return [window] { return platform::sdl::MakeBackend(window); };
#elif defined(VORBALIX_HAVE_WEB)
  platform::web::Options page{options.volume, options.speaker == Speaker::kRaw};
  page.watching = true;
  page.unseen_until_us = kept_start_us;
  return [page] { return platform::web::MakeBackend(page); };
#else
  (void)options;
  (void)kept_start_us;
  return nullptr;
#endif
}

// --watch FILE: the replay played in the window, in a scratch directory as the verifier plays it.
int WatchReplay(const Options& options, const std::filesystem::path& data_dir) {
  std::string bytes;
  replay::Replay read;
  replay::Refusal refusal;
  const platform::ReadResult got =
      platform::ReadFileCapped(options.watch.c_str(), replay::kMaxReplayBytes, &bytes);
  if (got != platform::ReadResult::kRead) {
    refusal.reason =
        got == platform::ReadResult::kTooLarge ? "larger than 4 MiB" : platform::FileFault(errno);
  }
  if (!refusal.reason.empty() || !replay::ReadReplay(bytes, &read, &refusal)) {
    std::fprintf(stderr, "%scannot watch %s: %s\n", platform::MessagePrefix().c_str(),
                 options.watch.c_str(), refusal.reason.c_str());
    return kBadUsage;
  }
  const std::function<std::unique_ptr<platform::Backend>()> backend =
      WatchingBackend(options, read.checks.back().start_us);
  if (!backend) {
    std::fputs((platform::MessagePrefix() + "this build has no window (it was built without SDL)\n")
                   .c_str(),
               stderr);
    return kBadUsage;
  }
  // Watched to the replay's own end, past its last check.
  replay::Verifier verifier({VORBALIX_VERSION, data_dir, backend, /*play_to_end=*/true});
  const replay::Verdict verdict = verifier.Verify(bytes);
  // --screenshot: the screen the showing ended on.
  if (!options.screenshot.empty() &&
      !platform::WriteScreenshot(options.screenshot, platform::FrameBuffer(),
                                 platform::TheMachine().display_palette())) {
    std::fprintf(stderr, "%scannot write the screenshot %s\n", platform::MessagePrefix().c_str(),
                 options.screenshot.c_str());
  }
  if (platform::StopRequested()) return 0;  // the viewer ended it
  if (verdict.status != 0) {
    std::fprintf(stderr, "%s%s\n", platform::MessagePrefix().c_str(),
                 verdict.status == 1 ? "the replay played something else than its game"
                                     : verdict.error.c_str());
  }
  return verdict.status;
}

// --verify, --verify-stream and --watch: the replay tools, which never touch the player's files.
int RunReplayTool(const Options& options) {
  const std::filesystem::path data_dir = DataDirInUse(DefaultPlaces().sources);
  if (!options.watch.empty()) return WatchReplay(options, data_dir);
  const replay::VerifierSetup setup{VORBALIX_VERSION, data_dir,
                                    [] { return platform::headless::MakeBackend(); }};
  if (options.verify_stream) return replay::VerifyStream(stdin, stdout, setup);
  return replay::VerifyFile(options.verify, setup);
}
#endif

}  // namespace

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InstallMachineFor(const Options& options, platform::Script script, const Now& now,
                       std::string* message) {
  const platform::MachineOptions machine = MachineOptionsFor(options, script, now);
  std::unique_ptr<platform::Backend> backend;
  if (options.headless) {
    backend = platform::headless::MakeBackend();
  } else {
#if defined(VORBALIX_HAVE_WEB)
    backend = platform::web::MakeBackend({options.volume, options.speaker == Speaker::kRaw});
#elif defined(VORBALIX_HAVE_SDL)
    backend = platform::sdl::MakeBackend(WindowOptions(options));
#else
    *message = platform::MessagePrefix() +
               "this build has no window (it was built without SDL); use --headless\n";
    return false;
#endif
  }
  platform::InstallMachine(
      std::make_unique<platform::Machine>(std::move(backend), machine, std::move(script)));
  return true;
}

bool WriteOutputs(const Options& options, const platform::Machine& machine) {
  bool ok = true;
  const auto check = [&ok](bool written, const char* what, const std::string& path) {
    if (written) return;
    std::fprintf(stderr, "%scannot write the %s %s\n", platform::MessagePrefix().c_str(), what,
                 path.c_str());
    ok = false;
  };
  if (!options.screenshot.empty()) {
    check(platform::WriteScreenshot(options.screenshot, platform::FrameBuffer(),
                                    machine.display_palette()),
          "screenshot", options.screenshot);
  }
  if (!options.record.empty()) {
    check(platform::WriteTextFile(options.record, machine.FormatRecording()), "recording",
          options.record);
  }
  if (!options.sound_log.empty()) {
    check(platform::WriteSoundLog(options.sound_log, machine.sound_log()), "sound log",
          options.sound_log);
  }
  if (!options.wav.empty()) {
    check(platform::WriteWav(options.wav, machine.sound_log(), machine.now_us(),
                             options.speaker == Speaker::kRaw, options.volume),
          "sound", options.wav);
  }
  return ok;
}

int RunGame(const Options& options, const std::function<void()>& game,
            const std::function<void()>& close_files) {
  int status = 0;
  try {
    game();
  } catch (const platform::RunEnded& ended) {
    status = ended.status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s%s\n", platform::MessagePrefix().c_str(), error.what());
    status = 1;
  }
  close_files();
  const platform::Machine& machine = platform::TheMachine();
  // A screenshot the script asked for and could not write fails the run like --screenshot.
  if ((!WriteOutputs(options, machine) || machine.output_failed()) && status == 0) status = 1;
  return status;
}

namespace {

int RunFamily(int argc, char** argv, const Program& program,
              const std::function<void(const Options&)>& body) {
  Options options;
  const ParseResult parsed = ParseOptions(argc, argv, &options, program);
  if (parsed.what != Parsed::kRun) {
    std::fputs(parsed.text.c_str(), parsed.what == Parsed::kExit ? stdout : stderr);
    return parsed.what == Parsed::kExit ? 0 : kBadUsage;
  }
#ifdef VORBALIX_HAVE_REPLAYS
  if (!options.verify.empty() || options.verify_stream || !options.watch.empty())
    return RunReplayTool(options);
#endif
  const GameDirPlaces places = DefaultPlaces();
  if (options.where) {
    const std::filesystem::path game_dir = GameDirFor(options.dir, places);
    std::string text = WhereText(game_dir, SettingsFileFor(options), DataDirInUse(places.sources));
    if (program.where) text += program.where(options, game_dir);
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  std::string message;
  if (!WindowPossible(options, &message)) {
    std::fputs(message.c_str(), stderr);
#if defined(VORBALIX_HAVE_SDL)
    return 1;  // the game ends as it does without VGA
#else
    return kBadUsage;
#endif
  }
  // Before the game directory: a relative --config is the player's, from where they started.
  const std::filesystem::path settings = LoadSettings(&options);
  // The script is read and the output names are fixed before the program changes into the game
  // directory: relative names are those of the directory it was started in.
  platform::Script script;
  if (!options.script.empty() && !LoadScript(options.script, &script, &message)) {
    std::fputs(message.c_str(), stderr);
    return kBadUsage;
  }
  AnchorPaths(places.current, &options);
  GameDir dir;
  if (!ChooseGameDir(options.dir, places, &dir, &message)) {
    std::fputs(message.c_str(), stderr);
    return kBadUsage;
  }
  for (const std::string& note : dir.notes) std::fprintf(stderr, "%s\n", note.c_str());
  if (::chdir(dir.path.c_str()) != 0) {
    std::fprintf(stderr, "%scannot change into %s\n", platform::MessagePrefix().c_str(),
                 dir.path.c_str());
    return kBadUsage;
  }
  if (!InstallMachineFor(options, std::move(script), CurrentTime(), &message)) {
    std::fputs(message.c_str(), stderr);
    return kBadUsage;
  }
  // The backend said why in one line: without a display there is no game to play.
  if (!options.headless && !platform::TheMachine().backend().CanSetGraphicsMode()) return 1;
  // After the backend, so that a window library's own handlers do not replace these.
  InstallStopHandlers();
#ifdef VORBALIX_HAVE_REPLAYS
  std::unique_ptr<replay::Keeper> keeper;
  if (KeepsReplays(options))
    keeper = std::make_unique<replay::Keeper>(VORBALIX_VERSION, DataDirInUse(places.sources));
#endif
  const int status = RunGame(
      options, [&] { body(options); }, [] { CloseFiles(); });
  RememberTheWindow(options, settings);
  return status;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  Program game;
  game.replays = true;
  return RunFamily(argc, argv, game, [](const Options&) { VorbMain(); });
}

#ifdef VORBALIX_HAVE_SDL
int RunMeasuredProgram(int argc, char** argv, const platform::sdl::Measuring& measuring) {
  WindowMeasuring = measuring;
  return RunProgram(argc, argv);
}
#endif

int RunFamilyProgram(int argc, char** argv, const Program& program,
                     const std::function<void(const Options&)>& body) {
  return RunFamily(argc, argv, program, body);
}

}  // namespace vorbalix::app
