// The program's command line: every option documented where it is parsed, and in --help.
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/platform.h"
#include "platform/program_name.h"
#include "platform/virtual_ms.h"

namespace vorbalix::app {
namespace {

constexpr uint64_t kDefaultRunAfterScriptMs = 600'000;

std::optional<uint64_t> Decimal(const std::string& text, uint64_t low, uint64_t high) {
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

CLI::Validator DecimalIn(uint64_t low, uint64_t high) {
  return CLI::Validator(
      [low, high](std::string& text) {
        if (Decimal(text, low, high)) return std::string();
        return "'" + text + "' is not a whole number from " + std::to_string(low) + " to " +
               std::to_string(high);
      },
      "", "decimal");
}

CLI::Validator OneOf(std::vector<std::string> words) {
  return CLI::Validator(
      [words = std::move(words)](std::string& text) {
        for (const std::string& w : words) {
          if (text == w) return std::string();
        }
        std::string list;
        for (const std::string& w : words) list += (list.empty() ? "" : " or ") + w;
        return "'" + text + "' is not " + list;
      },
      "", "one of");
}

const CLI::Validator kDateCheck(
    [](std::string& text) {
      if (platform::ParseDate(text)) return std::string();
      return "'" + text + "' is not a date from " + std::to_string(platform::kFirstYear) +
             "-01-01 to " + std::to_string(platform::kLastYear) + "-12-31 written YYYY-MM-DD";
    },
    "", "date");

constexpr const char* kGameKeys =
    R"(Keys: the cursor keys steer, Space lets off a bomb, P pauses, S switches
the sound, F1 shows the help pages, F2 saves the game, F3 loads one, Esc
leaves; in menus the cursor keys choose and Enter takes, and a question takes
Enter for yes and Esc for no. Scroll Lock or Alt+Shift switches between Latin
and Russian letters (for names). Alt+Enter toggles fullscreen, F12 writes a
screenshot into the game directory.

Gamepad: the D-pad and the left stick are the cursor keys, A is Enter, B is
Esc, X is Space (bomb), Start is P (pause), Back is F1 (help).

)";

constexpr const char* kFooter =
    R"(The game keeps its files (levels.dat, top.dat, games.dat, ...) in one
directory: DIR with --dir; else the current directory if it holds
levels.dat; else $XDG_DATA_HOME/vorbalix (~/.local/share/vorbalix), given
the game's data files it lacks. No file there is ever overwritten. The
settings are in $XDG_CONFIG_HOME/vorbalix/vorbalix.conf
(~/.config/vorbalix/vorbalix.conf). --where prints all three places.
Relative file names of the options are taken from the directory the
program was started in; the script's shots go into the game directory.

A script holds optional headers (seed N, date YYYY-MM-DD, tick N) and one
timed event a line: @MS (virtual ms from the start) or +MS (after the previous
event), then a key name (Enter Esc Space Backspace Tab Up Down Left Right
F1-F12 Insert Delete Home End PgUp PgDn, or one character: p P 1), "text" (one
key per character, Russian letters too), key SSCC (scan and character code in
hex: key 2D00 is Alt+X), scroll (Scroll Lock), shot FILE (.png, else raw), end
or crash; the pointer (the editor reads it, the game does not): mouse X Y,
click X Y [left|right], drag X1 Y1 X2 Y2 [left|right] in screen pixels 0-319,
0-199. # starts a comment. Headless, the run ends at end, at --max-ms, or when
the game waits for a key and the script has none left.

The settings file is made on the first run with every setting: scale,
window, fullscreen, aspect, filter, volume, speaker, pause-when-away,
gamepad. Options given here override it for one run, --config FILE reads
another file, and the window's size and fullscreen state are kept there on
exit. A headless run reads a settings file only with --config.

Exit status: 0; 1 when an output cannot be written or there is no display (or
it is lost); 2 for a bad option, a bad script line or a --dir that cannot be
made.)";

// A script file read whole. A read that fails (an I/O error, a directory) or a file longer than
// any recording of a session (a device that never ends, say) is refused with a message.
bool ReadScriptFile(const std::string& path, std::string* text, std::string* message) {
  constexpr size_t kMaxScriptBytes = size_t{64} << 20;
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  bool ok = file != nullptr;
  char block[1 << 16];
  while (ok && text->size() <= kMaxScriptBytes) {
    const size_t got = std::fread(block, 1, sizeof block, file);
    text->append(block, got);
    if (got < sizeof block) break;
  }
  ok = ok && std::ferror(file) == 0;
  if (file != nullptr) std::fclose(file);
  if (!ok) {
    *message = platform::MessagePrefix() + "cannot read the script " + path + "\n";
    return false;
  }
  if (text->size() > kMaxScriptBytes) {
    *message = platform::MessagePrefix() + "the script " + path + " is longer than 64 MiB\n";
    return false;
  }
  return true;
}

}  // namespace

