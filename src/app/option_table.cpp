// The rows of the option table and the readers that take a row's value into the options.
#include "app/option_table.h"

#include <array>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/options.h"
#include "platform/parse_int.h"
#include "platform/platform.h"
#include "platform/virtual_ms.h"

namespace vorbalix::app {
namespace {

// Leaves a type as it stands; the specialisation below takes the optional off. FieldType uses the
// pair, so that one reader can fill both plain members and optional ones.
template <typename T>
struct Unwrapped {
  using type = T;
};
// Chosen for optional members such as the one `max_ms` fills. A reader then casts to the number
// itself, and assigning that number makes the optional hold a value, which is how later code tells
// a given option from one left out.
template <typename T>
struct Unwrapped<std::optional<T>> {
  using type = T;
};
// The type a member holds, seen through an optional.
template <auto Field>
using FieldType =
    typename Unwrapped<std::remove_cvref_t<decltype(std::declval<Options&>().*Field)>>::type;

// The member is a template argument, so each instance is a plain function that fits the
// ApplyOption pointer and needs no state of its own. Words are compared exactly, case included:
// "Yes" is refused. A refused value leaves the member as it was.
template <auto Field>
std::string SetFlag(const OptionRow&, std::string_view value, Options* options) {
  for (const std::string_view yes : {"yes", "on", "true", "1"}) {
    if (value == yes) {
      options->*Field = true;
      return {};
    }
  }
  // Tried only after the yes words have all failed; a value in neither list falls through to the
  // message.
  for (const std::string_view no : {"no", "off", "false", "0"}) {
    if (value == no) {
      options->*Field = false;
      return {};
    }
  }
  return ShownValue(value) + " is not yes or no";
}

// Reads a whole number, or the row's `automatic` word, into one member. The range is checked in 64
// bits against the row, and the result is then cast to the member's type with no further check. A
// row's `max` must therefore fit its member, or a large value would be cut without a message.
template <auto Field>
std::string SetNumber(const OptionRow& row, std::string_view value, Options* options) {
  using T = FieldType<Field>;
  // The test for an empty `automatic` is needed: in a row without that word, such as volume, an
  // empty value would otherwise equal the empty word and be stored as 0.
  if (!row.automatic.empty() && value == row.automatic) {
    // The automatic word is stored as 0, so code that reads the member must take 0 as "choose for
    // me". If the member were an optional, this would still give it a value, namely 0, and not
    // clear it.
    options->*Field = T{};
    return {};
  }
  const platform::ParsedInt<uint64_t> number = platform::ParseInt(value, row.min, row.max);
  // For volume, "200" gives "'200' is not a whole number from 0 to 100"; a row with an automatic
  // word adds " or auto".
  if (!number) {
    return ShownValue(value) + " is not a whole number from " + std::to_string(row.min) + " to " +
           std::to_string(row.max) +
           (row.automatic.empty() ? "" : " or " + std::string(row.automatic));
  }
  options->*Field = static_cast<T>(number.value);
  return {};
}

// The position of the word in `choices` becomes the enum value, so the array and the enum must
// keep the same order. For filter, "nearest" is found at index 1 and becomes Filter::kNearest.
template <auto Field>
std::string SetChoice(const OptionRow& row, std::string_view value, Options* options) {
  // Gathers the words passed over during the search, so that when none matches the message can
  // list them all without a second loop: "'soft' is not sharp or nearest".
  std::string words;
  for (size_t i = 0; i < row.choices.size(); ++i) {
    if (value == row.choices[i].word) {
      options->*Field = static_cast<FieldType<Field>>(i);
      return {};
    }
    if (!words.empty()) words += " or ";
    words += row.choices[i].word;
  }
  return ShownValue(value) + " is not " + words;
}

// Takes every text and cannot fail. An empty text is stored too, and later code that tests
// `empty()` then treats the option as not given.
template <auto Field>
std::string SetText(const OptionRow&, std::string_view value, Options* options) {
  options->*Field = std::string(value);
  return {};
}

std::string SetDate(const OptionRow&, std::string_view value, Options* options) {
  // The result is assigned before it is tested, so a refused date also replaces a date that was
  // there before. The command line's check is not affected, since it reads into a scratch Options.
  options->date = platform::ParseDate(value);
  if (options->date) return {};
  return ShownValue(value) + " is not a date from " + std::to_string(platform::kFirstYear) +
         "-01-01 to " + std::to_string(platform::kLastYear) + "-12-31 written YYYY-MM-DD";
}

// Splits the value at its first 'x' and reads both halves as pixels: in "800x600" the 'x' is at 3,
// the width is read from "800" and the height from "600". The two members change together or not
// at all.
std::string SetWindow(const OptionRow& row, std::string_view value, Options* options) {
  if (value == row.automatic) {
    // Both sides are 0 for the automatic size. No typed size can give that, since each side must
    // be at least 1.
    options->window_width = options->window_height = 0;
    return {};
  }
  const size_t x = value.find('x');
  // The upper bound comes from the row and must fit an int, which 32767 does. The lower bound is
  // the 1 written in the two calls below, so a change to the row's `min` does not reach this
  // reader.
  const int high = static_cast<int>(row.max);
  const auto width = platform::ParseInt(value.substr(0, x), 1, high);
  // Without an 'x' the height is read from an empty text. Adding 1 to npos would wrap to 0 and
  // read the whole value again, so "800" would pass as 800x800.
  const auto height = platform::ParseInt(
      x == std::string_view::npos ? std::string_view() : value.substr(x + 1), 1, high);
  if (!width || !height) return ShownValue(value) + " is not WIDTHxHEIGHT in pixels or auto";
  options->window_width = width.value;
  options->window_height = height.value;
  return {};
}

// Index 0 must stay Aspect::k4x3 and index 1 Aspect::k1x1, because SetChoice casts the index. The
// row holds only a span over this array, so the array has to live as long as the table.
constexpr std::array<Choice, 2> kAspects = {{
    {"4:3", "as on a monitor of the time"},
    {"1:1", "square pixels"},
}};
// In the order of Filter. The words are also what a player types and what the settings file holds,
// so renaming one makes existing files and scripts fail to match it.
constexpr std::array<Choice, 2> kFilters = {{
    {"sharp", "whole multiples, then smoothed"},
    {"nearest", "hard pixels"},
}};
// In the order of Speaker. The meanings appear only in the help: "filtered (a small speaker) or
// raw (the plain square wave)".
constexpr std::array<Choice, 2> kSpeakers = {{
    {"filtered", "a small speaker"},
    {"raw", "the plain square wave"},
}};

using R = Reach;
using K = Kind;

// The rows, in the order of --help. Every row gives each field by name, so that a reader sees
// what a row has without counting commas.
const std::array kRows = {
    OptionRow{.name = "dir",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "DIR",
              .help = "Run in DIR, made if missing and used as it is",
              .more = "Without it: the current directory if it holds `levels.dat`, else "
                      "`$XDG_DATA_HOME/vorbalix` (`~/.local/share/vorbalix`), given the data files "
                      "it lacks. No file there is ever overwritten.",
              .apply = SetText<&Options::dir>},
    OptionRow{.name = "scale",
              .reach = R::kBoth,
              .kind = K::kNumber,
              .metavar = "N",
              .min = kMinScale,
              .max = kMaxScale,
              .automatic = "auto",
              .automatic_meaning = "the largest that fits",
              .default_value = "auto",
              .help = "Window size as a multiple of 320x200 (when `window` is auto)",
              .apply = SetNumber<&Options::scale>},
    OptionRow{.name = "window",
              .reach = R::kSettingsFile,
              .kind = K::kSize,
              .metavar = "WIDTHxHEIGHT",
              .min = 1,
              .max = 32767,
              .automatic = "auto",
              .automatic_meaning = "from scale",
              .default_value = "auto",
              .help = "Window size, kept from the last run (--scale overrides it)",
              .apply = SetWindow},
    OptionRow{.name = "fullscreen",
              .reach = R::kBoth,
              .kind = K::kFlag,
              .default_value = "no",
              .help = "Start fullscreen (Alt+Enter toggles; its choice is kept on exit)",
              .apply = SetFlag<&Options::fullscreen>},
    OptionRow{.name = "aspect",
              .reach = R::kBoth,
              .kind = K::kChoice,
              .choices = kAspects,
              .default_value = "4:3",
              .help = "Picture shape",
              .apply = SetChoice<&Options::aspect>},
    OptionRow{.name = "filter",
              .reach = R::kBoth,
              .kind = K::kChoice,
              .choices = kFilters,
              .default_value = "sharp",
              .help = "Pixel scaling",
              .more = "Sharp scales by a whole number, then smooths the rest to the window; "
                      "nearest keeps every pixel hard, with uneven rows at some sizes.",
              .apply = SetChoice<&Options::filter>},
    OptionRow{.name = "volume",
              .reach = R::kBoth,
              .kind = K::kNumber,
              .metavar = "0..100",
              .min = 0,
              .max = 100,
              .default_value = "100",
              .help = "Speaker loudness",
              .more = "In the window and in --wav.",
              .apply = SetNumber<&Options::volume>},
    OptionRow{.name = "speaker",
              .reach = R::kBoth,
              .kind = K::kChoice,
              .choices = kSpeakers,
              .default_value = "filtered",
              .help = "Tone",
              .apply = SetChoice<&Options::speaker>},
    OptionRow{.name = "pause-when-away",
              .reach = R::kSettingsFile,
              .kind = K::kFlag,
              .default_value = "yes",
              .help = "Stop the game while its window is minimised or in the background",
              .apply = SetFlag<&Options::pause_when_away>},
    OptionRow{.name = "gamepad",
              .reach = R::kSettingsFile,
              .kind = K::kFlag,
              .default_value = "yes",
              .help = "Play with a gamepad (plugged in at any time)",
              .apply = SetFlag<&Options::gamepad>},
    OptionRow{.name = "headless",
              .reach = R::kCommandLine,
              .kind = K::kFlag,
              .help = "No window, no sound, no waiting: virtual time runs at full speed",
              .more = "The run ends when the game waits for a key and the script has none left.",
              .apply = SetFlag<&Options::headless>},
    OptionRow{.name = "script",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "FILE",
              .help = "Play the keys and events of a script file",
              .more = "Headless, or as a replay into the window.",
              .apply = SetText<&Options::script>},
    OptionRow{.name = "record",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "FILE",
              .help = "At the end, write a script that replays the run exactly",
              .apply = SetText<&Options::record>},
    OptionRow{.name = "seed",
              .reach = R::kCommandLine,
              .kind = K::kNumber,
              .metavar = "N",
              .min = 0,
              .max = UINT32_MAX,
              .default_meaning = "the script's, else the clock",
              .help = "Random seed",
              .apply = SetNumber<&Options::seed>},
    OptionRow{.name = "date",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "YYYY-MM-DD",
              .default_meaning = "the script's, else today",
              .help = "Date the game sees",
              .apply = SetDate},
    OptionRow{.name = "tick",
              .reach = R::kCommandLine,
              .kind = K::kNumber,
              .metavar = "N",
              .min = 0,
              .max = UINT16_MAX,
              .default_meaning = "the script's, else 0 headless and the time of day in the window",
              .help = "BIOS tick count at start",
              .apply = SetNumber<&Options::tick>},
    OptionRow{.name = "screenshot",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "FILE",
              .help = "At the end, write the screen (.png, else raw)",
              .apply = SetText<&Options::screenshot>},
    OptionRow{.name = "sound-log",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "FILE",
              .help = "At the end, write every speaker change as <virtual ms> <pitch>",
              .more = "The pitch is 0 when the tone stops.",
              .apply = SetText<&Options::sound_log>},
    OptionRow{.name = "wav",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "FILE",
              .help = "At the end, write the speaker's sound as a 48 kHz mono WAV",
              .apply = SetText<&Options::wav>},
    OptionRow{.name = "max-ms",
              .reach = R::kCommandLine,
              .kind = K::kNumber,
              .metavar = "N",
              .min = 1,
              .max = platform::kLatestMs,
              .default_meaning = "headless, the script's last event + 600000",
              .help = "End the run at N virtual ms",
              .apply = SetNumber<&Options::max_ms>},
    OptionRow{.name = "where",
              .reach = R::kCommandLine,
              .kind = K::kFlag,
              .help = "Print the game directory, the settings file and the data in use, then exit",
              .apply = SetFlag<&Options::where>},
    OptionRow{.name = "config",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "FILE",
              .help = "Settings file to use instead of the player's",
              .more = "Made with the defaults if missing. A headless run reads a settings file "
                      "only when given this.",
              .apply = SetText<&Options::config>},
    OptionRow{.name = "no-replays",
              .reach = R::kCommandLine,
              .kind = K::kFlag,
              .help = "Keep no replay of this run's games in `replays/`",
              .game_only = true,
              .apply = SetFlag<&Options::no_replays>},
    OptionRow{.name = "verify",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "FILE",
              .help = "Check a replay headless in a scratch directory; print the result as JSON",
              .more = "Status 0: every check held; 1: it does not reproduce; 2: not a replay.",
              .game_only = true,
              .apply = SetText<&Options::verify>},
    OptionRow{.name = "verify-stream",
              .reach = R::kCommandLine,
              .kind = K::kFlag,
              .help = "Check replays framed on standard input, one JSON line each",
              .more = "Each replay is a decimal byte count, a newline and the bytes.",
              .game_only = true,
              .apply = SetFlag<&Options::verify_stream>},
    OptionRow{.name = "watch",
              .reach = R::kCommandLine,
              .kind = K::kValue,
              .metavar = "FILE",
              .help = "Watch a replay in the window",
              .more = "Space pauses, Right or + doubles the speed (up to 8 times), Left or - "
                      "halves it, Esc ends.",
              .game_only = true,
              .apply = SetText<&Options::watch>},
    OptionRow{.name = "help",
              .reach = R::kCommandLine,
              .kind = K::kFlag,
              .help = "Print the options, the keys and the files, then exit"},
    OptionRow{.name = "version",
              .reach = R::kCommandLine,
              .kind = K::kFlag,
              .help = "Print the version, then exit"},
};

}  // namespace

std::string ShownValue(std::string_view value) {
  // Counts bytes. A value of exactly 40 is shown whole, and one of 41 loses its last byte and
  // gains the dots.
  constexpr size_t kMaxShown = 40;
  std::string shown = "'";
  for (const char c : value.substr(0, kMaxShown)) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, hence
    // below 0x20, and Russian letters in UTF-8 would all turn into '?'.
    shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  }
  if (value.size() > kMaxShown) shown += "...";
  return shown + "'";
}

