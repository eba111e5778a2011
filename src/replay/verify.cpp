// The verifier: a replay played headless in a scratch directory, its check lines compared.
#include "replay/verify.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "game/entry.h"
#include "game/program_state.h"
#include "platform/cp866.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/program_name.h"
#include "platform/virtual_ms.h"
#include "replay/file_looks.h"
#include "replay/game_log.h"

namespace vorbalix::replay {
namespace {

namespace fs = std::filesystem;

// Ends the play of a replay from inside the game once its result is known.
struct Decided {};

bool WriteBytes(const fs::path& path, const std::string& bytes) {
  // Scratch: nothing needs these after a crash, so they are not synced.
  return platform::WriteNewFile(path.c_str(), bytes.data(), bytes.size(), 0600, /*synced=*/false);
}

std::string MsNumber(uint64_t us) {
  return platform::FormatVirtualMs(us);
}

// Goes into a directory for the life of the object and back out of it.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& dir)
      : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    entered_ = ::chdir(dir.c_str()) == 0;
  }
  ~InDirectory() {
    if (back_ >= 0) {
      if (::fchdir(back_) != 0)
        std::perror((platform::MessagePrefix() + "cannot go back after a replay").c_str());
      ::close(back_);
    }
  }
  bool entered() const { return entered_; }

 private:
  int back_;
  bool entered_ = false;
};

// The game's syncs made no-ops for the life of the object: a verification's files are scratch,
// thrown away after it, and a sync would only wait for the disk. The game itself never has this.
class NoSyncs {
 public:
  NoSyncs() : saved_(platform::FileSyncer) {
    platform::FileSyncer = [](int) { return 0; };
  }
  ~NoSyncs() { platform::FileSyncer = saved_; }
  NoSyncs(const NoSyncs&) = delete;
  NoSyncs& operator=(const NoSyncs&) = delete;

 private:
  int (*saved_)(int);
};

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = cp866::DecodeUtf8(utf8, i);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += cp866::EncodeUtf8(0xFFFD);
    } else {
      out += cp866::EncodeUtf8(c);
    }
  }
  return out + "\"";
}

Verifier::Verifier(const VerifierSetup& setup)
    : program_version_(setup.program_version),
      shipped_(ReadShippedData(setup.data_dir)),
      make_backend_(setup.make_backend),
      play_to_end_(setup.play_to_end) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vorbalix-verify-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) {
    root_ = pattern;
    run_ = root_ / "run";
    KeepShippedCopies();
  }
}

// The shipped data files written once beside the runs, each run given links to them: the game
// only ever reads its data files, so a run cannot change what the next one finds.
void Verifier::KeepShippedCopies() {
  std::error_code error;
  const fs::path dir = root_ / "shipped";
  if (!fs::create_directory(dir, error)) return;
  for (const ShippedData::File& file : shipped_.files) {
    struct stat info {};
    const fs::path copy = dir / file.name;
    if (!file.sha256.empty() && WriteBytes(copy, file.bytes) && ::lstat(copy.c_str(), &info) == 0)
      shipped_copies_.push_back({file.name, info.st_dev, info.st_ino});
  }
}

const Verifier::ShippedCopy* Verifier::CopyOf(std::string_view name) const {
  for (const ShippedCopy& copy : shipped_copies_) {
    if (copy.name == name) return &copy;
  }
  return nullptr;
}

