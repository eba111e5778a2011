// Feeds any text to the replay reader; what it reads must be written and read back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "harness.h"
#include "replay/replay_file.h"

namespace {

using vorbalix::replay::Refusal;
using vorbalix::replay::Replay;

// Sizes are compared before the element loops, because each loop takes its bound from one side and
// indexes both. Script events are compared by time, kind and key.
bool SameReplay(const Replay& a, const Replay& b) {
  if (a.format != b.format || a.program != b.program || a.checks != b.checks) return false;
  if (a.data.size() != b.data.size() || a.files.size() != b.files.size()) return false;
  for (size_t k = 0; k < a.data.size(); ++k) {
    if (a.data[k].name != b.data[k].name || a.data[k].sha256 != b.data[k].sha256 ||
        a.data[k].missing != b.data[k].missing || a.data[k].bytes != b.data[k].bytes)
      return false;
  }
  for (size_t k = 0; k < a.files.size(); ++k) {
    if (a.files[k].name != b.files[k].name || a.files[k].bytes != b.files[k].bytes ||
        a.files[k].unusable != b.files[k].unusable)
      return false;
  }
  const auto& x = a.script.events;
  const auto& y = b.script.events;
  if (a.script.seed != b.script.seed || a.script.tick != b.script.tick ||
      a.script.date != b.script.date || x.size() != y.size())
    return false;
  for (size_t k = 0; k < x.size(); ++k) {
    if (x[k].at_us != y[k].at_us || x[k].kind != y[k].kind || x[k].key.scan != y[k].key.scan ||
        x[k].key.chr != y[k].key.chr)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  vorbalix::fuzz::EnterWorkDir(argc, argv, "replay");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Replay replay;
  Refusal refusal;
  // A refused text ends the run as a normal outcome, provided the reader gave a reason. Only an
  // accepted text goes on to the round trip.
  if (!vorbalix::replay::ReadReplay(text, &replay, &refusal)) {
    if (refusal.reason.empty()) vorbalix::fuzz::Fail("a refusal without a reason");
    return 0;
  }
  // The round trip goes text, replay, written, again. The input itself is not compared with the
  // written text, since two spellings may read to one replay.
  const std::string written = vorbalix::replay::WriteReplay(replay);
  Replay again;
  if (!vorbalix::replay::ReadReplay(written, &again, &refusal)) {
    // The written text is printed first because Fail aborts, and the saved input alone would not
    // show what the writer made of it.
    std::fprintf(stderr, "written replay refused: %s\n%s", refusal.reason.c_str(), written.c_str());
    vorbalix::fuzz::Fail("a written replay does not read back");
  }
  if (!SameReplay(replay, again)) vorbalix::fuzz::Fail("a replay reads back otherwise");
  // Writing must reach a fixed point after one pass. Comparing the texts also catches a difference
  // in anything the writer puts out that SameReplay does not look at.
  if (vorbalix::replay::WriteReplay(again) != written)
    vorbalix::fuzz::Fail("writing is not stable");
  return 0;
}
