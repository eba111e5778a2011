// Feeds any text to the key-script parser; what it parses must be written and read back the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "harness.h"
#include "platform/script.h"

namespace {

using platform::Script;
using platform::ScriptEvent;

bool SameKey(platform::Keystroke a, platform::Keystroke b) {
  return a.scan == b.scan && a.chr == b.chr;
}

// The line numbers may differ: a text typed on one line is written one key a line.
bool SameEvents(const ScriptEvent& a, const ScriptEvent& b) {
  return a.at_us == b.at_us && a.kind == b.kind && SameKey(a.key, b.key) && a.file == b.file;
}

bool SameDate(const std::optional<platform::Date>& a, const std::optional<platform::Date>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->day == b->day && a->month == b->month && a->year == b->year);
}

bool SameScript(const Script& a, const Script& b) {
  if (a.seed != b.seed || a.tick != b.tick || !SameDate(a.date, b.date)) return false;
  if (a.events.size() != b.events.size()) return false;
  for (size_t i = 0; i < a.events.size(); ++i) {
    if (!SameEvents(a.events[i], b.events[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  vorbalix::fuzz::EnterWorkDir(argc, argv, "script");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The same text as a --date value and as typed text: neither may read past it.
  static_cast<void>(platform::ParseDate(text));
  static_cast<void>(platform::KeysFromText(text));

  Script script;
  platform::ScriptError error;
  if (!platform::ParseScript(text, &script, &error)) {
    if (error.line < 1 || error.message.empty()) vorbalix::fuzz::Fail("an error without a line");
    return 0;
  }
  for (size_t i = 1; i < script.events.size(); ++i) {
    if (script.events[i].at_us < script.events[i - 1].at_us) {
      vorbalix::fuzz::Fail("the events are not in time order");
    }
  }
  const std::string written = platform::FormatScript(script);
  Script again;
  if (!platform::ParseScript(written, &again, &error)) {
    std::fprintf(stderr, "written script, line %d: %s\n%s", error.line, error.message.c_str(),
                 written.c_str());
    vorbalix::fuzz::Fail("a written script does not parse");
  }
  if (!SameScript(script, again)) {
    std::fprintf(stderr, "written script:\n%s", written.c_str());
    vorbalix::fuzz::Fail("a written script reads back to other events");
  }
  if (platform::FormatScript(again) != written) vorbalix::fuzz::Fail("writing is not stable");
  return 0;
}
