// A replay: reading and writing its lines around the key script they extend.
#include "replay/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/hashing.h"
#include "platform/parse_int.h"
#include "platform/virtual_ms.h"
#include "records/datafiles.h"

namespace vorbalix::replay {
namespace {

using platform::ScriptToken;

// On a failed parse *value keeps what it held, so the default a caller set beforehand survives.
template <typename T>
bool Number(std::string_view text, T* value) {
  const platform::ParsedInt<T> parsed = platform::ParseInt<T>(text);
  if (parsed) *value = parsed.value;
  return static_cast<bool>(parsed);
}

// Virtual ms as scripts write them ("1200", "1200.5"), to microseconds.
bool VirtualUs(std::string_view text, uint64_t* us) {
  // The script parser itself does the conversion, so a check line accepts just the times a script
  // does. "1200.5" becomes the line "@1200.5 end", whose single event is at 1200500 us. A text
  // that leaves any other number of events is refused.
  platform::Script probe;
  platform::ScriptError error;
  std::string line(1, '@');
  line.append(text).append(" end");
  if (!platform::ParseScript(line, &probe, &error) || probe.events.size() != 1) return false;
  *us = probe.events[0].at_us;
  return true;
}

// The match is exact: "Yes", "1" or an empty text is refused, and *value then stays unchanged.
bool YesNo(std::string_view text, bool* value) {
  if (text != "yes" && text != "no") return false;
  *value = text == "yes";
  return true;
}

// The first line that is neither empty nor only a comment.
std::string_view FirstLine(std::string_view text) {
  // A UTF-8 byte order mark is dropped here because it would otherwise count as the start of the
  // first word.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no newline left, the whole rest is taken away, which ends the loop after this line.
    // Otherwise the newline goes too, hence the + 1.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t start = line.find_first_not_of(" \t\r");
    if (start != std::string_view::npos && line[start] != '#') return line.substr(start);
  }
  return {};
}

// Takes the extension lines one at a time in the order of the text, then is asked once whether the
// replay is whole. What it has stored in the replay doubles as its memory: duplicates are found by
// looking there, so the replay must start out empty.
class LineReader {
 public:
  explicit LineReader(Replay* replay) : replay_(replay) {}

  bool Read(const platform::ExtensionLine& line, std::string* error) {
    std::vector<ScriptToken> tokens;
    if (!platform::SplitScriptLine(line.text, &tokens, error)) return false;
    const std::string& word = tokens[0].text;
    if (word == "vorbalix-replay") return Format(tokens, error);
    if (!format_seen_) {
      *error = "the vorbalix-replay line must come first";
      return false;
    }
    if (word == "program") return Program(tokens, error);
    if (word == "data") return Data(tokens, error);
    if (word == "file") return File(tokens, error);
    if (word == "found" || word == "busy") return Look(tokens, error);
    // Whatever matched no word above is read as a check line, so a new kind of line needs its
    // branch before this one.
    return Check(tokens, error);
  }

  // The result is whether *error is still empty, so the caller must pass it in empty. Each gap
  // overwrites the one before, and the last one found is reported. Of the data files just these
  // two must be named; for another one left out, the verifier falls back on its shipped copy if it
  // has one.
  bool Complete(std::string* error) const {
    if (replay_->program.empty()) *error = "no program line";
    for (const char* name : {"levels.dat", "colors.dat"}) {
      if (replay_->Data(name) == nullptr) *error = std::string("no data line for ") + name;
    }
    for (const char* name : kPlayerFileNames) {
      const auto& files = replay_->files;
      if (std::none_of(files.begin(), files.end(),
                       [&](const PlayerFile& f) { return f.name == name; }))
        *error = std::string("no file line for ") + name;
    }
    if (replay_->checks.empty()) *error = "no check line";
    return error->empty();
  }

