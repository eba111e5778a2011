// Key scripts: parsing and writing the headers and timed events, and the PC keyboard's key codes.
#include "platform/script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/cp866.h"
#include "platform/parse_int.h"
#include "platform/virtual_ms.h"

namespace platform {
namespace {

// A key is a scan code and a character code together. Keys that type no character have chr 0, and
// their scan code alone tells them apart.
struct NamedKey {
  std::string_view name;
  uint8_t scan;
  uint8_t chr;
};

// KeyFromName searches this table by name and KeyText by the pair of codes, so a new entry needs a
// unique name and a unique pair for scripts to read back as written.
constexpr std::array<NamedKey, 27> kNamedKeys = {{
    {"Enter", 0x1C, 0x0D},     {"Esc", 0x01, 0x1B},    {"Space", 0x39, 0x20},
    {"Backspace", 0x0E, 0x08}, {"Tab", 0x0F, 0x09},    {"Up", 0x48, 0x00},
    {"Down", 0x50, 0x00},      {"Left", 0x4B, 0x00},   {"Right", 0x4D, 0x00},
    {"F1", 0x3B, 0x00},        {"F2", 0x3C, 0x00},     {"F3", 0x3D, 0x00},
    {"F4", 0x3E, 0x00},        {"F5", 0x3F, 0x00},     {"F6", 0x40, 0x00},
    {"F7", 0x41, 0x00},        {"F8", 0x42, 0x00},     {"F9", 0x43, 0x00},
    {"F10", 0x44, 0x00},       {"F11", 0x85, 0x00},    {"F12", 0x86, 0x00},
    {"Insert", 0x52, 0x00},    {"Delete", 0x53, 0x00}, {"Home", 0x47, 0x00},
    {"End", 0x4F, 0x00},       {"PgUp", 0x49, 0x00},   {"PgDn", 0x51, 0x00},
}};

// Scan code of each printable ASCII character on a US PC keyboard (shifted or not), from 0x20.
constexpr std::array<uint8_t, 95> kAsciiScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// The table starts at 0x20, so 'A' (0x41) uses entry 33 and 'a' (0x61) entry 65. Both hold scan
// code 0x1E, and only the character code keeps the case.
std::optional<Keystroke> AsciiKey(char32_t c) {
  if (c < 0x20 || c > 0x7E) return std::nullopt;
  return Keystroke{kAsciiScan[c - 0x20], static_cast<uint8_t>(c)};
}

// The CP866 code of a Cyrillic letter, 0 for anything else.
uint8_t CyrillicCode(char32_t c) {
  // Codes below 0x80 are refused here because AsciiKey handles the printable ones, which leaves
  // control characters untypable.
  return c < 0x80 ? 0 : cp866::FromCodePoint(c);
}

// The Cyrillic letter of a CP866 code, 0 when the code is not one.
char32_t CyrillicLetter(uint8_t code) {
  return code < 0x80 ? 0 : cp866::ToCodePoint(code);
}

// Escapes just the two characters that Tokenize unescapes, so a quoted text reads back unchanged.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

using Token = ScriptToken;

// Splits a line into words and quoted strings; '#' outside quotes ends the line.
bool Tokenize(std::string_view line, std::vector<Token>* tokens, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // The quoted mark stays with the token, so a quoted word is never taken for a header, a
      // keyword or a key name, and an empty string still counts as a token.
      Token token{"", true};
      for (++i;; ++i) {
        // The plain stretch up to the next quote or backslash goes in at once.
        size_t special = i;
        while (special < line.size() && line[special] != '"' && line[special] != '\\') ++special;
        if (special == line.size()) {
          *error = "unterminated quote";
          return false;
        }
        token.text.append(line.substr(i, special - i));
        i = special;
        if (line[i] == '"') break;
        // A backslash is dropped only before a quote or another backslash. So a\"b is read as a"b,
        // while in a\b the backslash stays as an ordinary character.
        if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
        token.text += line[i];
      }
      ++i;
      // Without this check, text stuck to the closing quote would silently become a separate word.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') {
        *error = "a space must follow the closing quote";
        return false;
      }
      tokens->push_back(std::move(token));
    } else {
      // A quote inside a bare word is an ordinary character, but '#' ends the word and starts a
      // comment, so names containing '#' have to be quoted.
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '#') ++end;
      tokens->push_back(Token{std::string(line.substr(i, end - i)), false});
      i = end;
    }
  }
  return true;
}

