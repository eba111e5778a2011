// The settings file: "name = value" lines read at start, made on first run, updated on exit.
#include "app/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "app/gamedir.h"
#include "app/option_table.h"
#include "platform/files.h"
#include "platform/program_name.h"

namespace vorbalix::app {
namespace {

namespace fs = std::filesystem;

// A settings file is a few hundred bytes; anything past this is not one.
constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr size_t kCommentWidth = 78 - 2;  // after "# "
// Carriage returns are stripped too, so a file with Windows line ends reads the same. A text of
// blanks alone gives an empty string.
std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last + 1 - first));
}

// The name and value of a "name = value" line; false for a blank line or a comment.
bool SplitLine(std::string_view line, std::string* name, std::string* value, bool* malformed) {
  *malformed = false;
  // A '#' anywhere starts a comment, even after a value, so no value can contain one.
  const size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  if (Trim(line).empty()) return false;
  // Split at the first '=', so a later one belongs to the value. A line such as "= 5" passes with
  // an empty name, which ApplySettingsText then reports as unknown.
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    *malformed = true;
    return false;
  }
  *name = Trim(line.substr(0, equals));
  *value = Trim(line.substr(equals + 1));
  return true;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line, but
// blank lines between others are kept, so that an index plus one is the line number.
std::vector<std::string_view> Lines(const std::string& text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }
  return lines;
}

// The given names a command-line option covers: --scale also chooses the window's size.
bool Given(const Options& options, const std::string& name) {
  // With --scale 2 and "window = 960x600" in the file, the kept size is skipped and window_width
  // stays as it was, leaving the scale to decide.
  if (name == "window") return options.given.count("scale") > 0;
  return options.given.count(name) > 0;
}

// The inverse of ApplyWindow: 960 and 600 give "960x600", and a size that is not positive gives
// "auto".
std::string WindowValue(const RememberedWindow& window) {
  if (window.width <= 0 || window.height <= 0) return "auto";
  return std::to_string(window.width) + "x" + std::to_string(window.height);
}

// Reads the whole settings file; `why` says what kept it from being read whole.
platform::ReadResult ReadSettings(const fs::path& file, std::string* text, std::string* why) {
  const platform::ReadResult result = platform::ReadFileCapped(file.c_str(), kMaxFileBytes, text);
  if (result == platform::ReadResult::kTooLarge) *why = "larger than 64 KiB, not a settings file";
  if (result == platform::ReadResult::kFailed) *why = platform::FileFault(errno);
  return result;
}

}  // namespace

fs::path SettingsFileFor(const Options& options) {
  fs::path file;
  if (!options.config.empty()) {
    file = options.config;
  } else if (!options.headless) {
    // A headless run is a test or a replay: the player's settings must not change its result.
    file = UserConfigFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  }
  if (file.empty()) return {};
  // Made absolute now because RunFamily later changes into the game directory, and RememberWindow
  // uses this path after that. On an error the result is an empty path, which callers take as no
  // settings file.
  std::error_code error;
  return fs::absolute(file, error);
}

std::string DefaultSettingsText() {
  std::string text =
      "# Vorbalix settings, read at every start. A line is \"name = value\"; # starts a comment.\n"
      "# Options on the command line override these for one run.\n";
  for (const OptionRow& row : OptionTable()) {
    if (!InSettingsFile(row)) continue;
    text += '\n';
    for (const std::string& line : WrapWords(SettingsComment(row), kCommentWidth, kCommentWidth))
      text.append("# ").append(line).append("\n");
    text.append(row.name).append(" = ").append(row.default_value).append("\n");
  }
  return text;
}

void ApplySettingsText(const std::string& text, const std::string& name, Options* options,
                       std::vector<std::string>* problems) {
  const std::vector<std::string_view> lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = name + ":" + std::to_string(i + 1) + ": ";
    std::string key, value;
    bool malformed = false;
    if (!SplitLine(lines[i], &key, &value, &malformed)) {
      if (malformed) problems->push_back(where + "not a setting (name = value)");
      continue;
    }
    const OptionRow* setting = FindOption(key);
    if (setting == nullptr || !InSettingsFile(*setting)) {
      problems->push_back(where + "unknown setting " + ShownValue(key));
      continue;
    }
    // Checked even when the command line overrides it, so that a bad line is always told.
    Options scratch = *options;
    const std::string why = setting->apply(*setting, value, &scratch);
    if (!why.empty()) {
      std::string problem = where;
      problem.append(setting->name).append(": ").append(why);
      problems->push_back(problem);
    } else if (!Given(*options, key)) {
      setting->apply(*setting, value, options);
    }
  }
}

