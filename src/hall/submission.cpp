// The submission reader: the body's first checks, the name's cleaning and the verdict's judgement.
#include "hall/submission.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "hall/json_number.h"
#include "platform/cp866.h"
#include "platform/hashing.h"

namespace vorbalix::hall {
namespace {

using nlohmann::json;

// Characters that would let a name reorder, hide or fake the text around it on a page.
bool IsInvisibleOrDirection(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || c == 0x061C || c == 0x00AD || c == 0x034F ||
         (c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0xFE00 && c <= 0xFE0F);
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsSpace(char32_t c) {
  return c == ' ' || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    if (text[i] == '\0') return false;
    const char32_t c = cp866::DecodeUtf8(text, i);
    if (c == 0xFFFD && text.substr(at, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

bool IsDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool IsCode(std::string_view text) {
  if (text.size() > 10) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole number of the verifier's answer within [low, high]; anything else is a broken answer.
int64_t Whole(const json& value, int64_t low, int64_t high) {
  const std::optional<int64_t> number = WholeNumber(value, low, high);
  if (!number) throw std::out_of_range("not a whole number in its range");
  return *number;
}

// A game of the verifier's answer; nullopt (or out_of_range) when a field is missing or out of
// its range.
std::optional<VerifiedGame> ReadGame(const json& game) {
  VerifiedGame read;
  read.score = Whole(game.at("score"), 0, 0xFFFFFFFFLL);
  read.level = static_cast<int>(Whole(game.at("level"), 0, 10000));
  read.mazes = static_cast<int>(Whole(game.at("mazes"), 0, 10000));
  read.completed = game.at("completed").get<bool>();
  const json& code = game.at("code");
  read.code = code.is_null() ? std::string() : code.get<std::string>();
  read.name = game.at("name").get<std::string>();
  read.date = game.at("date").get<std::string>();
  read.loaded = game.at("loaded").get<bool>();
  read.new_game = game.at("new_game").get<bool>();
  read.digest = game.at("digest").get<std::string>();
  const json& completion = game.at("completion_digest");
  read.completion_digest = completion.is_null() ? std::string() : completion.get<std::string>();
  if (!platform::IsSha256Hex(read.digest) ||
      !(completion.is_null() || platform::IsSha256Hex(read.completion_digest))) {
    return std::nullopt;
  }
  if (read.score < 0 || read.score > 0xFFFFFFFFLL || read.level < 0 || read.level > 10000 ||
      read.mazes < 0 || read.mazes > 10000 || !IsDate(read.date) || !IsCode(read.code) ||
      (code.is_string() && read.code.empty()) || read.name.size() > 1000) {
    return std::nullopt;
  }
  return read;
}

Verdict ReadVerdictFields(const json& answer) {
  Verdict verdict;
  verdict.status = static_cast<int>(Whole(answer.at("status"), 0, 2));
  verdict.program = answer.at("program").get<std::string>();
  if (verdict.status == 2) {
    verdict.error = answer.at("error").get<std::string>();
    return verdict;
  }
  const json& data = answer.at("data");
  verdict.levels_sha = data.at("levels").get<std::string>();
  verdict.colors_sha = data.at("colors").get<std::string>();
  for (const json& game : answer.at("games")) {
    const std::optional<VerifiedGame> read = ReadGame(game);
    if (!read) throw std::out_of_range("game");
    verdict.games.push_back(*read);
  }
  // A play that parts from its record says where; one that failed inside the game says why.
  const json& parted = answer.at("parted");
  if (verdict.status == 1 && parted.is_object()) {
    verdict.parted_game = static_cast<int>(Whole(parted.at("game"), 0, 1'000'000));
    // Virtual milliseconds with up to three decimals, within a virtual year of the verifier's.
    const double ms = parted.at("ms").get<double>();
    if (!(ms >= 0 && ms <= 1e12)) throw std::out_of_range("parted");
    verdict.parted_ms = static_cast<int64_t>(ms);
  } else if (verdict.status == 1) {
    verdict.error = answer.at("error").get<std::string>();
  }
  return verdict;
}

// The verifier's reasons that mean the file is no replay of this format at all.
bool IsMalformed(std::string_view reason) {
  for (const std::string_view start :
       {"not a replay", "unknown format version", "bad line", "not a whole replay", "bad frame"}) {
    if (reason.starts_with(start)) return true;
  }
  return false;
}

// The verifier could not make its own directory or files: the hall's fault, not the replay's.
bool IsScratchFault(std::string_view reason) {
  return reason.starts_with("cannot make a scratch") || reason.starts_with("no scratch") ||
         reason.starts_with("cannot go into the scratch") ||
         (reason.starts_with("cannot write") && reason.ends_with("scratch directory"));
}

Refusal RefusalOfVerifier(const Verdict& verdict) {
  if (verdict.status == 1) {
    if (verdict.parted_game < 0) {
      return {422, "the replay does not reproduce: " + CleanName(verdict.error)};
    }
    return {422, "the replay does not reproduce: game " + std::to_string(verdict.parted_game + 1) +
                     " parts from its record at " + std::to_string(verdict.parted_ms) + " ms"};
  }
  const std::string reason = CleanName(verdict.error).empty() ? "refused" : verdict.error;
  if (IsScratchFault(reason)) return {503, "the verifier could not play it now: " + reason};
  const int status = IsMalformed(reason) ? 400 : reason.starts_with("larger than") ? 413 : 422;
  return {status, "the verifier refused the replay: " + reason};
}

}  // namespace

std::optional<Refusal> CheckReplayBody(std::string_view body) {
  if (body.empty()) return Refusal{400, "the request's body holds no replay"};
  if (body.size() > kReplayLimit) return Refusal{413, "a replay is at most 1 MiB"};
  if (!IsValidUtf8(body)) return Refusal{400, "not a replay: a replay is UTF-8 text"};
  return std::nullopt;
}

std::string CleanName(std::string_view raw) {
  std::string clean;
  size_t letters = 0;
  bool space_pending = false;
  for (size_t i = 0; i < raw.size() && letters < kNameLetters;) {
    const char32_t c = cp866::DecodeUtf8(raw, i);
    if (IsSpace(c) || c == '\t' || c == '\n' || c == '\r') {
      space_pending = !clean.empty();
      continue;
    }
    if (IsControl(c) || IsInvisibleOrDirection(c) || c == 0xFFFD || c > 0xFFFF ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      continue;
    }
    if (space_pending && letters + 1 < kNameLetters) {
      clean += ' ';
      ++letters;
    }
    space_pending = false;
    clean += cp866::EncodeUtf8(c);
    ++letters;
  }
  return clean;
}

std::optional<Verdict> ReadVerdict(std::string_view line) {
  const json answer = json::parse(line, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
  try {
    return ReadVerdictFields(answer);
  } catch (const json::exception&) {
    return std::nullopt;
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

std::variant<Entry, Refusal> Judge(const Verdict& verdict, const Boards& boards,
                                   const std::optional<std::string>& name) {
  if (verdict.status != 0) return RefusalOfVerifier(verdict);
  if (verdict.games.empty()) return Refusal{422, "the replay holds no finished game"};
  for (const VerifiedGame& game : verdict.games) {
    if (game.loaded) return Refusal{422, "a game loaded from a saved game cannot be proven"};
  }
  // The game a replay was kept for is its last; the games before it have replays of their own,
  // so entering the best of them would enter one game twice.
  const VerifiedGame* kept = &verdict.games.back();
  if (!verdict.games.front().new_game || !kept->new_game) {
    return Refusal{422, "the replay's game does not start from the menu's new game"};
  }
  const Board* board = boards.ForData(verdict.levels_sha, verdict.colors_sha);
  if (board == nullptr) {
    return Refusal{422, "the replay was played on data files this hall has no table for"};
  }
  Entry entry;
  entry.board = board->name;
  entry.score = kept->score;
  entry.level = kept->level;
  entry.mazes = kept->mazes;
  entry.completed = kept->completed;
  entry.code = kept->code;
  entry.name = CleanName(name.value_or(kept->name));
  entry.game_date = kept->date;
  entry.program = CleanName(verdict.program);
  entry.game_key = kept->completion_digest.empty() ? kept->digest : kept->completion_digest;
  return entry;
}

}  // namespace vorbalix::hall
