// The settings file: the window, sound and gamepad choices kept from one run to the next.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"

namespace vorbalix::app {

// The settings file a run uses: --config, else the user's (UserConfigFile), none for a headless
// run without --config; an absolute path, or empty.
std::filesystem::path SettingsFileFor(const Options& options);

// The whole file as it is written on first run: every setting with its default and a comment.
std::string DefaultSettingsText();

// Applies the text of a settings file to `options`, except the settings named in
// `options->given` (the command line's). A line that cannot be used is skipped and described
// as "NAME:LINE: message" in `problems`.
void ApplySettingsText(const std::string& text, const std::string& name, Options* options,
                       std::vector<std::string>* problems);

// What the window leaves behind for the next run.
struct RememberedWindow {
  bool fullscreen = false;
  int width = 0, height = 0;  // the windowed size, in points
};

// `text` with the fullscreen and window lines set to `window` (the last line of each, or new
// lines at the end); every other line stays as the player wrote it.
std::string RememberInText(const std::string& text, const RememberedWindow& window);

// Reads the settings file into `options` (the path from --config, else the user's file; none for
// a headless run without --config). A missing file is made with the defaults; problems go to
// stderr. Returns the file's absolute path, or an empty path when there is none.
std::filesystem::path LoadSettings(Options* options);

// Writes the window's state into the settings file at `file`, if it changed.
void RememberWindow(const std::filesystem::path& file, const RememberedWindow& window);

}  // namespace vorbalix::app
