// The program's command line: every option documented where it is parsed, and in --help.
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <utility>

#include "platform/hashing.h"
#include "platform/parse_int.h"
#include "platform/platform.h"
#include "platform/program_name.h"
#include "platform/virtual_ms.h"

namespace vorbalix::app {
namespace {

// Virtual milliseconds, 10 minutes. The help of max-ms in the option table writes the same 600000
// as text, so the two must change together.
constexpr uint64_t kDefaultRunAfterScriptMs = 600'000;

// Used when a Program brings no `keys` text of its own. It is printed as it stands, without Fill,
// so its lines must be broken by hand, and the blank line at its end sets the next paragraph
// apart.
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

// Also broken by hand and printed for every program, after the program's own footer. The script
// syntax told here is the one ParseScript reads, so a change there has to be repeated here.
constexpr const char* kFooterFiles =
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

)";

// The last part of the help. It has no newline at its end because HelpText adds one.
constexpr const char* kFooterStatus =
    R"(Exit status: 0; 1 when an output cannot be written or there is no display (or
it is lost); 2 for a bad option, a bad script line or a --dir that cannot be
made.)";

// A script file read whole. A read that fails (an I/O error, a directory) or a file longer than
// any recording of a session (a device that never ends, say) is refused with a message.
bool ReadScriptFile(const std::string& path, std::string* text, std::string* message) {
  constexpr size_t kMaxScriptBytes = size_t{64} << 20;
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  bool ok = file != nullptr;
  char block[1 << 16];
  // The loop may go past the limit by at most one block, which is how a file that is too long is
  // told from one that just fits: exactly 64 MiB leads to one more read of 0 bytes and passes,
  // while one byte more is refused.
  while (ok && text->size() <= kMaxScriptBytes) {
    const size_t got = std::fread(block, 1, sizeof block, file);
    text->append(block, got);
    // A short read means the end or an error; ferror below tells which.
    if (got < sizeof block) break;
  }
  // `ok` comes first because ferror must not be given a null file, and the question has to be
  // asked before fclose. On failure `text` may hold what was read so far.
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

// Both widths count columns from the left edge, so the help of an option has 78 - 26 = 52 to a
// line.
constexpr size_t kHelpWidth = 78;
constexpr size_t kHelpColumn = 26;  // where the help of an option starts

// `text` filled into lines of at most kHelpWidth, the first starting at `first_column`, every
// other one `indent` spaces in.
std::string Fill(std::string_view text, size_t first_column, size_t indent) {
  // The first line gets no indent, as the caller has already written up to `first_column`. Neither
  // argument may exceed kHelpWidth, since the unsigned subtraction below would wrap to a huge
  // width.
  std::string filled;
  for (const std::string& line : WrapWords(text, kHelpWidth - first_column, kHelpWidth - indent)) {
    if (!filled.empty()) filled += "\n" + std::string(indent, ' ');
    filled += line;
  }
  return filled;
}

// Asked when the options are registered, when they are applied and when they are printed, so that
// --help lists what the parser accepts.
bool OfProgram(const OptionRow& row, const Program& program) {
  return OnCommandLine(row) && (program.replays || !row.game_only);
}

std::string OptionLine(const std::string& names, const std::string& help) {
  std::string line = "  " + names;
  // Names need two spaces before the help, else the help starts on the next line. "  --filter
  // sharp|nearest" is 24 long, and 24 + 2 = 26 just fits; one character more would move the help
  // down.
  if (line.size() + 2 > kHelpColumn) {
    line += "\n" + std::string(kHelpColumn, ' ');
  } else {
    line.resize(kHelpColumn, ' ');
  }
  return line + Fill(help, kHelpColumn, kHelpColumn) + "\n";
}

// The paragraph of --help about the settings file, naming its settings from the table.
std::string SettingsParagraph() {
  std::string text = "The settings file is made on the first run with every setting:";
  // One space before the first name and a comma before each later one, switched inside the loop
  // because skipped rows make the index useless for this.
  std::string_view separator = " ";
  for (const OptionRow& row : OptionTable()) {
    if (!InSettingsFile(row)) continue;
    text.append(separator).append(row.name);
    separator = ", ";
  }
  text +=
      ". Options given here override it for one run, --config FILE reads another file, and the "
      "window's size and fullscreen state are kept there on exit. A headless run reads a "
      "settings file only with --config.";
  return Fill(text, 0, 0) + "\n\n";
}

std::string HelpText(const Program& program) {
  std::string text = program.summary + "\nUsage: " + program.name + " [OPTIONS]";
  if (!program.folder_help.empty()) {
    text += " [FOLDER]\n\nPositionals:\n" + OptionLine("FOLDER", program.folder_help);
  } else {
    text += "\n";
  }
  text += "\nOptions:\n";
  for (const OptionRow& row : OptionTable()) {
    if (!OfProgram(row, program)) continue;
    // Only help has a short name. It must match the flag that ParseOptions gives to CLI11.
    std::string names = (row.name == "help" ? "-h, --" : "--") + std::string(row.name);
    const std::string metavar = Metavar(row);
    if (!metavar.empty()) names += " " + metavar;
    text += OptionLine(names, CommandLineHelp(row));
  }
  return text + "\n" + (program.keys.empty() ? kGameKeys : program.keys) + program.footer +
         kFooterFiles + SettingsParagraph() + kFooterStatus + "\n";
}

// Each row's value checked while the command line is parsed, so that CLI11 names the option.
CLI::Validator RowCheck(const OptionRow& row) {
  // The validator is called after this function has returned, so it may hold the row by reference
  // only because the rows of the table last for the whole run.
  return CLI::Validator(
      [&row](std::string& text) {
        // The reader is run on a throwaway Options, so checking changes nothing. Its result fits
        // as it is: CLI11 too takes an empty string as success and any other as the error.
        Options scratch;
        return row.apply(row, text, &scratch);
      },
      "", std::string(row.name));
}

// The table's defaults, for every row that has one.
void ApplyDefaults(Options* options) {
  for (const OptionRow& row : OptionTable()) {
    // The reader's message is dropped, so each default must be a value its own row accepts. A row
    // with a default must also have a reader: help and version have neither.
    if (!row.default_value.empty()) row.apply(row, row.default_value, options);
  }
}

}  // namespace