ParseResult ParseOptions(int argc, const char* const* argv, Options* options,
                         const Program& program) {
  // From here on every message of the program names it.
  platform::SetProgramName(program.name);
  *options = Options{};
  options->pointer = program.pointer;
  options->keep_replays = program.replays;
  options->window_title = program.window_title;
  CLI::App app(program.summary, program.name);
  app.get_formatter()->column_width(26);
  app.footer((program.keys.empty() ? kGameKeys : program.keys) + program.footer + kFooter);
  // FOLDER: what the program works on, for those that take it (the editor's maze sources).
  if (!program.folder_help.empty()) {
    app.add_option("folder", options->folder, program.folder_help)->type_name("FOLDER");
  }
  std::string seed, date, tick, max_ms, scale, volume;

  // --dir DIR: the game directory. The program changes into DIR (creating it if missing) before
  // anything else and uses it as it is; the script's shots are then taken from there, while the
  // other options' relative file names stay those of the directory the program started in.
  app.add_option("--dir", options->dir, "Run in DIR, made if missing and used as it is")
      ->type_name("DIR");

  // --fullscreen: start in fullscreen (Alt+Enter toggles it in the window).
  app.add_flag("--fullscreen", options->fullscreen, "Start fullscreen (Alt+Enter toggles)");

  // --scale N: the window is N times 320x200 (before the aspect); default: the largest that fits.
  app.add_option("--scale", scale, "Window N times 320x200, 1-16 (default: largest fit)")
      ->type_name("N")
      ->check(DecimalIn(kMinScale, kMaxScale));

  // --aspect 4:3|1:1: 4:3 shows the 320x200 screen as a monitor of the time did, 1:1 square pixels.
  app.add_option("--aspect", options->aspect, "4:3 as on a monitor (default), 1:1 square pixels")
      ->type_name("4:3|1:1")
      ->check(OneOf({"4:3", "1:1"}));

  // --filter sharp|nearest: sharp scales by a whole number then smooths the rest; nearest keeps
  // every pixel hard, with uneven rows at some sizes.
  app.add_option("--filter", options->filter, "Pixel scaling: sharp (default) or nearest")
      ->type_name("sharp|nearest")
      ->check(OneOf({"sharp", "nearest"}));

  // --volume 0..100: loudness of the speaker, in the window and in --wav.
  app.add_option("--volume", volume, "Speaker loudness, 0-100 (default 100)")
      ->type_name("0..100")
      ->check(DecimalIn(0, 100));

  // --speaker raw|filtered: filtered sounds like a small speaker; raw is the plain square wave.
  app.add_option("--speaker", options->speaker,
                 "Tone: filtered small speaker (default) or raw square")
      ->type_name("raw|filtered")
      ->check(OneOf({"raw", "filtered"}));

  // --headless: no window, no sound device, no sleeping: virtual time runs as fast as it can and
  // the run ends when the game waits for a key and the script has none left.
  app.add_flag("--headless", options->headless,
               "No window, no sound, no waiting: runs at full speed");

  // --script FILE: keys and events to play, headless or into the window.
  app.add_option("--script", options->script, "Play the keys and events of a script file")
      ->type_name("FILE");

  // --record FILE: at the end, write a script that replays this run exactly.
  app.add_option("--record", options->record, "At the end, write a script replaying the run")
      ->type_name("FILE");

  // --seed N: the random generator's seed; default: the script's seed, else the calendar time.
  app.add_option("--seed", seed, "Random seed (default: the script's, else the clock)")
      ->type_name("N")
      ->check(DecimalIn(0, UINT32_MAX));

  // --date YYYY-MM-DD: the date the game sees; default: the script's, else today.
  app.add_option("--date", date, "Date the game sees (default: the script's, else today)")
      ->type_name("YYYY-MM-DD")
      ->check(kDateCheck);

  // --tick N: the BIOS tick count at start (0-65535); default: the script's, else 0 headless
  // and the time of day in the window.
  app.add_option("--tick", tick, "Start tick 0-65535 (script's, else 0 or time of day)")
      ->type_name("N")
      ->check(DecimalIn(0, 65535));

  // --screenshot FILE: at the end, write the screen (PNG if FILE ends in .png, else raw).
  app.add_option("--screenshot", options->screenshot,
                 "At the end, write the screen (.png, else raw)")
      ->type_name("FILE");

  // --sound-log FILE: at the end, write every speaker change as "<virtual ms> <pitch>".
  app.add_option("--sound-log", options->sound_log,
                 "At the end, write speaker changes: <ms> <pitch>")
      ->type_name("FILE");

  // --wav FILE: at the end, write the speaker's sound (48 kHz mono 16-bit).
  app.add_option("--wav", options->wav, "At the end, write the sound as 48 kHz WAV")
      ->type_name("FILE");

  // --max-ms N: end the run at N ms of virtual time (at most 10^12, as in a script); headless
  // default: 600,000 ms after the script's last event.
  app.add_option("--max-ms", max_ms, "End at N virtual ms (headless: last event + 600000)")
      ->type_name("N")
      ->check(DecimalIn(1, platform::kLatestMs));

  // --where: print the game directory, the settings file and the data directory, then exit.
  app.add_flag("--where", options->where,
               "Print the game directory, settings file and data in use");

  // --config FILE: the settings file to read (and make, if missing) instead of
  // $XDG_CONFIG_HOME/vorbalix/vorbalix.conf; a headless run reads one only when given this.
  app.add_option("--config", options->config, "Settings file (default: the user's, see below)")
      ->type_name("FILE");

  if (program.replays) {
    // --no-replays: keep no replay of the games of this run (by default every game's replay goes
    // into replays/ of the game directory, headless runs too).
    app.add_flag("--no-replays", options->no_replays, "Keep no replay of this run's games");

    // --verify FILE: play the replay headless in a scratch directory and print one JSON line:
    // status 0 every check held, 1 it does not reproduce, 2 not a replay (docs/replay-format.md).
    app.add_option("--verify", options->verify, "Check a replay; print its result as JSON")
        ->type_name("FILE");

    // --verify-stream: replays on standard input, each "COUNT\n" then COUNT bytes; one JSON line
    // for each on standard output.
    app.add_flag("--verify-stream", options->verify_stream,
                 "Check replays framed on stdin, one JSON line each");

    // --watch FILE: play a replay in the window: Space pauses, Right or + doubles the speed,
    // Left or - halves it, Esc ends.
    app.add_option("--watch", options->watch, "Watch a replay (Space, Right/+, Left/-, Esc)")
        ->type_name("FILE");
  }

  // --version: the program's version.
  app.set_version_flag("--version", program.name + " " + VORBALIX_VERSION,
                       "Print the version and exit");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {Parsed::kExit, app.help()};
  } catch (const CLI::CallForVersion& version) {
    return {Parsed::kExit, std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    return {Parsed::kError, program.name + ": " + error.what() + "\nTry '" + program.name +
                                " --help' for the options.\n"};
  }
  for (const char* setting : {"scale", "aspect", "filter", "fullscreen", "volume", "speaker"}) {
    if (app.count(std::string("--") + setting) > 0) options->given.insert(setting);
  }
  if (!scale.empty()) options->scale = static_cast<int>(*Decimal(scale, kMinScale, kMaxScale));
  if (!volume.empty()) options->volume = static_cast<int>(*Decimal(volume, 0, 100));
  if (!seed.empty()) options->seed = static_cast<uint32_t>(*Decimal(seed, 0, UINT32_MAX));
  if (!tick.empty()) options->tick = static_cast<uint16_t>(*Decimal(tick, 0, 65535));
  if (!max_ms.empty()) options->max_ms = *Decimal(max_ms, 1, platform::kLatestMs);
  if (!date.empty()) options->date = platform::ParseDate(date);
  return {};
}

