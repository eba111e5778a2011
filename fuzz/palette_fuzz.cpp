// Feeds any bytes to the palette reader as palette.dat.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "harness.h"
#include "screen/palette.h"

using namespace vorbalix;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterWorkDir(argc, argv, "palette");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshRun();
  fuzz::WriteFile("palette.dat", data, size);
  ReadPalette();
  // The bytes read replace the start of Table, the rest keeps the default; bytes past 768 go.
  const size_t read = std::min<size_t>(size, 768);
  if (read > 0 && std::memcmp(Table, data, read) != 0) fuzz::Fail("Table is not the file's");
  if (std::memcmp(Table + read, kDefaultPalette + read, 768 - read) != 0) {
    fuzz::Fail("a short palette.dat changed the rest of Table");
  }
  const uint8_t* display = platform::TheMachine().display_palette();
  for (size_t k = 0; k < 768; ++k) {
    if (display[k] != (Table[k] & 0x3F)) fuzz::Fail("the display palette is not Table");
  }
  return 0;
}
