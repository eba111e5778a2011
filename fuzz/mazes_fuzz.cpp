// Feeds any text to the editor as a maze source: read as its folder is read, checked and named
// in Russian, painted with every tool, and written as a source that reads back the same maze.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mazes_property.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = vorbalix::fuzz::MazeSourceFault(data, size);
  if (fault.empty()) return 0;
  std::fprintf(stderr, "%s\n", fault.c_str());
  std::abort();
}
