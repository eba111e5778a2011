// What a run leaves behind: screenshots (PNG or raw), the speaker log and its WAV rendering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

// PNG when the name ends in ".png" (the 320x200 screen through the 6-bit palette, scaled to
// 8 bits as (v << 2) | (v >> 4)); otherwise raw: 64,000 pixel indices, then the 768 palette bytes.
// Returns false when the file cannot be written (and for PNG in a build without libpng). Every
// writer here replaces what the file held; when a write fails it removes only a file it made
// itself, never one that was there before.
bool WriteScreenshot(const std::string& path, const uint8_t* frame, const uint8_t* palette6);

// The same into a new file only, made here exclusively: when the name is taken (by a file, a
// directory, or a link, even one that points nowhere, which is never followed) it returns false
// with `taken` set, and the caller can try the next name.
bool WriteNewScreenshot(const std::string& path, const uint8_t* frame, const uint8_t* palette6,
                        bool* taken);

// A script's shot: the screen into `path` when that name is free, else into the first free one of
// NAME-1.EXT ... NAME-999.EXT beside it (NAME-1 ... for a name without an extension), each made
// exclusively as WriteNewScreenshot does: a file that is there is never replaced. The name that
// was written goes into `written`; false when none could be.
bool WriteScreenshotToFreeName(const std::string& path, const uint8_t* frame,
                               const uint8_t* palette6, std::string* written);

// The text, as it is, in a file (a recording).
bool WriteTextFile(const std::string& path, const std::string& text);

// One line per speaker change: "<virtual ms> <pitch>", "<virtual ms> 0" when the tone stops.
bool WriteSoundLog(const std::string& path, const std::vector<SoundEvent>& log);

// The speaker rendered to a 48 kHz mono 16-bit WAV file, from 0 to `end_us`.
bool WriteWav(const std::string& path, const std::vector<SoundEvent>& log, uint64_t end_us,
              bool raw_square, int volume);

}  // namespace platform