// The century rule matters within the accepted years: 2000 is a leap year and 2100 is not.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

// Tokens are appended without clearing the vector, so a caller that reuses it must empty it first.
// On failure, the tokens read before the error remain in it.
bool SplitScriptLine(std::string_view line, std::vector<ScriptToken>* tokens, std::string* error) {
  return Tokenize(line, tokens, error);
}

std::string QuoteScriptText(std::string_view text) {
  return Quote(text);
}

// Lines starting with one of these words are stored whole by LineParser and not interpreted. A
// word added here stops being an error in every script.
bool IsExtensionWord(std::string_view word) {
  return word == "vorbalix-replay" || word == "program" || word == "data" || word == "file" ||
         word == "found" || word == "busy" || word == "check";
}

std::optional<Date> ParseDate(std::string_view text) {
  // Fixed length and dash positions make the substrings below valid, and they require leading
  // zeros: 1990-1-5 is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const ParsedInt<unsigned> year = ParseInt<unsigned>(text.substr(0, 4), kFirstYear, kLastYear);
  const ParsedInt<unsigned> month = ParseInt(text.substr(5, 2), 1u, 12u);
  const ParsedInt<unsigned> day = ParseInt(text.substr(8, 2), 1u, 31u);
  if (!year || !month || !day) return std::nullopt;
  constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is already known to be 1 to 12, so the index is in range. February gains its extra
  // day here, which accepts 2000-02-29 and refuses 2100-02-29.
  const unsigned days = kDays[month.value - 1] +
                        (month.value == 2 && IsLeapYear(static_cast<int>(year.value)) ? 1 : 0);
  if (day.value > days) return std::nullopt;
  return Date{static_cast<uint8_t>(day.value), static_cast<uint8_t>(month.value),
              static_cast<uint16_t>(year.value)};
}

namespace {

std::string FormatDate(const Date& date) {
  // Even the widest field values, 65535-255-255, take 13 characters and the terminator, so the
  // buffer can't be too short.
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                unsigned{date.day});
  return text;
}

// Takes milliseconds with an optional fraction and returns whole microseconds, so that times
// compare exactly: 12.5 becomes 12000 + 500 = 12500.
std::optional<uint64_t> ParseVirtualMs(std::string_view text) {
  const size_t dot = text.find('.');
  const ParsedInt<uint64_t> ms = ParseInt<uint64_t>(text.substr(0, dot), 0, kLatestMs);
  if (!ms) return std::nullopt;
  uint64_t us = ms.value * 1000;
  if (dot == std::string_view::npos) return us;
  const std::string_view fraction = text.substr(dot + 1);
  // A fourth decimal would be finer than a microsecond, so it is refused and not rounded.
  if (fraction.size() > 3) return std::nullopt;
  const ParsedInt<unsigned> parsed = ParseInt<unsigned>(fraction);
  if (!parsed) return std::nullopt;
  unsigned digits = parsed.value;
  // Missing decimals count as zeros on the right: "5" becomes 500 and "05" becomes 50.
  for (size_t k = fraction.size(); k < 3; ++k) digits *= 10;
  us += digits;
  // The whole part alone was checked above, and a fraction added to the latest millisecond can
  // still pass the limit.
  if (us > kLatestMs * 1000) return std::nullopt;
  return us;
}

}  // namespace

std::optional<Keystroke> KeyFromName(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    // The first letters tell nearly all names apart before a whole comparison.
    if (!name.empty() && key.name[0] == name[0] && key.name == name)
      return Keystroke{key.scan, key.chr};
  }
  // The cast keeps a byte above 0x7F from turning negative and then into a huge code point. A
  // space must be written as Space or in quotes.
  if (name.size() == 1 && name[0] != ' ') return AsciiKey(static_cast<unsigned char>(name[0]));
  return std::nullopt;
}

