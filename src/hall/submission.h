// The submission reader: what a POST may hand to the verifier, the display name, and the
// verifier's verdict turned into an entry or a refusal. Every byte here comes from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hall/boards.h"
#include "hall/entry.h"

namespace vorbalix::hall {

// A replay of a long game is a few hundred kilobytes; the verifier itself takes up to 4 MiB.
constexpr size_t kReplayLimit = 1 << 20;
// As many letters as a display name keeps; the game's own name entry takes fewer.
constexpr size_t kNameLetters = 32;

// Why a submission is not entered, with the HTTP status that says so (400, 413, 422).
struct Refusal {
  int status = 422;
  std::string reason;
};

// Nullopt when `body` may go to the verifier: not empty, at most kReplayLimit bytes, text (UTF-8
// without NUL), as every replay is.
std::optional<Refusal> CheckReplayBody(std::string_view body);

// The name as the pages show it: UTF-8 of the Basic Multilingual Plane without control,
// direction or invisible characters, spaces collapsed and trimmed, at most kNameLetters letters.
// Malformed UTF-8 leaves out the bytes it spoils.
std::string CleanName(std::string_view raw);

struct VerifiedGame {
  int64_t score = 0;
  int level = 0;
  int mazes = 0;
  bool completed = false;
  std::string code;  // empty when the completion screen was not reached
  std::string name;
  std::string date;  // YYYY-MM-DD
  bool loaded = false;
  bool new_game = true;
  std::string digest;             // the state at its check point
  std::string completion_digest;  // the state at its completion screen; empty when none
};

struct Verdict {
  int status = 2;  // 0 reproduced, 1 does not reproduce, 2 refused before play
  std::string program;
  std::string levels_sha, colors_sha;
  std::vector<VerifiedGame> games;
  std::string error;     // the verifier's reason on status 2
  int parted_game = -1;  // on status 1: where the replay stopped matching
  int64_t parted_ms = -1;
};

// One JSON line of the verifier; nullopt when it is not a verdict as the verifier writes them
// (then the worker that wrote it is not trusted either).
std::optional<Verdict> ReadVerdict(std::string_view line);

// The entry a verdict proves: the game the replay was kept for (its last), on a known table, with
// `name` or else the name typed in that game, keyed by the state digest at the game's completion
// screen, else at its end (comments, or the point where a replay of the game was kept, change
// neither). Refused: a replay that did not reproduce or was
// refused by the verifier, one without a game, one with a game loaded from a saved game, one whose
// first or last game did not start from the menu's new game, one on data files no table has.
std::variant<Entry, Refusal> Judge(const Verdict& verdict, const Boards& boards,
                                   const std::optional<std::string>& name);

}  // namespace vorbalix::hall
