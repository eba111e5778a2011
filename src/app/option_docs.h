// The manual's and the README's parts made from the option table, and their place in those files.
#pragma once

#include <string>
#include <string_view>

namespace vorbalix::app {

// The game's options as the manual page lists them (.TP entries, roff).
std::string ManualOptions();

// The README's tables: the options of the command line, and the settings of the file.
std::string ReadmeOptionsTable();
std::string ReadmeSettingsTable();

// `text` (the README or the manual page) with every generated part replaced by what the table
// makes now. The parts lie between a line "<!-- begin NAME: ... -->" (README) or
// ".\" begin NAME: ..." (manual) and the line "<!-- end NAME -->" or ".\" end NAME". False, with
// `why`, when a part the file should hold is missing.
bool RegenerateReadme(const std::string& text, std::string* out, std::string* why);
bool RegenerateManual(const std::string& text, std::string* out, std::string* why);

}  // namespace vorbalix::app
