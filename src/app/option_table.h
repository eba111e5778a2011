// The one table of the programs' options and settings: names, values, defaults and help.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorbalix::app {

struct Options;

// The picture's shape, its scaling and the speaker's tone; the words are the table's.
enum class Aspect : uint8_t { k4x3, k1x1 };
enum class Filter : uint8_t { kSharp, kNearest };
enum class Speaker : uint8_t { kFiltered, kRaw };

// Where a row is given: on the command line as --NAME, in the settings file as "NAME = VALUE".
enum class Reach : uint8_t { kCommandLine, kSettingsFile, kBoth };

enum class Kind : uint8_t {
  kFlag,    // --NAME alone; in the settings file yes or no (also on/off, true/false, 1/0)
  kNumber,  // a whole number from min to max, or the word `automatic` where there is one
  kChoice,  // one of the words of `choices`, in the order of the row's enum
  kSize,    // WIDTHxHEIGHT in pixels, or the word `automatic`
  kValue,   // a name or a date, checked by the row's own reader
};

struct Choice {
  std::string_view word;
  std::string_view meaning;
};

struct OptionRow;
// Takes `value` into `options`: an empty string, else what was wrong ("'x' is not ...").
using ApplyOption = std::string (*)(const OptionRow& row, std::string_view value, Options* options);

struct OptionRow {
  std::string_view name{};
  Reach reach{};
  Kind kind{};
  std::string_view metavar{};            // after --NAME in --help; kChoice: made from the words
  uint64_t min = 0, max = 0;             // kNumber, kSize
  std::string_view automatic{};          // kNumber, kSize: the word that lets the program choose
  std::string_view automatic_meaning{};  // what it chooses
  std::span<const Choice> choices{};     // kChoice
  std::string_view default_value{};      // as the settings file writes it; empty: none to write
  std::string_view default_meaning{};    // the default in words, where no value says it
  // One line of help: --help, the settings file's comment, the manual and the README. A name in
  // `backquotes` is set apart in the manual and the README.
  std::string_view help{};
  std::string_view more{};      // the manual and the README only: what one line cannot hold
  bool game_only = false;       // only the game itself has it (its replays), not the other programs
  ApplyOption apply = nullptr;  // nullptr: --help and --version, which the parser answers
};

// Every row, in the order of --help, the manual and the README.
std::span<const OptionRow> OptionTable();

const OptionRow* FindOption(std::string_view name);

bool OnCommandLine(const OptionRow& row);
bool InSettingsFile(const OptionRow& row);

// "1-16, or auto (the largest that fits)", "yes or no", "4:3 (as on a monitor of the time) or
// 1:1 (square pixels)": what a value may be, in words.
std::string ValuesInWords(const OptionRow& row);

// "4:3|1:1", "N", "FILE": what --NAME takes, empty for a flag.
std::string Metavar(const OptionRow& row);

// A value or a name as a message shows it: quoted, control characters as '?', cut after 40.
std::string ShownValue(std::string_view value);

// The words of `text` in lines of at most `first_width` characters for the first, `width` for
// the others (a longer word has a line of its own).
std::vector<std::string> WrapWords(std::string_view text, size_t first_width, size_t width);

// The one line of help, backquotes taken out.
std::string PlainHelp(std::string_view text);

// The line of --help: the help, the values and the default ("Speaker loudness: 0-100; default:
// 100"); `markup` keeps the backquotes for the manual and the README.
std::string CommandLineHelp(const OptionRow& row, bool markup = false);

// The settings file's comment above the row: the help and the values.
std::string SettingsComment(const OptionRow& row);

}  // namespace vorbalix::app
