// Key scripts: the headers and timed events that drive a run, and the PC key names they use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

enum class EventKind : uint8_t {
  kKey,      // one keystroke enters the keyboard buffer
  kScroll,   // Scroll Lock toggles
  kShot,     // the screen is written to `file`, or a fresh name beside it when that is taken
  kEnd,      // the run ends through the normal exit path
  kCrash,    // the process is killed at once (SIGKILL): no flush, no close
  kPointer,  // the pointer moves to `pointer` and holds its buttons
};

struct ScriptEvent {
  uint64_t at_us = 0;  // virtual time since the start of the run
  EventKind kind = EventKind::kKey;
  Keystroke key{};
  PointerEvent pointer{0, 0, 0};  // kPointer
  std::string file;               // kShot
  int line = 0;                   // source line, for messages
};

// A line of a replay that a script carries without acting on it: the replay's own kinds
// (vorbalix-replay, program, data, file, found, busy, check; see docs/replay-format.md), read by
// the replay library. A plain run of such a script plays its keys and ignores them.
struct ExtensionLine {
  int line = 0;
  std::string text;
};

struct Script {
  std::optional<uint32_t> seed;
  std::optional<Date> date;
  std::optional<uint16_t> tick;
  std::vector<ScriptEvent> events;        // in time order
  std::vector<ExtensionLine> extensions;  // in file order
};

// Whether a line's first word is one of the replay's own kinds.
bool IsExtensionWord(std::string_view word);

// A line's words and quoted strings, as the script reader splits it ('#' outside quotes ends the
// line). False with `error` set for an unterminated quote or a quote run into the next word.
struct ScriptToken {
  std::string text;
  bool quoted = false;
};
bool SplitScriptLine(std::string_view line, std::vector<ScriptToken>* tokens, std::string* error);

// "text" with its quotes and backslashes escaped, as SplitScriptLine reads it back.
std::string QuoteScriptText(std::string_view text);

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses a script (UTF-8). Returns false and fills `error` on the first bad line.
bool ParseScript(std::string_view text, Script* script, ScriptError* error);

// Writes a script that ParseScript reads back to the same headers and events.
std::string FormatScript(const Script& script);

// "Enter", "F1", "Up", "p", "P", "1" ... as a PC keyboard delivers them.
std::optional<Keystroke> KeyFromName(std::string_view name);

// The keystrokes that type a UTF-8 text: ASCII with its scan code, Cyrillic as its CP866 code
// with scan code 0. Returns nothing when a character cannot be typed.
std::optional<std::vector<Keystroke>> KeysFromText(std::string_view utf8);

// "2001-03-05" as a date of the DOS calendar (1980-2107); nothing for any other text.
std::optional<Date> ParseDate(std::string_view text);

}  // namespace platform