// Whether `name` in the run is still the link to its shipped copy that an earlier run was given.
bool Verifier::IsShippedLink(const std::string& name) const {
  const ShippedCopy* copy = CopyOf(name);
  struct stat info {};
  return copy != nullptr && ::lstat((run_ / name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_dev == copy->device && info.st_ino == copy->inode;
}

// Empties the run directory (made when missing) of what the last run left, but for the links to
// the shipped data among `wanted`: those stay for this run and are named in `kept`. Unlinking and
// linking the same files again for every run cost more than the rest of a short game's run.
bool Verifier::ClearRun(const std::vector<std::string>& wanted, std::vector<std::string>* kept) {
  std::error_code error;
  if (!fs::create_directory(run_, error) && error) return false;
  std::vector<fs::path> gone;
  for (fs::directory_iterator it(run_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end() && IsShippedLink(name)) {
      kept->push_back(name);
    } else {
      gone.push_back(it->path());
    }
  }
  for (const fs::path& path : gone) {
    if (!error) fs::remove_all(path, error);
  }
  return !error;
}

// A data file into the run: a link to the shipped copy when these are its bytes, else written.
bool Verifier::PutDataFile(const std::string& name, const std::string& bytes, bool shipped) {
  if (shipped && CopyOf(name) != nullptr) {
    std::error_code error;
    fs::create_hard_link(root_ / "shipped" / name, run_ / name, error);
    if (!error) return true;
  }
  return WriteBytes(run_ / name, bytes);
}

Verifier::~Verifier() {
  std::error_code error;
  if (!root_.empty()) fs::remove_all(root_, error);
}

// The scratch directory as the run found its own: the data files (the replay's bytes, else the
// shipped ones of the same digest), top.dat and games.dat as they were, nothing else.
bool Verifier::Prepare(const Replay& replay, Verdict* verdict) {
  struct Placed {
    std::string name;
    const std::string* bytes;
    bool shipped;
  };
  std::vector<Placed> placed;
  std::vector<std::string> links;
  verdict->shipped = true;
  for (const char* name : kDataFileNames) {
    const DataIdentity* data = replay.Data(name);
    const ShippedData::File* ours = shipped_.Find(name);
    const bool is_ours = ours != nullptr && !ours->sha256.empty() &&
                         (data == nullptr || (!data->missing && data->sha256 == ours->sha256));
    if ((std::string_view(name) == "levels.dat" || std::string_view(name) == "colors.dat") &&
        !is_ours) {
      verdict->shipped = false;
    }
    if (data != nullptr && data->missing) continue;
    const std::string* bytes = data != nullptr && data->bytes ? &*data->bytes : nullptr;
    if (bytes == nullptr && is_ours) bytes = &ours->bytes;
    if (bytes == nullptr && data == nullptr) continue;  // neither named nor shipped
    if (bytes == nullptr) {
      verdict->error = std::string(name) + " of the replay is not this program's shipped one " +
                       "and the replay does not carry it";
      return false;
    }
    const bool shipped = ours != nullptr && bytes == &ours->bytes;
    placed.push_back({name, bytes, shipped});
    if (shipped) links.emplace_back(name);
  }
  std::vector<std::string> kept;
  if (!ClearRun(links, &kept)) {
    verdict->error = "cannot clear the scratch directory";
    return false;
  }
  for (const Placed& file : placed) {
    if (std::find(kept.begin(), kept.end(), file.name) != kept.end()) continue;
    if (!PutDataFile(file.name, *file.bytes, file.shipped)) {
      verdict->error = "cannot write " + file.name + " in the scratch directory";
      return false;
    }
  }
  std::error_code error;
  for (const PlayerFile& file : replay.files) {
    // A directory in its place: the game cannot use it, as the run could not.
    const bool made = file.unusable ? fs::create_directory(run_ / file.name, error)
                                    : WriteBytes(run_ / file.name, file.bytes);
    if (!made) {
      verdict->error = "cannot write " + file.name + " in the scratch directory";
      return false;
    }
  }
  return true;
}

void Verifier::Play(const Replay& replay, Verdict* verdict) {
  const std::vector<GameFacts>& checks = replay.checks;
  const auto part = [&](size_t game) {
    verdict->status = 1;
    verdict->parted = Parted{game, platform::TheMachine().now_us()};
    throw Decided{};
  };
  platform::MachineOptions options;
  options.seed = *replay.script.seed;
  options.date = *replay.script.date;
  options.tick = *replay.script.tick;
  options.max_us = kMaxVirtualUs;
  options.record = false;
  options.log_sound = false;
  ResetProgramState();
  platform::InstallMachine(
      std::make_unique<platform::Machine>(make_backend_(), options, replay.script));
  // What another game did to the files in the run is given back from the files' opening on.
  std::unique_ptr<FileLooks> looks;
  std::string completion_digest;  // of the game under way
  GameLog log({[&] { looks = std::make_unique<FileLooks>(replay.looks); },
               [&](size_t game, const GameFacts& facts) {
                 if (game >= checks.size()) part(game);
                 const GameFacts& expected = checks[game];
                 if (facts.point == CheckPoint::kCompletion) completion_digest = facts.digest;
                 // A completion screen of a game checked at its end is only a step on the way.
                 if (facts.point == CheckPoint::kCompletion && expected.point == CheckPoint::kEnd)
                   return;
                 if (!(facts == expected)) part(game);
                 verdict->games.push_back(facts);
                 verdict->completion_digests.push_back(std::exchange(completion_digest, {}));
                 if (game + 1 == checks.size() && !play_to_end_) throw Decided{};
               }});
  try {
    VorbMain();
  } catch (const Decided&) {
  } catch (const platform::RunEnded&) {
  } catch (const std::exception& e) {
    verdict->status = 1;
    verdict->error = e.what();
  }
  ResetProgramState();
  if (verdict->status == 0 && verdict->games.size() < checks.size()) {
    verdict->status = 1;
    verdict->parted = Parted{verdict->games.size(), platform::TheMachine().now_us()};
  }
}

Verdict Verifier::Verify(std::string_view bytes) {
  Verdict verdict;
  Refusal refusal;
  if (!ReadReplay(bytes, &verdict.replay, &refusal)) {
    verdict.status = 2;
    verdict.error = refusal.reason;
    return verdict;
  }
  if (root_.empty()) {
    verdict.status = 2;
    verdict.error = "no scratch directory could be made";
    return verdict;
  }
  if (!Prepare(verdict.replay, &verdict)) {
    verdict.status = 2;
    return verdict;
  }
  {
    const NoSyncs scratch;
    InDirectory inside(run_);
    if (!inside.entered()) {
      verdict.status = 2;
      verdict.error = "cannot go into the scratch directory";
      return verdict;
    }
    Play(verdict.replay, &verdict);
  }
  // What the run left is cleared by the next one, and by the verifier's end.
  return verdict;
}

std::string Verifier::Json(const Verdict& v) const {
  const auto yes = [](bool b) { return b ? "true" : "false"; };
  const DataIdentity* levels = v.replay.Data("levels.dat");
  const DataIdentity* colors = v.replay.Data("colors.dat");
  const auto digest = [](const DataIdentity* d) {
    return JsonString(d != nullptr ? d->sha256 : "");
  };
  std::string out = "{\"format\":" + std::to_string(v.replay.format) +
                    ",\"program\":" + JsonString(v.replay.program) +
                    ",\"status\":" + std::to_string(v.status) +
                    ",\"data\":{\"levels\":" + digest(levels) + ",\"colors\":" + digest(colors) +
                    ",\"shipped\":" + yes(v.status != 2 && v.shipped) + "},\"games\":[";
  for (size_t k = 0; v.status != 2 && k < v.games.size(); ++k) {
    const GameFacts& g = v.games[k];
    out += k == 0 ? "{" : ",{";
    out += "\"score\":" + std::to_string(g.score) + ",\"level\":" + std::to_string(g.level) +
           ",\"mazes\":" + std::to_string(g.mazes) + ",\"completed\":" + yes(g.completed) +
           ",\"code\":" + (g.code.empty() ? std::string("null") : JsonString(g.code)) +
           ",\"name\":" + JsonString(g.name) + ",\"date\":" + JsonString(DateText(g.date)) +
           ",\"start_ms\":" + MsNumber(g.start_us) + ",\"end_ms\":" + MsNumber(g.end_us) +
           ",\"frames\":" + std::to_string(g.frames) + ",\"loaded\":" + yes(g.loaded) +
           ",\"new_game\":" + yes(g.new_game) + ",\"table\":" + yes(g.entered_table) +
           ",\"checked_at\":" + (g.point == CheckPoint::kEnd ? "\"end\"" : "\"completion\"") +
           ",\"digest\":" + JsonString(g.digest) + ",\"completion_digest\":" +
           (k < v.completion_digests.size() && !v.completion_digests[k].empty()
                ? JsonString(v.completion_digests[k])
                : std::string("null")) +
           "}";
  }
  out += "],\"error\":" + (v.error.empty() ? std::string("null") : JsonString(v.error));
  out += ",\"parted\":";
  out += v.parted ? "{\"game\":" + std::to_string(v.parted->game) +
                        ",\"ms\":" + MsNumber(v.parted->at_us) + "}"
                  : std::string("null");
  out += ",\"verifier\":" + JsonString(program_version_) + "}\n";
  return out;
}

int VerifyFile(const std::string& path, const VerifierSetup& setup) {
  Verifier verifier(setup);
  std::string bytes;
  Verdict verdict;
  verdict.replay.format = 0;
  switch (platform::ReadFileCapped(path.c_str(), kMaxReplayBytes, &bytes)) {
    case platform::ReadResult::kRead:
      verdict = verifier.Verify(bytes);
      break;
    case platform::ReadResult::kTooLarge:
      verdict.status = 2;
      verdict.error = "larger than 4 MiB";
      break;
    default:
      verdict.status = 2;
      verdict.error = std::string("cannot read the file: ") + platform::FileFault(errno);
      break;
  }
  std::fputs(verifier.Json(verdict).c_str(), stdout);
  std::fflush(stdout);
  return verdict.status;
}

namespace {

// The decimal count of a frame, its newline read too. Nothing at the end of the input.
enum class Header : uint8_t { kCount, kEnd, kBad };
Header ReadCount(std::FILE* in, uint64_t* count) {
  *count = 0;
  int digits = 0;
  for (;;) {
    const int c = std::fgetc(in);
    if (c == EOF) return digits == 0 && std::feof(in) ? Header::kEnd : Header::kBad;
    if (c == '\n' && digits > 0) return Header::kCount;
    if (c == '\r' && digits > 0) continue;
    if (c < '0' || c > '9' || ++digits > 18) return Header::kBad;
    *count = *count * 10 + static_cast<uint64_t>(c - '0');
  }
}

// Reads `count` bytes, keeping at most `keep` of them; false when the input ends first.
bool ReadFrame(std::FILE* in, uint64_t count, size_t keep, std::string* bytes) {
  bytes->clear();
  char block[1 << 16];
  while (count > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count, sizeof block));
    const size_t got = std::fread(block, 1, want, in);
    if (bytes->size() < keep) bytes->append(block, std::min(got, keep - bytes->size()));
    count -= got;
    if (got < want) return false;
  }
  return true;
}

}  // namespace

int VerifyStream(std::FILE* in, std::FILE* out, const VerifierSetup& setup) {
  Verifier verifier(setup);
  std::string bytes;
  for (;;) {
    uint64_t count = 0;
    const Header header = ReadCount(in, &count);
    if (header == Header::kEnd) return 0;
    Verdict verdict;
    verdict.status = 2;
    verdict.replay.format = 0;
    if (header == Header::kBad) {
      verdict.error = "bad frame: a decimal byte count and a newline must come first";
    } else if (count > kMaxReplayBytes) {
      ReadFrame(in, count, 0, &bytes);  // skipped, never held
      verdict.error = "larger than 4 MiB";
    } else if (!ReadFrame(in, count, kMaxReplayBytes, &bytes)) {
      verdict.error = "the input ends inside the frame";
    } else {
      verdict = verifier.Verify(bytes);
    }
    std::fputs(verifier.Json(verdict).c_str(), out);
    std::fflush(out);
    if (header == Header::kBad) return 2;
  }
}

}  // namespace vorbalix::replay