std::optional<std::vector<Keystroke>> KeysFromText(std::string_view utf8) {
  std::vector<Keystroke> keys;
  // The loop has no step of its own because DecodeUtf8 moves i past each character.
  for (size_t i = 0; i < utf8.size();) {
    // A malformed sequence decodes as U+FFFD, which is neither ASCII nor Cyrillic.
    const char32_t c = cp866::DecodeUtf8(utf8, i);
    if (const std::optional<Keystroke> ascii = AsciiKey(c)) {
      keys.push_back(*ascii);
    } else if (const uint8_t code = CyrillicCode(c)) {
      // Cyrillic letters carry scan code 0, and KeyText looks for that when it writes the key
      // back.
      keys.push_back({0, code});
    } else {
      // One untypable character rejects the whole text, so a script never types part of a string.
      return std::nullopt;
    }
  }
  return keys;
}

namespace {

// A keystroke as a script writes it: its name, a quoted Cyrillic letter, or its raw codes.
std::string KeyText(Keystroke key) {
  // Names are tried first, so a space typed inside a quoted text (0x39, 0x20) is written as Space.
  for (const NamedKey& named : kNamedKeys) {
    if (named.scan == key.scan && named.chr == key.chr) return std::string(named.name);
  }
  // The scan code must match as well as the character. Codes 1E 61 are written as a, but the same
  // character with another scan code takes the raw form, so neither code is lost.
  if (key.chr > 0x20 && key.chr < 0x7F && kAsciiScan[key.chr - 0x20] == key.scan) {
    const std::string text(1, static_cast<char>(key.chr));
    // A bare '#' would start a comment and a bare quote would open a string when the script is
    // read back.
    return key.chr == '#' || key.chr == '"' ? Quote(text) : text;
  }
  if (key.scan == 0 && CyrillicLetter(key.chr) != 0)
    return Quote(cp866::EncodeUtf8(CyrillicLetter(key.chr)));
  char raw[16];
  // Gives the two words that Event reads as a keyword and its value, and RawKey splits the digits
  // again: 2D00 is scan 2D, character 00.
  std::snprintf(raw, sizeof raw, "key %02X%02X", unsigned{key.scan}, unsigned{key.chr});
  return raw;
}

bool IsPointerWord(const std::string& word);

// Parses one line into `script`; `last_us` is the time of the previous event.
class LineParser {
 public:
  // The parser only borrows both pointers. A new one is made for each line, while the script and
  // the time of the last event live on in ParseScript.
  LineParser(Script* script, uint64_t* last_us, int line)
      : script_(script), last_us_(last_us), line_(line) {}

  // `tokens` is working storage, kept from line to line.
  bool Parse(std::string_view text, std::vector<Token>& tokens, std::string* error) {
    tokens.clear();
    if (!Tokenize(text, &tokens, error)) return false;
    // Blank lines and lines with just a comment are accepted and add nothing.
    if (tokens.empty()) return true;
    const Token& first = tokens[0];
    if (!first.quoted && (first.text == "seed" || first.text == "date" || first.text == "tick")) {
      return Header(tokens, error);
    }
    if (!first.quoted && IsExtensionWord(first.text)) {
      // The original text is kept with its line number, comments included. The line has still been
      // through Tokenize, so an open quote is an error here too.
      script_->extensions.push_back({line_, std::string(text)});
      return true;
    }
    if (first.quoted || first.text.empty() || (first.text[0] != '@' && first.text[0] != '+')) {
      *error =
          "unknown word '" + first.text +
          "': a line is a header (seed, date, tick) or an event (@MS or +MS, then what happens)";
      return false;
    }
    return Event(tokens, error);
  }

 private:
  // Headers are not tied to the top of the script and may follow events, but each may be given
  // only once.
  bool Header(const std::vector<Token>& tokens, std::string* error) {
    const std::string& word = tokens[0].text;
    if (tokens.size() != 2) {
      *error = word + " takes one value";
      return false;
    }
    const std::string& value = tokens[1].text;
    bool ok = false;
    bool twice = false;
    if (word == "seed") {
      const ParsedInt<uint32_t> seed = ParseInt<uint32_t>(value);
      // Whether the header was already set has to be read before the assignment below, which would
      // make every first header look like a second.
      twice = script_->seed.has_value();
      ok = static_cast<bool>(seed);
      script_->seed = seed.value;
    } else if (word == "date") {
      const std::optional<Date> date = ParseDate(value);
      twice = script_->date.has_value();
      ok = date.has_value();
      if (ok) script_->date = date;
    } else {
      const ParsedInt<uint16_t> tick = ParseInt<uint16_t>(value);
      twice = script_->tick.has_value();
      ok = static_cast<bool>(tick);
      script_->tick = tick.value;
    }
    if (twice) {
      *error = word + " is given twice";
    } else if (!ok) {
      static constexpr std::string_view kRanges[] = {"a number from 0 to 4294967295",
                                                     "YYYY-MM-DD, a real date from 1980 to 2107",
                                                     "a number from 0 to 65535"};
      // The index follows the order of kRanges, so the two must change together.
      const size_t which = word == "seed" ? 0 : word == "date" ? 1 : 2;
      *error = "bad " + word + " '" + value + "' (" + std::string(kRanges[which]) + ")";
    }
    return ok && !twice;
  }

