// The program's command line: its options, the script file, and the machine they make.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/option_table.h"
#include "platform/machine.h"
#include "platform/script.h"

namespace vorbalix::app {

// The window is 1 to 16 times the screen's size (--scale, the setting "scale").
constexpr int kMinScale = 1;
constexpr int kMaxScale = 16;

// What the command line and the settings file chose. The fields the option table (option_table.h)
// sets are named as its rows; ParseOptions starts from the table's defaults, and the values
// below are the same (a test keeps them so) for the options a test makes without parsing.
struct Options {
  std::optional<std::string> dir;  // --dir
  bool fullscreen = false;
  int scale = 0;  // 0: the largest that fits
  Aspect aspect = Aspect::k4x3;
  Filter filter = Filter::kSharp;
  int volume = 100;
  Speaker speaker = Speaker::kFiltered;
  bool headless = false;
  std::string script;  // empty: none
  std::string record;
  std::optional<uint32_t> seed;
  std::optional<platform::Date> date;
  std::optional<uint16_t> tick;
  std::string screenshot;
  std::string sound_log;
  std::string wav;
  std::optional<uint64_t> max_ms;
  bool where = false;  // --where: print where the files are and exit
  // Settings of the settings file that have no option of their own.
  std::string config;                       // --config: the settings file (empty: the user's)
  int window_width = 0, window_height = 0;  // 0: from scale
  bool pause_when_away = true;
  bool gamepad = true;
  // The settings the command line gave ("scale", "fullscreen", ...): the file leaves them alone.
  std::set<std::string> given;
  std::string folder;    // the FOLDER argument of a program that takes one
  bool pointer = false;  // the program reads the mouse (set by the program, not an option)
  std::string window_title = "Vorbalix";  // set by the program, not an option
  bool no_replays = false;                // --no-replays
  bool keep_replays = false;              // the program keeps replays (set by it, not an option)
  std::string verify;                     // --verify FILE
  bool verify_stream = false;             // --verify-stream
  std::string watch;                      // --watch FILE
};

// What tells the programs of the family apart on the command line.
struct Program {
  std::string name = "vorbalix";
  std::string summary =
      "Vorbalix: a maze arcade game for the 320x200 VGA screen and the PC speaker.";
  std::string folder_help;  // non-empty: the program takes an optional FOLDER argument
  std::string footer;       // what --help says about this program before the common part
  std::string keys;         // its keys in --help (empty: the game's keys and gamepad)
  // More lines of --where (the program's own files), from the options and the game directory.
  std::function<std::string(const Options&, const std::filesystem::path&)> where;
  bool pointer = false;
  std::string window_title = "Vorbalix";
  bool replays = false;  // the game's own options: kept replays, --verify, --watch
};

enum class Parsed {
  kRun,    // run the game with the options
  kExit,   // --help or --version: print `text`, exit 0
  kError,  // print `text` on stderr, exit 2
};

struct ParseResult {
  Parsed what = Parsed::kRun;
  std::string text;
};

ParseResult ParseOptions(int argc, const char* const* argv, Options* options,
                         const Program& program = {});

// Makes the relative file names of the options absolute from `start`, the directory the program
// was started in, before it changes into the game directory.
void AnchorPaths(const std::filesystem::path& start, Options* options);

// Reads and parses a script file; on failure `message` names the file and the line.
bool LoadScript(const std::string& path, platform::Script* script, std::string* message);

// The wall clock at start, for what neither an option nor the script sets.
struct Now {
  uint32_t calendar_seconds = 0;  // seconds since 1970
  platform::Date date{1, 1, 2000};
  uint16_t tick_of_day = 0;  // the BIOS tick count since local midnight, low 16 bits
};
Now CurrentTime();

// Whether this run keeps the replays of its games.
bool KeepsReplays(const Options& options);

// Seed, date and tick: the option, else the script's header, else the clock (the tick starts at
// 0 headless). Headless runs end by default 600,000 ms after the script's last event.
platform::MachineOptions MachineOptionsFor(const Options& options, const platform::Script& script,
                                           const Now& now);

}  // namespace vorbalix::app
