// Fuzzing the hall's submission reader: the body's checks, the display name's cleaning and the
// verifier's answer judged against the tables. Whatever comes in, a clean name is short, valid
// and stable, its page form holds no markup, and a judged entry stays within its fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hall/pages.h"
#include "hall/submission.h"
#include "platform/hashing.h"

namespace {

using namespace vorbalix::hall;

void Require(bool holds) {
  if (!holds) std::abort();
}

const Boards& Tables() {
  static const Boards boards = [] {
    Boards made;
    std::string error;
    made.Add(Board{"main", std::string(64, 'a'), std::string(64, 'b')}, &error);
    return made;
  }();
  return boards;
}

void CheckName(std::string_view raw) {
  const std::string clean = CleanName(raw);
  Require(CleanName(clean) == clean);
  Require(!CheckReplayBody(clean + "x").has_value());  // valid UTF-8 without NUL
  size_t letters = 0;
  for (const char c : clean) letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  Require(letters <= kNameLetters);
  const std::string shown = EscapeHtml(clean);
  Require(shown.find_first_of("<>\"'") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::optional<Refusal> refusal = CheckReplayBody(input);
  if (refusal) Require(refusal->status == 400 || refusal->status == 413);
  CheckName(input);
  const std::optional<Verdict> verdict = ReadVerdict(input);
  if (!verdict) return 0;
  const std::variant<Entry, Refusal> judged = Judge(*verdict, Tables(), std::nullopt);
  if (const Refusal* refused = std::get_if<Refusal>(&judged)) {
    Require(refused->status == 400 || refused->status == 413 || refused->status == 422 ||
            refused->status == 503);
    Require(!refused->reason.empty());
    return 0;
  }
  const Entry& entry = std::get<Entry>(judged);
  Require(verdict->status == 0 && entry.board == "main");
  Require(entry.score >= 0 && entry.score <= 0xFFFFFFFFLL);
  Require(entry.game_date.size() == 10 && entry.code.size() <= 10);
  Require(platform::IsSha256Hex(entry.game_key));  // one game, one key of the verifier's state
  CheckName(entry.name);
  return 0;
}
