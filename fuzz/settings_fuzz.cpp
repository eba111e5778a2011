// Feeds any text as a settings file: every problem names a line of it, and the window's state
// written into it reads back while the other lines stay as they were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/settings.h"

namespace {

// Aborting makes the fuzzer stop and keep the input that led here.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "vorbalix fuzz: %s\n", what);
  std::abort();
}

// A last line without a newline counts, and a closing newline starts no further line: "a\nb" and
// "a\nb\n" both give 2, and an empty text gives 0.
size_t LineCount(const std::string& text) {
  size_t lines = 0;
  for (size_t start = 0; start < text.size(); ++lines) {
    const size_t end = text.find('\n', start);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vorbalix::app::Options options;
  std::vector<std::string> problems;
  vorbalix::app::ApplySettingsText(text, "f", &options, &problems);
  const size_t lines = LineCount(text);
  for (const std::string& p : problems) {
    size_t end = 0;
    if (p.rfind("f:", 0) != 0) Fail("a problem without the file's name");
    // Here end becomes the number of characters stoul read after "f:", so in "f:12: x" it is 2 and
    // ": " is looked for at 4. Without a number stoul throws, which also ends the run.
    const unsigned long line = std::stoul(p.substr(2), &end);
    if (line < 1 || line > lines || p.compare(2 + end, 2, ": ") != 0)
      Fail("a problem without a line of the file");
  }
  if (options.volume < 0 || options.volume > 100 || options.scale < 0 || options.scale > 16)
    Fail("a value out of its range was taken");

  // Taken from the size, so an input always gives the same window: 1000 bytes give no fullscreen,
  // width 343 and height 242.
  const vorbalix::app::RememberedWindow window{size % 2 == 1, 320 + static_cast<int>(size % 977),
                                               240 + static_cast<int>(size % 499)};
  const std::string kept = vorbalix::app::RememberInText(text, window);
  // Fresh options, so that the window's state can come only from the kept text.
  vorbalix::app::Options again;
  problems.clear();
  vorbalix::app::ApplySettingsText(kept, "f", &again, &problems);
  if (again.fullscreen != window.fullscreen || again.window_width != window.width ||
      again.window_height != window.height)
    Fail("the window's state does not read back");
  if (LineCount(kept) > lines + 2) Fail("lines were added beyond the two kept");
  // Writing the same window again must change nothing, or the file would alter with each run.
  if (vorbalix::app::RememberInText(kept, window) != kept) Fail("keeping is not stable");
  return 0;
}