 private:
  bool Format(const std::vector<ScriptToken>& tokens, std::string* error) {
    // The parse stands last in the condition, so a second format line is refused before it can
    // change the format already stored.
    if (format_seen_ || tokens.size() != 2 || !Number(tokens[1].text, &replay_->format)) {
      *error = "the vorbalix-replay line names one format version, once";
      return false;
    }
    format_seen_ = true;
    return true;
  }

  bool Program(const std::vector<ScriptToken>& tokens, std::string* error) {
    // A non-empty program is the mark that the line was seen. An empty version must therefore be
    // refused, or a second program line could follow it unnoticed.
    if (!replay_->program.empty() || tokens.size() != 2 || tokens[1].text.empty()) {
      *error = "the program line names one version, once";
      return false;
    }
    replay_->program = tokens[1].text;
    return true;
  }

  bool Data(const std::vector<ScriptToken>& tokens, std::string* error) {
    DataIdentity data;
    if (tokens.size() < 3 || tokens.size() > 4) {
      *error = "data takes a file name, its SHA-256 (or missing) and perhaps its bytes";
      return false;
    }
    data.name = tokens[1].text;
    // Replay::Data returns the first entry of a name, so a second one would be silently passed
    // over. The verifier looks up the listed names alone, so an unlisted one would have no effect
    // on the play.
    if (std::find(kDataFileNames.begin(), kDataFileNames.end(), data.name) ==
            kDataFileNames.end() ||
        replay_->Data(data.name) != nullptr) {
      *error = "data names a file the game does not read, or one named before: " + data.name;
      return false;
    }
    data.missing = tokens[2].text == "missing";
    // A missing file has no contents, so the word must end the line; with bytes after it the line
    // is refused. Any other third word has to be a digest.
    if (data.missing ? tokens.size() != 3 : !platform::IsSha256Hex(tokens[2].text)) {
      *error = "bad digest of " + data.name + " (64 lower-case hex digits, or missing)";
      return false;
    }
    if (!data.missing) data.sha256 = tokens[2].text;
    if (tokens.size() == 4) {
      data.bytes = platform::Base64Decode(tokens[3].text);
      // Hashing the bytes here ties them to the digest: the verifier later writes carried bytes
      // into its run directory without comparing them again.
      if (!data.bytes || platform::Sha256Hex(*data.bytes) != data.sha256) {
        *error = "the bytes of " + data.name + " are not base64 of the named digest";
        return false;
      }
    }
    replay_->data.push_back(std::move(data));
    return true;
  }

  bool File(const std::vector<ScriptToken>& tokens, std::string* error) {
    PlayerFile file;
    if (tokens.size() != 3) {
      *error = "file takes a name and its bytes in base64 (or unusable)";
      return false;
    }
    file.name = tokens[1].text;
    auto& files = replay_->files;
    // The verifier joins this name to its run directory and creates the file there, so no name
    // outside the list may get through. A repeated name would be created twice.
    if (std::find(kPlayerFileNames.begin(), kPlayerFileNames.end(), file.name) ==
            kPlayerFileNames.end() ||
        std::any_of(files.begin(), files.end(),
                    [&](const PlayerFile& f) { return f.name == file.name; })) {
      *error = "file names top.dat or games.dat, each once";
      return false;
    }
    // The word is tested before any decoding because its eight letters would also pass as base64.
    // An unusable file keeps empty bytes, and the verifier puts a directory in its place.
    file.unusable = tokens[2].text == "unusable";
    if (!file.unusable) {
      const std::optional<std::string> bytes = platform::Base64Decode(tokens[2].text);
      if (!bytes) {
        *error = "the bytes of " + file.name + " are not base64";
        return false;
      }
      file.bytes = *bytes;
    }
    files.push_back(std::move(file));
    return true;
  }