// A view over a constant array that lives as long as the program. Callers rely on that: they keep
// references to rows, and they use a row's index to find its parsed value, so the order must be
// the same on every call.
std::span<const OptionRow> OptionTable() {
  return kRows;
}

// `name` is the bare name without the dashes, matched exactly. An unknown name gives nullptr, so
// the caller must test before use; a pointer that is found stays valid for the whole run.
const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

bool OnCommandLine(const OptionRow& row) {
  // Both this test and the next rule out the opposite reach instead of naming the wanted one, so a
  // kBoth row passes both.
  return row.reach != Reach::kSettingsFile;
}

bool InSettingsFile(const OptionRow& row) {
  return row.reach != Reach::kCommandLine;
}

// Numbers and sizes leave the switch by `break` to get the automatic word added at the end; the
// other kinds have no such word and return at once. A new kind needs its own case here, or it
// would yield an empty text.
std::string ValuesInWords(const OptionRow& row) {
  std::string words;
  switch (row.kind) {
    case Kind::kFlag:
      return "yes or no";
    case Kind::kNumber:
      words = std::to_string(row.min) + "-" + std::to_string(row.max);
      break;
    case Kind::kSize:
      // For window this becomes "WIDTHxHEIGHT in pixels, or auto (from scale)".
      words = std::string(row.metavar) + " in pixels";
      break;
    case Kind::kChoice:
      for (const Choice& c : row.choices) {
        // The joiner goes in only once something is written, so a list does not start with " or ".
        if (!words.empty()) words += " or ";
        words.append(c.word).append(" (").append(c.meaning).append(")");
      }
      return words;
    case Kind::kValue:
      // No range can be given for a free value: only the row's own reader knows what it accepts.
      return std::string(row.metavar);
  }
  if (!row.automatic.empty()) {
    words += ", or " + std::string(row.automatic) + " (" + std::string(row.automatic_meaning) + ")";
  }
  return words;
}

