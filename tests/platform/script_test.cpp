// Key scripts: key names and codes, texts, headers, times, errors and the written form.
#include "platform/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Checks the reading and writing of key scripts: key names and quoted texts become keystrokes,
// script lines become timed events or an error with its line, and a script written out reads back
// to the same run. Keystrokes are compared as one 16-bit number, scan code in the high byte and
// character in the low, so Enter is 0x1C0D. Parsing tests go through one helper that expects
// success; tests of failures and of the time limit call the parser directly. Times are
// milliseconds in the text and whole microseconds in the events.
uint16_t Code(Keystroke key) {
  return static_cast<uint16_t>(key.scan << 8 | key.chr);
}

// A failed parse is reported with EXPECT because ASSERT needs a function returning void. The test
// then goes on with whatever the parser left in the script, so callers check the event count
// before they index.
Script Parse(const std::string& text) {
  Script script;
  ScriptError error;
  EXPECT_TRUE(ParseScript(text, &script, &error)) << "line " << error.line << ": " << error.message;
  return script;
}

// Shift changes only the low byte: p and P share scan code 0x19, 1 and ! share 0x02. F11 and F12
// (0x85, 0x86) don't follow on from F10 (0x44), so the function keys are not one run.
TEST(Script, KeyNamesGiveThePcCodes) {
  const struct {
    const char* name;
    uint16_t code;
  } cases[] = {
      {"Enter", 0x1C0D}, {"Esc", 0x011B}, {"Space", 0x3920}, {"Backspace", 0x0E08},
      {"Tab", 0x0F09},   {"Up", 0x4800},  {"Down", 0x5000},  {"Left", 0x4B00},
      {"Right", 0x4D00}, {"F1", 0x3B00},  {"F3", 0x3D00},    {"F10", 0x4400},
      {"F11", 0x8500},   {"F12", 0x8600}, {"p", 0x1970},     {"P", 0x1950},
      {"1", 0x0231},     {"!", 0x0221},   {"q", 0x1071},     {"m", 0x326D},
      {"/", 0x352F},     {"?", 0x353F},   {"~", 0x297E},     {"\\", 0x2B5C},
      {"0", 0x0B30},
  };
  for (const auto& c : cases) {
    const std::optional<Keystroke> key = KeyFromName(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(Code(*key), c.code) << c.name;
  }
  // Names are case-sensitive and must match whole. A Cyrillic letter is no key name, though a
  // quoted text can type it.
  for (const char* unknown : {"enter", "F13", "F0", "pp", "", " ", "\t", "Я"}) {
    EXPECT_FALSE(KeyFromName(unknown).has_value()) << unknown;
  }
}

TEST(Script, TextsTypeAsciiWithScanCodesAndCyrillicAsCp866) {
  const std::optional<std::vector<Keystroke>> keys = KeysFromText("Вася Ёё a1");
  ASSERT_TRUE(keys.has_value());
  std::vector<uint16_t> codes;
  for (const Keystroke key : *keys) codes.push_back(Code(key));
  // Cyrillic letters carry scan code 0. CP866 splits the lower case in two, so а is 0xA0 but с is
  // 0xE1, and Ё and ё stand apart at 0xF0 and 0xF1.
  EXPECT_EQ(codes, (std::vector<uint16_t>{0x0082, 0x00A0, 0x00E1, 0x00EF, 0x3920, 0x00F0, 0x00F1,
                                          0x3920, 0x1E61, 0x0231}));
  // One bad character refuses the whole text: a sign outside CP866, a control character, a lead
  // byte with nothing after it, a byte UTF-8 never uses, and a sequence cut short.
  for (const char* untypable : {"€", "a\tb", "\xD0", "\xFF", "\xE2\x82"}) {
    EXPECT_FALSE(KeysFromText(untypable).has_value()) << untypable;
  }
}

TEST(Script, ParsesHeadersAndTimedEvents) {
  const Script script = Parse(
      "\xEF\xBB\xBF# a run\r\n"
      "seed 12345\n"
      "date 2000-02-29\n"
      "tick 65500   # near the wrap\n"
      "\n"
      "@8000 Enter\n"
      "+300 Down\n"
      "+0 \"Вя\"\n"
      "+0 scroll\n"
      "+12.5 shot \"my shot.png\"\n"
      "@9000.001 key 2d00\n"
      "+0.25 end\n"
      "+0 crash\n");
  EXPECT_EQ(script.seed, 12345u);
  ASSERT_TRUE(script.date.has_value());
  EXPECT_EQ(script.date->day, 29);
  EXPECT_EQ(script.date->month, 2);
  EXPECT_EQ(script.date->year, 2000);
  EXPECT_EQ(script.tick, 65500);
  const struct {
    uint64_t at_us;
    EventKind kind;
    uint16_t code;
    int line;
  } expected[] = {
      {8'000'000, EventKind::kKey, 0x1C0D, 6},  {8'300'000, EventKind::kKey, 0x5000, 7},
      {8'300'000, EventKind::kKey, 0x0082, 8},  {8'300'000, EventKind::kKey, 0x00EF, 8},
      {8'300'000, EventKind::kScroll, 0, 9},    {8'312'500, EventKind::kShot, 0, 10},
      {9'000'001, EventKind::kKey, 0x2D00, 11}, {9'000'251, EventKind::kEnd, 0, 12},
      {9'000'251, EventKind::kCrash, 0, 13},
  };
  ASSERT_EQ(script.events.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ScriptEvent& event = script.events[i];
    EXPECT_EQ(event.at_us, expected[i].at_us) << i;
    EXPECT_EQ(event.kind, expected[i].kind) << i;
    if (event.kind == EventKind::kKey) {
      EXPECT_EQ(Code(event.key), expected[i].code) << i;
    }
    EXPECT_EQ(event.line, expected[i].line) << i;
  }
  EXPECT_EQ(script.events[5].file, "my shot.png");
}

// The first text holds three keys: a, # and an escaped quote. In an unquoted file name # cuts the
// word even with no space before it, leaving x.raw.
TEST(Script, HashStartsACommentOutsideQuotesOnly) {
  const Script script = Parse("@0 \"a#\\\"\" # three keys\n@1 shot x.raw#y\n@2 \"#\"\n");
  ASSERT_EQ(script.events.size(), 5u);
  EXPECT_EQ(script.events[0].key.chr, 'a');
  EXPECT_EQ(script.events[1].key.chr, '#');
  EXPECT_EQ(script.events[2].key.chr, '"');
  EXPECT_EQ(script.events[3].file, "x.raw");
  EXPECT_EQ(Code(script.events[4].key), 0x0423);
}

TEST(Script, BadLinesNameTheirLine) {
  const struct {
    const char* text;
    int line;
    // Only a part of the expected message: it is searched for within the whole one.
    const char* message;
  } cases[] = {
      {"seed x", 1, "bad seed 'x'"},
      {"seed 4294967296", 1, "bad seed"},
      {"\n\ndate 2001-02-29", 3, "bad date '2001-02-29'"},
      {"date 1979-12-31", 1, "bad date"},
      {"date 2001-3-5", 1, "bad date"},
      {"tick 65536", 1, "bad tick"},
      {"tick", 1, "tick takes one value"},
      {"seed 1\nseed 2", 2, "seed is given twice"},
      {"@100 Enter\n@50 Esc", 2, "time goes backwards: @50"},
      {"@1.2345 Enter", 1, "bad time '@1.2345'"},
      {"@-5 Enter", 1, "bad time"},
      {"@abc Enter", 1, "bad time"},
      {"+1. Enter", 1, "bad time"},
      // Past the latest representable time, as @MS or as a sum of +MS (which must not wrap).
      {"@1000000000000.001 Enter", 1, "bad time"},
      {"@1000000000001 Enter", 1, "bad time"},
      {"@999999999999 Enter\n+1000.001 Esc", 2, "goes past the latest time"},
      {"+999999999999 Enter\n+999999999999 Esc\n+1 Esc", 2, "goes past the latest time"},
      {"+1000000000000 Enter\n+18446744073709551 Esc", 2, "bad time"},
      {"+100", 1, "nothing happens at +100"},
      {"Enter", 1, "unknown word 'Enter'"},
      {"@0 Hello", 1, "unknown key or word 'Hello'"},
      {"@0 enter", 1, "unknown key or word 'enter'"},
      {"# fine\n@0 \"abc", 2, "unterminated quote"},
      // A backslash at the end, and an escaped quote, leave the text open.
      {"@0 \"ab\\", 1, "unterminated quote"},
      {"@0 \"ab\\\"", 1, "unterminated quote"},
      {"@0 \"a\"b", 1, "a space must follow the closing quote"},
      {"@0 \"€\"", 1, "cannot be typed"},
      {"@0 \"\"", 1, "empty text"},
      {"@0 key 2D", 1, "bad key code '2D'"},
      {"@0 key 2DXX", 1, "bad key code"},
      {"@0 key", 1, "key needs a value"},
      {"@0 shot", 1, "shot needs a value"},
      {"@0 end now", 1, "unexpected 'now' after end"},
      {"@0 Enter Esc", 1, "unexpected 'Esc' after Enter"},
  };
  for (const auto& c : cases) {
    Script script;
    ScriptError error;
    EXPECT_FALSE(ParseScript(c.text, &script, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.message), std::string::npos)
        << c.text << " gave: " << error.message;
  }
}

// The limit itself is allowed: 10^12 ms, or 10^15 µs, reached directly or as 999999999999.5 + 0.5.
TEST(Script, LatestTimeIsAcceptedExactly) {
  for (const char* text : {"@1000000000000 Enter", "@999999999999.5 Esc\n+0.5 Enter"}) {
    Script script;
    ScriptError error;
    ASSERT_TRUE(ParseScript(text, &script, &error)) << text << ": " << error.message;
    EXPECT_EQ(script.events.back().at_us, 1'000'000'000'000'000u) << text;
  }
}

// The kind stays at its default, which the written form below shows to be a key.
ScriptEvent KeyAt(uint64_t at_us, uint8_t scan, uint8_t chr) {
  ScriptEvent event;
  event.at_us = at_us;
  event.key = {scan, chr};
  return event;
}

TEST(Script, WrittenFormReadsBackToTheSameRun) {
  Script script;
  script.seed = 4294967295u;
  script.date = Date{5, 3, 2001};
  script.tick = 0;
  // Each key takes a different way out: a name (Enter, p), a quoted text where a bare # would
  // start a comment or the letter is Cyrillic, and a hex code where neither fits, as for 1C0A,
  // which differs from Enter only in its character. The first time is written with @, the rest as
  // differences: 3000 - 2002 µs becomes +0.998.
  script.events = {
      KeyAt(1500, 0x1C, 0x0D), KeyAt(1500, 0x19, 'p'),          KeyAt(2000, 0x04, '#'),
      KeyAt(2001, 0x28, '"'),  KeyAt(2002, 0x00, 0x9F),         KeyAt(3000, 0x2D, 0x00),
      KeyAt(3000, 0x4B, '4'),  KeyAt(3000, 0x2E, 0x03),         KeyAt(3000, 0x00, 0xF1),
      KeyAt(3000, 0x00, 0x00), KeyAt(9'999'999'999, 0x1C, 0x0A)};
  ScriptEvent shot;
  shot.at_us = 10'000'000'000;
  shot.kind = EventKind::kShot;
  shot.file = "a \"b\".png";
  script.events.push_back(shot);
  // Copied from the shot to share its time, hence +0; the file name must be cleared, as only a
  // shot reads one back.
  ScriptEvent scroll = shot;
  scroll.kind = EventKind::kScroll;
  scroll.file.clear();
  script.events.push_back(scroll);
  ScriptEvent end = scroll;
  end.kind = EventKind::kEnd;
  script.events.push_back(end);

  const std::string text = FormatScript(script);
  EXPECT_EQ(
      text,
      "seed 4294967295\ndate 2001-03-05\ntick 0\n@1.5 Enter\n+0 p\n+0.5 \"#\"\n+0.001 \"\\\"\"\n"
      "+0.001 \"Я\"\n+0.998 key 2D00\n+0 key 4B34\n+0 key 2E03\n+0 \"ё\"\n+0 key 0000\n"
      "+9999996.999 key 1C0A\n+0.001 shot \"a \\\"b\\\".png\"\n+0 scroll\n+0 end\n");

  const Script back = Parse(text);
  EXPECT_EQ(back.seed, script.seed);
  ASSERT_TRUE(back.date.has_value());
  // Writing the script again must give the same text, which also covers the date's value and the
  // tick.
  EXPECT_EQ(FormatScript(back), text);
  ASSERT_EQ(back.events.size(), script.events.size());
  for (size_t i = 0; i < script.events.size(); ++i) {
    EXPECT_EQ(back.events[i].at_us, script.events[i].at_us) << i;
    EXPECT_EQ(back.events[i].kind, script.events[i].kind) << i;
    // Compared for shots, scroll and end too, where both sides hold the default key.
    EXPECT_EQ(Code(back.events[i].key), Code(script.events[i].key)) << i;
    EXPECT_EQ(back.events[i].file, script.events[i].file) << i;
  }
}

TEST(Script, ShotNameEndingInACarriageReturnSurvivesTheWrittenForm) {
  // Read from a line "@1 shot a\r" with a CRLF ending, the name keeps its own "\r".
  const Script script = Parse("@1 shot a\r\r\n");
  ASSERT_EQ(script.events.size(), 1u);
  ASSERT_EQ(script.events[0].file, "a\r");
  // Written bare, the name's "\r" would stand right before the "\n" and be read as part of a CRLF
  // ending, so the writer has to protect it.
  const Script back = Parse(FormatScript(script));
  ASSERT_EQ(back.events.size(), 1u);
  EXPECT_EQ(back.events[0].file, "a\r");
}

}  // namespace
}  // namespace platform