  // Turns @MS, a time from the start, or +MS, a delay after the previous event, into microseconds
  // from the start. The caller has already checked that the first character is one of the two
  // signs.
  bool Time(const std::string& text, uint64_t* at_us, std::string* error) {
    const std::optional<uint64_t> us = ParseVirtualMs(std::string_view(text).substr(1));
    if (!us) {
      *error = "bad time '" + text + "' (@MS or +MS: milliseconds up to " +
               std::to_string(kLatestMs) + ", at most three decimals)";
      return false;
    }
    if (text[0] == '+') {
      // Both terms are at most kLatestMs, so the sum cannot wrap before it is checked.
      *at_us = *last_us_ + *us;
      // Each term can be within the limit while their sum is not, so the sum is checked again.
      if (*at_us > kLatestMs * 1000) {
        *error = text + " after " + FormatVirtualMs(*last_us_) +
                 " ms goes past the latest time a " + "script can name, " +
                 std::to_string(kLatestMs) + " ms";
        return false;
      }
      return true;
    }
    // An equal time is allowed, and events at one moment keep the order of their lines.
    if (*us < *last_us_) {
      *error = "time goes backwards: " + text + " is before the previous event at " +
               FormatVirtualMs(*last_us_) + " ms";
      return false;
    }
    *at_us = *us;
    return true;
  }

  // Reads the time, then tries a key name, a pointer word, the fixed words and last a text. Each
  // path appends its events to the script, and a text or pointer line can add several.
  bool Event(const std::vector<Token>& tokens, std::string* error) {
    ScriptEvent event;
    event.line = line_;
    if (!Time(tokens[0].text, &event.at_us, error)) return false;
    if (tokens.size() < 2) {
      *error = "nothing happens at " + tokens[0].text +
               ": add a key, a text, scroll, shot, end, crash, mouse, click or drag";
      return false;
    }
    *last_us_ = event.at_us;
    // The shared time has already moved on, before the rest of the line is checked. That does no
    // harm, because an error ends the whole parse.
    const Token& what = tokens[1];
    // Nearly every line is a key by its name, and no name is one of the words below.
    if (!what.quoted && tokens.size() == 2) {
      if (const std::optional<Keystroke> key = KeyFromName(what.text)) {
        event.key = *key;
        script_->events.push_back(std::move(event));
        return true;
      }
    }
    // Pointer items take a varying number of values, so they leave before the count check below.
    if (!what.quoted && IsPointerWord(what.text)) return Pointer(event, tokens, error);
    // Only an unquoted shot or key takes a value. The quoted word "shot" is text to type, so
    // nothing may follow it.
    const size_t args = what.quoted ? 0 : (what.text == "shot" || what.text == "key") ? 1 : 0;
    if (tokens.size() != 2 + args) {
      *error = tokens.size() < 2 + args
                   ? what.text + " needs a value"
                   : "unexpected '" + tokens[2 + args].text + "' after " + what.text;
      return false;
    }
    if (what.quoted) return Text(event, what.text, error);
    if (what.text == "scroll" || what.text == "end" || what.text == "crash") {
      event.kind = what.text == "scroll" ? EventKind::kScroll
                   : what.text == "end"  ? EventKind::kEnd
                                         : EventKind::kCrash;
    } else if (what.text == "shot") {
      event.kind = EventKind::kShot;
      event.file = tokens[2].text;
      if (event.file.empty()) {
        *error = "shot needs a file name";
        return false;
      }
    } else if (what.text == "key") {
      return RawKey(event, tokens[2].text, error);
    } else if (const std::optional<Keystroke> key = KeyFromName(what.text)) {
      event.key = *key;
    } else {
      // The word is neither a keyword nor a key name, so it is accepted only if it types exactly
      // one character.
      return Text(event, what.text, error, /*named=*/true);
    }
    script_->events.push_back(std::move(event));
    return true;
  }

