// Feeds any bytes to the PCX reader as title.dat, twice: the second showing must be the first.
#include <cstdint>
#include <cstring>

#include "harness.h"
#include "screen/graph.h"
#include "screen/palette.h"

namespace {

using namespace vorbalix;

// One showing's result with copies of the screen, Table and the display palette. The next showing
// works on the same shared memory, so kept pointers would only compare that memory with itself.
struct Shown {
  uint8_t result;
  fuzz::Bytes screen;
  fuzz::Bytes table;
  fuzz::Bytes display;
};

Shown Show() {
  const uint8_t result = ReadPCX("title.dat");
  const uint8_t* screen = platform::FrameBuffer();
  const uint8_t* display = platform::TheMachine().display_palette();
  return {result, fuzz::Bytes(screen, screen + platform::kScreenBytes),
          fuzz::Bytes(Table, Table + 768), fuzz::Bytes(display, display + 768)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterWorkDir(argc, argv, "pcx");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshRun();
  // After FreshRun and this call the screen is expected to be all zero and Table to equal
  // kDefaultPalette; the short-header check below relies on both.
  initgraph();
  fuzz::WriteFile("title.dat", data, size);
  const Shown first = Show();
  // Size alone decides: one byte less than the header must give PCX_BAD_HEADER, while a header
  // with nothing after it must still give PCX_OK.
  if (size < sizeof PcxHeader) {
    // A header that cannot be read leaves the screen and the palette alone.
    if (first.result != PCX_BAD_HEADER) fuzz::Fail("a short header was not refused");
    const fuzz::Bytes blank(platform::kScreenBytes, 0);
    if (first.screen != blank || std::memcmp(Table, kDefaultPalette, 768) != 0) {
      fuzz::Fail("a refused picture changed the screen or the palette");
    }
  } else if (first.result != PCX_OK) {
    fuzz::Fail("a picture with a whole header was not shown");
  }
  // Nothing is reset or rewritten in between, so the second showing starts from what the first
  // left, and state carried over shows up as a difference.
  const Shown second = Show();
  if (second.result != first.result) fuzz::Fail("the second showing gave another result");
  if (second.screen != first.screen) fuzz::Fail("the second showing drew another screen");
  if (second.table != first.table || second.display != first.display) {
    fuzz::Fail("the second showing set another palette");
  }
  return 0;
}