  // found NAME N BASE64, busy NAME N.
  bool Look(const std::vector<ScriptToken>& tokens, std::string* error) {
    FileLook look;
    look.busy = tokens[0].text == "busy";
    // The counts include the line's first word: "busy top.dat 2" has three, and a found line has
    // the bytes as its fourth.
    const size_t fields = look.busy ? 3 : 4;
    if (tokens.size() != fields ||
        std::find(kPlayerFileNames.begin(), kPlayerFileNames.end(), tokens[1].text) ==
            kPlayerFileNames.end() ||
        !Number(tokens[2].text, &look.n)) {
      *error = tokens[0].text + " takes top.dat or games.dat, the look's number" +
               (look.busy ? "" : " and the bytes in base64");
      return false;
    }
    look.name = tokens[1].text;
    // The bytes are left out of the comparison, so two found lines for the same read clash even
    // when their contents differ. Reads and locks are counted apart: "found top.dat 2 ..." and
    // "busy top.dat 2" may stand together.
    const auto same = [&](const FileLook& l) {
      return l.name == look.name && l.busy == look.busy && l.n == look.n;
    };
    if (std::any_of(replay_->looks.begin(), replay_->looks.end(), same)) {
      *error = tokens[0].text + " names the same look of " + look.name + " twice";
      return false;
    }
    if (!look.busy) {
      const std::optional<std::string> bytes = platform::Base64Decode(tokens[3].text);
      // One limit, that of the games file, holds for both names.
      if (!bytes || bytes->size() > static_cast<size_t>(kGamesFileBytes)) {
        *error = "the bytes found of " + look.name + " are not base64 of at most a file";
        return false;
      }
      look.bytes = *bytes;
    }
    replay_->looks.push_back(std::move(look));
    return true;
  }

  bool Check(const std::vector<ScriptToken>& tokens, std::string* error);