  // A quoted text, or a word that is no key name but one typable character (a bare Cyrillic
  // letter).
  bool Text(ScriptEvent event, const std::string& text, std::string* error, bool named = false) {
    const std::optional<std::vector<Keystroke>> keys = KeysFromText(text);
    // A bare word of several letters is more likely a misspelt keyword, so it is an error, while
    // the same letters in quotes give one key each.
    if (!keys || keys->empty() || (named && keys->size() != 1)) {
      *error = named ? "unknown key or word '" + text + "'"
               : text.empty()
                   ? std::string("empty text: nothing to type")
                   : "text \"" + text + "\" cannot be typed (ASCII and Russian letters only)";
      return false;
    }
    // All keys of a text share the event's time and line number, so "abc" becomes three key events
    // at one moment.
    for (const Keystroke key : *keys) {
      event.key = key;
      script_->events.push_back(event);
    }
    return true;
  }

  bool Pointer(ScriptEvent event, const std::vector<Token>& tokens, std::string* error);

  bool RawKey(ScriptEvent event, const std::string& hex, std::string* error) {
    const ParsedInt<uint16_t> code = ParseInt<uint16_t>(hex, 0, UINT16_MAX, 16);
    // The length is checked as well as the value, so a short code such as 2D can't pass as 002D.
    if (hex.size() != 4 || !code) {
      *error =
          "bad key code '" + hex + "' (four hex digits: scan code, then character code, e.g. 2D00)";
      return false;
    }
    // The high byte is the scan code and the low byte the character code: 2D00 gives 0x2D and
    // 0x00.
    event.key = {static_cast<uint8_t>(code.value >> 8), static_cast<uint8_t>(code.value & 0xFF)};
    script_->events.push_back(std::move(event));
    return true;
  }

  Script* script_;
  uint64_t* last_us_;
  int line_;
};

// The pointer items: mouse X Y, click X Y [left|right], drag X1 Y1 X2 Y2 [left|right], and the
// raw form pointer X Y BUTTONS that recordings write. Each becomes pointer events at one time.
bool IsPointerWord(const std::string& word) {
  return word == "mouse" || word == "click" || word == "drag" || word == "pointer";
}

bool LineParser::Pointer(ScriptEvent event, const std::vector<Token>& tokens, std::string* error) {
  const std::string& word = tokens[1].text;
  const size_t points = word == "drag" ? 2 : 1;
  // This gives 2 numbers for mouse and click, 4 for drag and 3 for pointer. Only click and drag
  // may have one more word, the button.
  const size_t numbers = 2 * points + (word == "pointer" ? 1 : 0);
  const bool button_word = word == "click" || word == "drag";
  const size_t given = tokens.size() - 2;
  if (given != numbers && !(button_word && given == numbers + 1)) {
    *error = word == "mouse"   ? "mouse takes X Y"
             : word == "click" ? "click takes X Y and left or right"
             : word == "drag"  ? "drag takes X1 Y1 X2 Y2 and left or right"
                               : "pointer takes X Y BUTTONS";
    return false;
  }
  int values[5] = {};
  for (size_t k = 0; k < numbers; ++k) {
    const bool is_buttons = word == "pointer" && k == 2;
    // Numbers alternate between x and y, so an even index is limited by the width and an odd one
    // by the height. The third value of pointer would count as an x, so it is singled out first.
    const int high = is_buttons ? 3 : k % 2 == 0 ? kScreenWidth - 1 : kScreenHeight - 1;
    const ParsedInt<int> value = ParseInt(std::string_view(tokens[2 + k].text), 0, high);
    values[k] = value.value;
    if (!value) {
      *error = "bad " +
               std::string(is_buttons   ? "buttons"
                           : k % 2 == 0 ? "x"
                                        : "y") +
               " '" + tokens[2 + k].text + "' (0 to " + std::to_string(high) + ")";
      return false;
    }
  }
  uint8_t button = kPointerLeft;
  if (given == numbers + 1) {
    const std::string& name = tokens[2 + numbers].text;
    if (name != "left" && name != "right") {
      *error = "unknown button '" + name + "' (left or right)";
      return false;
    }
    button = name == "left" ? kPointerLeft : kPointerRight;
  }
  // The event is this function's own copy with time and line already set, so each push changes
  // only the pointer fields and stores another copy.
  const auto push = [&](int x, int y, uint8_t buttons) {
    event.kind = EventKind::kPointer;
    event.pointer = {static_cast<int16_t>(x), static_cast<int16_t>(y), buttons};
    script_->events.push_back(event);
  };
  if (word == "pointer") {
    push(values[0], values[1], static_cast<uint8_t>(values[2]));
  } else if (word == "mouse") {
    push(values[0], values[1], 0);
  } else if (word == "click") {
    push(values[0], values[1], button);
    // The release comes at the same point and time as the press, and without it the button would
    // stay down for the events that follow.
    push(values[0], values[1], 0);
  } else {
    // Steps of at most four pixels, so that the way passes through every cell it crosses.
    const int dx = values[2] - values[0], dy = values[3] - values[1];
    // Rounds the longer distance up to steps of four: 10 pixels give 13 / 4 = 3 steps. A drag that
    // goes nowhere still gets one.
    const int steps = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + 3) / 4);
    push(values[0], values[1], button);
    for (int k = 1; k <= steps; ++k) {
      // Multiplying before dividing makes the last step land exactly on the end point: 10 pixels
      // in 3 steps give offsets 3, 6 and 10.
      push(values[0] + dx * k / steps, values[1] + dy * k / steps, button);
    }
    push(values[2], values[3], 0);
  }
  return true;
}

}  // namespace