void AnchorPaths(const std::filesystem::path& start, Options* options) {
  for (std::string* path :
       {&options->script, &options->record, &options->screenshot, &options->sound_log,
        &options->wav, &options->folder, &options->verify, &options->watch}) {
    if (!path->empty() && std::filesystem::path(*path).is_relative()) {
      *path = (start / *path).string();
    }
  }
}

bool LoadScript(const std::string& path, platform::Script* script, std::string* message) {
  std::string text;
  if (!ReadScriptFile(path, &text, message)) return false;
  platform::ScriptError error;
  if (!platform::ParseScript(text, script, &error)) {
    *message = path + ":" + std::to_string(error.line) + ": " + error.message + "\n";
    return false;
  }
  return true;
}

Now CurrentTime() {
  Now now;
  const auto wall = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
  now.calendar_seconds = static_cast<uint32_t>(seconds);
  std::tm local{};
  localtime_r(&seconds, &local);
  const int year = std::clamp<int>(local.tm_year + 1900, platform::kFirstYear, platform::kLastYear);
  now.date = {static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_mon + 1),
              static_cast<uint16_t>(year)};
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count() %
      1'000'000;
  const uint64_t since_midnight_us =
      (uint64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1'000'000 +
      static_cast<uint64_t>(micros);
  now.tick_of_day = static_cast<uint16_t>(since_midnight_us * platform::kTimerHz /
                                          (platform::kTickDivisor * 1'000'000));
  return now;
}

bool KeepsReplays(const Options& options) {
  return options.keep_replays && !options.no_replays;
}

platform::MachineOptions MachineOptionsFor(const Options& options, const platform::Script& script,
                                           const Now& now) {
  platform::MachineOptions machine;
  machine.seed = options.seed.value_or(script.seed.value_or(now.calendar_seconds));
  machine.date = options.date.value_or(script.date.value_or(now.date));
  machine.tick =
      options.tick.value_or(script.tick.value_or(options.headless ? 0 : now.tick_of_day));
  machine.record = !options.record.empty() || KeepsReplays(options);
  machine.log_sound = !options.sound_log.empty() || !options.wav.empty();
  if (options.max_ms) {
    machine.max_us = *options.max_ms * 1000;
  } else if (options.headless) {
    const uint64_t last_us = script.events.empty() ? 0 : script.events.back().at_us;
    machine.max_us = last_us + kDefaultRunAfterScriptMs * 1000;
  }
  return machine;
}

}  // namespace vorbalix::app
