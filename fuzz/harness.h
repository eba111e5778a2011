// What the fuzz targets share: a private working directory, the game's files, a fresh game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/script.h"

namespace vorbalix::fuzz {

using Bytes = std::vector<uint8_t>;

// Makes the paths of the command line absolute (corpus, artifacts, dictionary), then creates a
// private working directory for the target and goes into it: the game opens its files by plain
// names in the current directory. The directory is removed at exit. Call from
// LLVMFuzzerInitialize.
void EnterWorkDir(int* argc, char*** argv, const char* target);

// One input's start: the working directory emptied, the game's globals as at program start,
// a fresh headless machine with `options` and `script` (on the fixed date 5 March 2001).
void FreshRun(platform::MachineOptions options = {}, platform::Script script = {});

void WriteFile(const char* name, const uint8_t* data, size_t size);
void WriteFile(const char* name, const Bytes& bytes);

// A script of our own; a script that does not parse is a fault of the target, so it aborts.
platform::Script Parse(const std::string& text);

// Keystrokes into the keyboard buffer now (the buffer holds 15).
void PushKeys(const std::vector<platform::Keystroke>& keys);
std::vector<platform::Keystroke> Typed(const char* utf8);

// Runs `body` until it returns or the run ends (no key left, the script's end, max_us, the
// game's own exit); true when the run ended.
template <typename F>
bool RunToEnd(F body) {
  try {
    body();
  } catch (const platform::RunEnded&) {
    return true;
  }
  return false;
}

// Prints what went wrong and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what);

// Valid data files of our own making: a PCX of one colour with a palette, `rows` rows of 320
// pixels from the top (the screens drawn over a picture do not depend on its pixels, and a
// whole screen costs much decoding time under the sanitizers), palette.dat (the default
// palette), colors.dat (three sets), levels.dat (the built-in maze, twice).
Bytes SolidPicture(uint8_t color, int rows = 200);
Bytes DefaultPaletteFile();
Bytes ValidColors();
Bytes ValidLevels();

namespace keys {
constexpr platform::Keystroke kEnter{0x1C, 0x0D};
constexpr platform::Keystroke kEsc{0x01, 0x1B};
constexpr platform::Keystroke kBackspace{0x0E, 0x08};
}  // namespace keys

}  // namespace vorbalix::fuzz
