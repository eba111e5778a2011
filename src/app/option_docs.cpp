// The manual's and the README's option lists made from the table, so that they cannot drift.
#include "app/option_docs.h"

#include "app/option_table.h"

namespace vorbalix::app {
namespace {

// Roff: a backslash and a hyphen escaped, `names` in italics.
std::string Roff(std::string_view text) {
  std::string out;
  bool quoted = false;
  for (const char c : text) {
    if (c == '`') {
      out += quoted ? "\\fR" : "\\fI";
      quoted = !quoted;
    } else if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// Markdown table text: '|' and the angle brackets of "<pitch>" escaped.
std::string Markdown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// The rows of the game's command line: all of them (the other programs have fewer).
bool OfTheGame(const OptionRow& row) {
  return OnCommandLine(row);
}

// Text lines of at most 80 bytes, as manual pages keep them; none may start as a request does.
std::string RoffLines(std::string_view text) {
  constexpr size_t kManualWidth = 80;
  std::string lines;
  for (const std::string& line : WrapWords(Roff(text), kManualWidth, kManualWidth)) {
    if (line.front() == '.' || line.front() == '\'') lines += "\\&";
    lines += line + "\n";
  }
  return lines;
}

std::string ManualEntry(const OptionRow& row) {
  const std::string name = Roff("--" + std::string(row.name));
  const std::string metavar = Metavar(row);
  std::string entry = ".TP\n";
  if (row.name == "help") {
    entry += ".BR \\-h \", \" " + name + "\n";
  } else if (metavar.empty()) {
    entry += ".B " + name + "\n";
  } else {
    // A choice is written as it is typed; a placeholder (N, FILE) in italics.
    entry += std::string(row.kind == Kind::kChoice ? ".BR " : ".BI ") + name + " \" " +
             Roff(metavar) + "\"\n";
  }
  entry += RoffLines(CommandLineHelp(row, true) + ".");
  if (!row.more.empty()) entry += RoffLines(row.more);
  return entry;
}

std::string Quoted(std::string_view word) {
  std::string quoted(1, '`');
  return quoted.append(word).append(1, '`');
}

// "`auto`, 1–16": the default first, then the others.
std::string SettingValues(const OptionRow& row) {
  std::string values = Quoted(row.default_value);
  const auto add = [&values, &row](const std::string& value, bool quote) {
    if (value == row.default_value) return;
    values += ", " + (quote ? Quoted(value) : value);
  };
  switch (row.kind) {
    case Kind::kFlag:
      add(row.default_value == "yes" ? "no" : "yes", true);
      break;
    case Kind::kNumber:
      add(std::to_string(row.min) + "–" + std::to_string(row.max), false);
      if (!row.automatic.empty()) add(std::string(row.automatic), true);
      break;
    case Kind::kSize:
      add(std::string(row.metavar), true);
      if (!row.automatic.empty()) add(std::string(row.automatic), true);
      break;
    case Kind::kChoice:
      for (const Choice& c : row.choices) add(std::string(c.word), true);
      break;
    case Kind::kValue:
      break;
  }
  return values;
}

std::string SettingMeaning(const OptionRow& row) {
  std::string meaning(row.help);
  if (row.kind == Kind::kChoice) meaning += ": " + ValuesInWords(row);
  if (!row.automatic.empty()) {
    meaning += "; " + Quoted(row.automatic) + ": " + std::string(row.automatic_meaning);
  }
  return meaning;
}

// Replaces the part between `begin` (a line starting with it) and the line `end`.
bool ReplacePart(std::string* text, const std::string& begin, const std::string& end,
                 const std::string& body, std::string* why) {
  const size_t start = text->find("\n" + begin);
  const size_t body_start = start == std::string::npos ? start : text->find('\n', start + 1);
  const size_t stop =
      body_start == std::string::npos ? body_start : text->find("\n" + end + "\n", body_start);
  if (stop == std::string::npos) {
    *why = "no part from \"" + begin + "\" to \"" + end + "\"";
    return false;
  }
  text->replace(body_start + 1, stop + 1 - (body_start + 1), body);
  return true;
}

}  // namespace

std::string ManualOptions() {
  std::string text;
  for (const OptionRow& row : OptionTable()) {
    if (OfTheGame(row)) text += ManualEntry(row);
  }
  return text;
}

std::string ReadmeOptionsTable() {
  std::string text = "| option | meaning |\n|---|---|\n";
  for (const OptionRow& row : OptionTable()) {
    if (!OfTheGame(row)) continue;
    std::string names = "--" + std::string(row.name);
    const std::string metavar = Metavar(row);
    if (!metavar.empty()) names += " " + metavar;
    std::string meaning = CommandLineHelp(row, true);
    if (!row.more.empty()) meaning += ". " + std::string(row.more);
    text += "| `" + Markdown(names) + "` | " + Markdown(meaning) + " |\n";
  }
  return text;
}

std::string ReadmeSettingsTable() {
  std::string text = "| setting | values (default first) | meaning |\n|---|---|---|\n";
  for (const OptionRow& row : OptionTable()) {
    if (!InSettingsFile(row)) continue;
    text += "| `" + std::string(row.name) + "` | " + Markdown(SettingValues(row)) + " | " +
            Markdown(SettingMeaning(row)) + " |\n";
  }
  return text;
}

bool RegenerateReadme(const std::string& text, std::string* out, std::string* why) {
  *out = text;
  return ReplacePart(out, "<!-- begin options:", "<!-- end options -->", ReadmeOptionsTable(),
                     why) &&
         ReplacePart(out, "<!-- begin settings:", "<!-- end settings -->", ReadmeSettingsTable(),
                     why);
}

bool RegenerateManual(const std::string& text, std::string* out, std::string* why) {
  *out = text;
  return ReplacePart(out, ".\\\" begin options:", ".\\\" end options", ManualOptions(), why);
}

}  // namespace vorbalix::app
