// Scenario support for tests that run the real program: a game directory furnished with the
// built data files, a script run in it, and the saved-game slots and score entries read back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "child.h"

namespace vorbalix::soak {

// The data files the game ships, and the two it makes itself.
extern const char* const kShippedFiles[12];

// A new empty directory `base`/`name` (anything there before is removed).
fs::path FreshDir(const fs::path& base, const std::string& name);

// Copies the shipped files from `data` into `dir`, leaving out `except`.
void Furnish(const fs::path& data, const fs::path& dir,
             std::initializer_list<std::string> except = {});

// Runs `exe` headless in `dir` with the script text (written to dir/../NAME.txt), a recording
// and, when asked, a screenshot; `extra` are more options.
ChildEnd RunScript(const std::string& exe, const fs::path& dir, const std::string& script,
                   double timeout_s = 120, const std::vector<std::string>& extra = {});

// Starts the same run without waiting (for tests that kill it).
Child StartScript(const std::string& exe, const fs::path& dir, const std::string& script,
                  const std::vector<std::string>& extra = {});

// Slot n (0-4) of a games.dat image, 503 bytes ("" when the image is too short).
std::string Slot(const std::string& games, int n);
// The zero-terminated name at the start of a slot or score entry of `width` bytes.
std::string NameAt(const std::string& bytes, size_t offset, size_t width);

}  // namespace vorbalix::soak