// Choices are joined from the very words SetChoice compares, giving "sharp|nearest" for filter, so
// the help cannot offer a word that the reader refuses. Callers take an empty result to mean that
// nothing follows the name.
std::string Metavar(const OptionRow& row) {
  if (row.kind == Kind::kFlag) return {};
  if (row.kind != Kind::kChoice) return std::string(row.metavar);
  std::string words;
  for (const Choice& c : row.choices) {
    if (!words.empty()) words += '|';
    words += c.word;
  }
  return words;
}

// Fills lines greedily, breaking at spaces only and counting bytes. With a width of 10, "Run the
// game" puts "Run the" (7) on the first line; "game" would make it 7 + 1 + 4 = 12, so it starts
// the second.
std::vector<std::string> WrapWords(std::string_view text, size_t first_width, size_t width) {
  // Starts with one empty line, so the result is never empty: an empty text gives a single empty
  // string.
  std::vector<std::string> lines(1);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // The first line may have a different room because a caller may already have written something
    // in front of it.
    const size_t room = lines.size() == 1 ? first_width : width;
    // A break is made only after a line that holds something. A word longer than the room is thus
    // placed whole on an empty line and runs over, without leaving a blank line before it.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > room) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    // Steps over the space. After the last word this is one past the size, which ends the loop.
    at = end + 1;
  }
  return lines;
}

std::string PlainHelp(std::string_view text) {
  std::string plain;
  for (const char c : text) {
    if (c != '`') plain += c;
  }
  return plain;
}

std::string CommandLineHelp(const OptionRow& row, bool markup) {
  std::string line(row.help);
  // A size or a free value gets no list here, as its placeholder already stands beside the name.
  if (row.kind == Kind::kNumber || row.kind == Kind::kChoice) line += ": " + ValuesInWords(row);
  // The default in words wins over the default value. Seed has only words and ends in "; default:
  // the script's, else the clock"; volume has only a value and ends in "; default: 100".
  if (!row.default_meaning.empty()) {
    line += "; default: " + std::string(row.default_meaning);
  } else if (row.kind != Kind::kFlag && !row.default_value.empty()) {
    line += "; default: " + std::string(row.default_value);
  }
  return markup ? line : PlainHelp(line);
}

std::string SettingsComment(const OptionRow& row) {
  // Unlike CommandLineHelp this gives no default. Only the help has its backquotes removed; the
  // values are added as they are, so a row's `automatic_meaning` should hold none.
  return PlainHelp(row.help) + ": " + ValuesInWords(row);
}

}  // namespace vorbalix::app