std::string RememberInText(const std::string& text, const RememberedWindow& window) {
  const std::pair<std::string, std::string> wanted[] = {
      {"fullscreen", window.fullscreen ? "yes" : "no"},
      {"window", WindowValue(window)},
  };
  std::vector<std::string> lines;
  for (std::string_view line : Lines(text)) lines.emplace_back(line);
  for (const auto& [key, value] : wanted) {
    // The last line for the key is the one to change, since ApplySettingsText lets later lines
    // win; changing an earlier one would have no effect on the next run.
    int last = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string name, old;
      bool malformed = false;
      if (SplitLine(lines[i], &name, &old, &malformed) && name == key) last = static_cast<int>(i);
    }
    std::string line = key;
    line.append(" = ").append(value);
    if (last >= 0) {
      // The whole line is replaced: "fullscreen=no # mine" becomes "fullscreen = no", without its
      // comment.
      lines[static_cast<size_t>(last)] = line;
    } else {
      lines.push_back(line);
    }
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

fs::path LoadSettings(Options* options) {
  fs::path file = SettingsFileFor(*options);
  if (file.empty()) return {};
  // Messages name the file as the player gave it.
  const std::string shown = options->config.empty() ? file.string() : options->config;
  std::string text, why;
  const platform::ReadResult read = ReadSettings(file, &text, &why);
  if (read == platform::ReadResult::kRead) {
    std::vector<std::string> problems;
    ApplySettingsText(text, shown, options, &problems);
    for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    return file;
  }
  if (read != platform::ReadResult::kMissing) {
    std::fprintf(stderr, "%scannot read the settings %s: %s\n", platform::MessagePrefix().c_str(),
                 shown.c_str(), why.c_str());
    return {};
  }
  // First run: the file with every setting, for the player to edit. Made only where nothing is
  // (not even a dangling link), so that nothing of the player's is ever replaced by it.
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  const std::string defaults = DefaultSettingsText();
  if (!platform::WriteNewFile(file.c_str(), defaults.data(), defaults.size())) {
    std::fprintf(stderr, "%scannot make the settings file %s: %s\n",
                 platform::MessagePrefix().c_str(), shown.c_str(), platform::FileFault(errno));
    return {};
  }
  return file;
}

void RememberWindow(const fs::path& file, const RememberedWindow& window) {
  if (file.empty()) return;
  std::error_code error;
  // A settings file kept elsewhere under a link (a dotfiles folder) stays there.
  fs::path target = fs::canonical(file, error);
  if (error) target = file;
  std::string text, why;
  const platform::ReadResult read = ReadSettings(target, &text, &why);
  // Only a file read whole is written back: a read that failed now (a disk error, a file grown
  // or replaced since the start) must not turn the player's file into the defaults.
  const bool missing = read == platform::ReadResult::kMissing;
  if (missing) text = DefaultSettingsText();
  if (read != platform::ReadResult::kRead && !missing) {
    std::fprintf(stderr, "%sthe window's state is not kept: cannot read %s: %s\n",
                 platform::MessagePrefix().c_str(), target.c_str(), why.c_str());
    return;
  }
  const std::string updated = RememberInText(text, window);
  if (updated == text) return;
  // A file gone since the start is made anew, but never in the place of a dangling link.
  const bool written =
      missing ? platform::WriteNewFile(target.c_str(), updated.data(), updated.size())
              : platform::WriteFileSafely(target.c_str(), updated.data(), updated.size());
  if (!written) {
    std::fprintf(stderr, "%scannot keep the window's state in %s: %s\n",
                 platform::MessagePrefix().c_str(), target.c_str(), platform::FileFault(errno));
  }
}

}  // namespace vorbalix::app