// Works in two passes: CLI11 first collects and checks the raw texts, then the rows that were
// given are applied over the defaults. If parsing stops early, for help or an error, no row's
// value has reached `options` beyond its default.
ParseResult ParseOptions(int argc, const char* const* argv, Options* options,
                         const Program& program) {
  // From here on every message of the program names it.
  platform::SetProgramName(program.name);
  *options = Options{};
  ApplyDefaults(options);
  options->pointer = program.pointer;
  options->keep_replays = program.replays;
  options->window_title = program.window_title;
  CLI::App app(program.summary, program.name);
  app.set_help_flag("-h,--help");
  // FOLDER: what the program works on, for those that take it (the editor's maze sources).
  if (!program.folder_help.empty()) app.add_option("folder", options->folder);
  // Every option is documented in its row of the table (option_table.cpp), which --help prints.
  std::vector<std::string> values(OptionTable().size());
  std::deque<bool> flags(OptionTable().size());  // real bools at stable places, for CLI11
  // Slot i of `values` and `flags` belongs to row i here and in the loop after the parse. CLI11
  // keeps references to the slots, so both containers are made at full size first and must not
  // grow.
  for (size_t i = 0; i < OptionTable().size(); ++i) {
    const OptionRow& row = OptionTable()[i];
    // Rows without a reader are help and version, which CLI11 gets as special flags; adding them
    // here as well would clash with those names.
    if (!OfProgram(row, program) || row.apply == nullptr) continue;
    const std::string name = "--" + std::string(row.name);
    if (row.kind == Kind::kFlag) {
      app.add_flag(name, flags[i]);
    } else {
      app.add_option(name, values[i])->check(RowCheck(row));
    }
  }
  app.set_version_flag("--version", program.name + " " + VORBALIX_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {Parsed::kExit, HelpText(program)};
  } catch (const CLI::CallForVersion& version) {
    return {Parsed::kExit, std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    return {Parsed::kError, program.name + ": " + error.what() + "\nTry '" + program.name +
                                " --help' for the options.\n"};
  }
  for (size_t i = 0; i < OptionTable().size(); ++i) {
    const OptionRow& row = OptionTable()[i];
    // The same test as at registration: CLI11's count throws for a name that was never added.
    if (!OfProgram(row, program) || row.apply == nullptr) continue;
    // Without this, options left out would be applied from empty slots: each flag would become
    // "no", each text empty, and every setting shared with the file would be marked as given.
    if (app.count("--" + std::string(row.name)) == 0) continue;
    // A flag is "yes" alone; CLI11 also reads --fullscreen=no.
    row.apply(row, row.kind == Kind::kFlag ? (flags[i] ? "yes" : "no") : values[i], options);
    // Only rows of reach kBoth can get here, such as scale or volume. The set records which
    // settings came from the command line, even when the value equals the default.
    if (InSettingsFile(row)) options->given.insert(std::string(row.name));
  }
  return {};
}

void AnchorPaths(const std::filesystem::path& start, Options* options) {
  for (std::string* path :
       {&options->script, &options->record, &options->screenshot, &options->sound_log,
        &options->wav, &options->folder, &options->verify, &options->watch}) {
    // An empty path means the option was not given and must stay empty. Joined to `start` it would
    // become a directory name, and an unused --record would then switch recording on. An absolute
    // path is kept; "run.txt" with a start of "/tmp" becomes "/tmp/run.txt".
    if (!path->empty() && std::filesystem::path(*path).is_relative()) {
      *path = (start / *path).string();
    }
  }
}

bool LoadScript(const std::string& path, platform::Script* script, std::string* message) {
  std::string text;
  // The message is already written in this case. The one for a bad line below has another form,
  // file:line: text, such as "keys.txt:12: ...".
  if (!ReadScriptFile(path, &text, message)) return false;
  platform::ScriptError error;
  if (!platform::ParseScript(text, script, &error)) {
    *message = path + ":" + std::to_string(error.line) + ": " + error.message + "\n";
    return false;
  }
  return true;
}

// Everything is taken from a single reading of the clock, so the date and the tick count cannot
// fall on different sides of midnight.
Now CurrentTime() {
  Now now;
  const auto wall = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
  now.calendar_seconds = static_cast<uint32_t>(seconds);
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900, so 100 is the year 2000. The clamp keeps a clock set far off within
  // the years that --date accepts.
  const int year = std::clamp<int>(local.tm_year + 1900, platform::kFirstYear, platform::kLastYear);
  now.date = {static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_mon + 1),
              static_cast<uint16_t>(year)};
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count() %
      1'000'000;
  // The cast of the hour makes the whole sum 64 bits wide, which it needs: a day has
  // 86,400,000,000 microseconds. At 01:00:00.5 the result is 3,600,500,000.
  const uint64_t since_midnight_us =
      (uint64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1'000'000 +
      static_cast<uint64_t>(micros);
  // Multiplies before dividing, so that the fraction is lost only once, at the end. The cast then
  // keeps the low 16 bits of the count.
  now.tick_of_day = static_cast<uint16_t>(since_midnight_us * platform::kTimerHz /
                                          (platform::kTickDivisor * 1'000'000));
  return now;
}

bool KeepsReplays(const Options& options) {
  // A page that the browser gives no digest (plain HTTP from another machine) keeps none.
  return options.keep_replays && !options.no_replays && platform::Sha256Available();
}

platform::MachineOptions MachineOptionsFor(const Options& options, const platform::Script& script,
                                           const Now& now) {
  platform::MachineOptions machine;
  // The command line wins over the script, and the script over the clock: --seed 5 with "seed 9"
  // in the script gives 5. A given 0 counts as given, since the optional holds it.
  machine.seed = options.seed.value_or(script.seed.value_or(now.calendar_seconds));
  machine.date = options.date.value_or(script.date.value_or(now.date));
  // Headless runs start from 0 and not from the time of day, so the starting tick does not differ
  // from one such run to the next.
  machine.tick =
      options.tick.value_or(script.tick.value_or(options.headless ? 0 : now.tick_of_day));
  // One recording serves both --record and the kept replays, so either is enough to switch it on.
  machine.record = !options.record.empty() || KeepsReplays(options);
  machine.log_sound = !options.sound_log.empty() || !options.wav.empty();
  // Milliseconds become microseconds here: --max-ms 5000 gives 5,000,000. In the window without
  // --max-ms neither branch runs, and `max_us` keeps the value MachineOptions starts with.
  if (options.max_ms) {
    machine.max_us = *options.max_ms * 1000;
  } else if (options.headless) {
    // The last element is taken as the latest event, so the events must be in time order; an empty
    // list has to be tested first, as it has no last element. An event at 2,000,000 gives a limit
    // of 602,000,000 microseconds.
    const uint64_t last_us = script.events.empty() ? 0 : script.events.back().at_us;
    machine.max_us = last_us + kDefaultRunAfterScriptMs * 1000;
  }
  return machine;
}

}  // namespace vorbalix::app