  // Not owned; it must outlive the reader.
  Replay* replay_;
  bool format_seen_ = false;
};

// check GAME POINT, then pairs of a field and its value.
bool LineReader::Check(const std::vector<ScriptToken>& tokens, std::string* error) {
  GameFacts facts;
  size_t game = 0;
  // Three leading words and then pairs make the count odd: "check 0 end score 1200" has five. The
  // number must equal how many checks are stored already, so a check's index in the vector is its
  // game's number, which the verifier uses to find what a game should have done.
  if (tokens.size() < 3 || tokens.size() % 2 != 1 || !Number(tokens[1].text, &game) ||
      game != replay_->checks.size() ||
      (tokens[2].text != "end" && tokens[2].text != "completion")) {
    *error = "check takes the game's number (0, 1, ... in order), end or completion, and fields";
    return false;
  }
  facts.point = tokens[2].text == "end" ? CheckPoint::kEnd : CheckPoint::kCompletion;
  // Collecting the pairs first lets the fields come in any order and shows a repeated one, since
  // emplace does not replace an entry.
  std::map<std::string, std::string> fields;
  for (size_t k = 3; k + 1 < tokens.size(); k += 2) {
    if (!fields.emplace(tokens[k].text, tokens[k + 1].text).second) {
      *error = "check gives " + tokens[k].text + " twice";
      return false;
    }
  }
  // Fails when the field is absent or its value does not parse. The first failure's message is
  // kept, so the error names the earliest bad field in the order of the calls below, not in the
  // order of the line.
  const auto take = [&](const char* key, auto parse) {
    const auto it = fields.find(key);
    if (it != fields.end() && parse(it->second)) return true;
    if (error->empty()) *error = std::string("check lacks a good ") + key;
    return false;
  };
  // Parsed ahead because take passes on just a bool, while the date itself is needed at the end.
  const std::optional<platform::Date> date =
      fields.count("date") ? platform::ParseDate(fields["date"]) : std::nullopt;
  bool ok = take("score", [&](const std::string& v) { return Number(v, &facts.score); });
  // The call stands left of && ok so that it runs even after an earlier field has failed.
  ok = take("level", [&](const std::string& v) { return Number(v, &facts.level); }) && ok;
  ok = take("mazes", [&](const std::string& v) { return Number(v, &facts.mazes); }) && ok;
  ok = take("completed", [&](const std::string& v) { return YesNo(v, &facts.completed); }) && ok;
  // A lone "-" stands for no code, as CheckLine writes it, so that the field still has a value to
  // pair with.
  ok = take("code",
            [&](const std::string& v) {
              facts.code = v == "-" ? "" : v;
              return true;
            }) &&
       ok;
  ok = take("name",
            [&](const std::string& v) {
              facts.name = v;
              return true;
            }) &&
       ok;
  ok = take("table", [&](const std::string& v) { return YesNo(v, &facts.entered_table); }) && ok;
  ok = take("date", [&](const std::string&) { return date.has_value(); }) && ok;
  ok = take("start", [&](const std::string& v) { return VirtualUs(v, &facts.start_us); }) && ok;
  ok = take("end", [&](const std::string& v) { return VirtualUs(v, &facts.end_us); }) && ok;
  ok = take("frames", [&](const std::string& v) { return Number(v, &facts.frames); }) && ok;
  ok = take("loaded", [&](const std::string& v) { return YesNo(v, &facts.loaded); }) && ok;
  ok = take("new", [&](const std::string& v) { return YesNo(v, &facts.new_game); }) && ok;
  ok = take("digest",
            [&](const std::string& v) {
              facts.digest = v;
              return platform::IsSha256Hex(v);
            }) &&
       ok;
  // Nothing is stored from a line with a bad field. Past this point the date surely has a value,
  // since its take would have failed otherwise.
  if (!ok) return false;
  facts.date = *date;
  replay_->checks.push_back(std::move(facts));
  return true;
}

std::string Ms(uint64_t us) {
  return platform::FormatVirtualMs(us);
}

// The counterpart of LineReader::Check, which demands each field written here. A field added to
// one must be added to the other, and to GameFacts, whose comparison decides a verification.
std::string CheckLine(size_t game, const GameFacts& f) {
  const auto yes = [](bool b) { return b ? "yes" : "no"; };
  std::string line =
      "check " + std::to_string(game) + (f.point == CheckPoint::kEnd ? " end" : " completion");
  line += " score " + std::to_string(f.score) + " level " + std::to_string(f.level) + " mazes " +
          std::to_string(f.mazes) + " completed " + yes(f.completed);
  line += " code " + (f.code.empty() ? std::string("-") : f.code);
  // The name is typed by the player and may hold spaces, so it is quoted to stay one word.
  line += " name " + platform::QuoteScriptText(f.name) + " table " + yes(f.entered_table);
  line += " date " + DateText(f.date) + " start " + Ms(f.start_us) + " end " + Ms(f.end_us);
  line += " frames " + std::to_string(f.frames) + " loaded " + yes(f.loaded) + " new " +
          yes(f.new_game) + " digest " + f.digest;
  return line + "\n";
}

}  // namespace

// Null means that no data line named the file, which differs from an entry marked missing. The
// pointer goes stale when data grows.
const DataIdentity* Replay::Data(std::string_view name) const {
  for (const DataIdentity& d : data) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

std::string DateText(const platform::Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                unsigned{date.day});
  return text;
}