// Replaces whatever the script held and stops at the first bad line, with its number counted from
// 1. After a failure the script may be partly filled from the lines before it.
bool ParseScript(std::string_view text, Script* script, ScriptError* error) {
  *script = Script{};
  // Some editors put a UTF-8 byte order mark at the start, which would otherwise become part of
  // the first word.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  uint64_t last_us = 0;
  int line_number = 0;
  std::vector<Token> tokens;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline, and then all that is left is taken, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Scripts with Windows line endings leave a carriage return here, and it would stick to the
    // last word of the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string message;
    // The token vector is reused to save allocations, and last_us carries the time of the previous
    // event into the next line.
    if (!LineParser(script, &last_us, line_number).Parse(line, tokens, &message)) {
      *error = {line_number, message};
      return false;
    }
  }
  return true;
}

// Writes the headers that are set and then one line per event, in a form ParseScript accepts.
// Extension lines are not part of the output.
std::string FormatScript(const Script& script) {
  std::string out;
  if (script.seed) out += "seed " + std::to_string(*script.seed) + "\n";
  if (script.date) out += "date " + FormatDate(*script.date) + "\n";
  if (script.tick) out += "tick " + std::to_string(*script.tick) + "\n";
  uint64_t last_us = 0;
  bool first = true;
  for (const ScriptEvent& event : script.events) {
    out += first ? '@' : '+';
    // The first event gets its time from the start and the others the delay since the one before.
    // Events must be in time order, since the unsigned difference would wrap. Times of 5000 and
    // 5500 microseconds give 5 ms, then half a millisecond.
    out += FormatVirtualMs(first ? event.at_us : event.at_us - last_us);
    first = false;
    last_us = event.at_us;
    switch (event.kind) {
      case EventKind::kKey:
        out += ' ';
        out += KeyText(event.key);
        break;
      case EventKind::kScroll:
        out += " scroll";
        break;
      case EventKind::kEnd:
        out += " end";
        break;
      case EventKind::kCrash:
        out += " crash";
        break;
      case EventKind::kPointer:
        // The raw form can state any single pointer event, so clicks and drags are written as the
        // separate events they were expanded into.
        out += " pointer " + std::to_string(event.pointer.x) + " " +
               std::to_string(event.pointer.y) + " " + std::to_string(event.pointer.buttons);
        break;
      case EventKind::kShot: {
        // A carriage return at the end of a plain name would be read back as a line ending.
        const bool plain =
            !event.file.empty() && event.file.find_first_of(" \t\r#\"\\") == std::string::npos;
        // In a bare word, a blank or '#' would end the name early, so such names are quoted.
        out += " shot " + (plain ? event.file : Quote(event.file));
        break;
      }
    }
    out += "\n";
  }
  return out;
}

}  // namespace platform