// Goes from the cheapest test to the dearest: size, first line, format version, script, extension
// lines, then wholeness and length. On a refusal *replay may be partly filled, and the verifier
// still reports from it.
bool ReadReplay(std::string_view text, Replay* replay, Refusal* refusal) {
  *replay = Replay{};
  replay->format = 0;  // none named yet
  if (text.size() > kMaxReplayBytes) {
    refusal->reason = "larger than 4 MiB";
    return false;
  }
  std::vector<ScriptToken> first;
  std::string error;
  // Looked at before the script is parsed, so that some other kind of file is called "not a
  // replay" instead of being blamed for a bad line.
  if (!platform::SplitScriptLine(FirstLine(text), &first, &error) || first.empty() ||
      first[0].quoted || first[0].text != "vorbalix-replay") {
    refusal->reason = "not a replay";
    return false;
  }
  int format = 0;
  if (first.size() != 2 || !Number(first[1].text, &format)) {
    refusal->reason = "not a replay: the vorbalix-replay line names no format version";
    return false;
  }
  // Stored before the comparison, so a refusal for an unknown version can still report which one
  // was named.
  replay->format = format;
  if (format != kFormatVersion) {
    refusal->reason = "unknown format version " + std::to_string(format);
    return false;
  }
  platform::ScriptError script_error;
  if (!platform::ParseScript(text, &replay->script, &script_error)) {
    refusal->reason = "bad line " + std::to_string(script_error.line) + ": " + script_error.message;
    return false;
  }
  LineReader reader(replay);
  for (const platform::ExtensionLine& line : replay->script.extensions) {
    if (!reader.Read(line, &error)) {
      refusal->reason = "bad line " + std::to_string(line.line) + ": " + error;
      return false;
    }
  }
  platform::Script& script = replay->script;
  // Each successful Read has left error empty, as Complete needs it.
  if (!reader.Complete(&error)) {
    refusal->reason = "not a whole replay: " + error;
    return false;
  }
  // Verifier::Play dereferences all three without a test of its own.
  if (!script.seed || !script.date || !script.tick) {
    refusal->reason = "not a whole replay: it must name its seed, date and tick";
    return false;
  }
  // Takes the last event as the latest, so it relies on the events being in order of time. A
  // replay of exactly 24 hours, 86400000000 us, still passes.
  const uint64_t last_us = script.events.empty() ? 0 : script.events.back().at_us;
  const auto late = [](const GameFacts& f) { return f.end_us > kMaxVirtualUs; };
  if (last_us > kMaxVirtualUs || std::any_of(replay->checks.begin(), replay->checks.end(), late)) {
    refusal->reason = "longer than 24 hours of virtual time";
    return false;
  }
  // A replay is played, never obeyed: it writes no screenshots and kills nothing.
  std::erase_if(script.events, [](const platform::ScriptEvent& e) {
    return e.kind == platform::EventKind::kShot || e.kind == platform::EventKind::kCrash;
  });
  // Their contents are in the replay's own fields by now.
  script.extensions.clear();
  return true;
}

// The format line has to come first, since the reader refuses a text that begins with anything
// else.
std::string WriteReplay(const Replay& replay) {
  std::string out = "vorbalix-replay " + std::to_string(replay.format) + "\n";
  out += "program " + replay.program + "\n";
  for (const DataIdentity& d : replay.data) {
    out += "data " + d.name + " " + (d.missing ? std::string("missing") : d.sha256);
    if (d.bytes) out.append(1, ' ').append(platform::Base64Encode(*d.bytes));
    out += "\n";
  }
  for (const PlayerFile& f : replay.files) {
    out += "file " + f.name + " " +
           (f.unusable ? std::string("unusable") : platform::Base64Encode(f.bytes));
    out += "\n";
  }
  for (const FileLook& l : replay.looks) {
    out += (l.busy ? "busy " : "found ") + l.name + " " + std::to_string(l.n);
    if (!l.busy) out.append(1, ' ').append(platform::Base64Encode(l.bytes));
    out += "\n";
  }
  // The events but the last end, then the checks, then the end: a reader sees the games' results
  // beside the keys that made them.
  platform::Script script = replay.script;
  script.extensions.clear();
  std::optional<platform::ScriptEvent> end;
  // Just a closing end event is held back. Without one, the check lines finish the text.
  if (!script.events.empty() && script.events.back().kind == platform::EventKind::kEnd) {
    end = script.events.back();
    script.events.pop_back();
  }
  out += platform::FormatScript(script);
  // The index is written as the game's number, which gives the unbroken count from 0 that the
  // reader insists on.
  for (size_t k = 0; k < replay.checks.size(); ++k) out += CheckLine(k, replay.checks[k]);
  if (end) out.append(1, '@').append(Ms(end->at_us)).append(" end\n");
  return out;
}

}  // namespace vorbalix::replay
