// The verifier: a replay played headless in a scratch directory, its check lines compared.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "replay/keeper.h"
#include "replay/replay_file.h"

namespace vorbalix::replay {

struct Parted {
  size_t game = 0;
  uint64_t at_us = 0;
};

struct Verdict {
  int status = 0;     // 0 every check held, 1 it does not reproduce, 2 not a playable replay
  std::string error;  // on 2: why
  Replay replay;      // what was read (on 2 perhaps nothing)
  bool shipped = false;
  std::vector<GameFacts> games;  // the games as the play made them, up to where it parted
  // For each of `games`: the state digest at its completion screen, empty when it showed none.
  // A game's replay kept at that screen and its later whole replay share it.
  std::vector<std::string> completion_digests;
  std::optional<Parted> parted;
};

struct VerifierSetup {
  std::string program_version;
  std::filesystem::path data_dir;  // the shipped data
  // The headless backend (the program's own, which this library does not see).
  std::function<std::unique_ptr<platform::Backend>()> make_backend;
  // Played on to the replay's end after the last check (watching) rather than stopped there.
  bool play_to_end = false;
};

// One verifier for a process: the shipped data read once, a scratch directory of its own under
// $TMPDIR (removed with it). Each replay plays in a fresh directory inside it, on a fresh game.
class Verifier {
 public:
  explicit Verifier(const VerifierSetup& setup);
  ~Verifier();
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;

  bool ready() const { return !root_.empty(); }
  Verdict Verify(std::string_view bytes);
  // The verdict as one line of JSON (with its newline).
  std::string Json(const Verdict& verdict) const;

 private:
  // A shipped data file as written beside the runs: its links are known by its inode.
  struct ShippedCopy {
    std::string name;
    uint64_t device = 0;
    uint64_t inode = 0;
  };
  void KeepShippedCopies();
  const ShippedCopy* CopyOf(std::string_view name) const;
  bool IsShippedLink(const std::string& name) const;
  bool ClearRun(const std::vector<std::string>& wanted, std::vector<std::string>* kept);
  bool PutDataFile(const std::string& name, const std::string& bytes, bool shipped);
  bool Prepare(const Replay& replay, Verdict* verdict);
  void Play(const Replay& replay, Verdict* verdict);

  std::string program_version_;
  ShippedData shipped_;
  std::function<std::unique_ptr<platform::Backend>()> make_backend_;
  bool play_to_end_;
  std::filesystem::path root_;
  std::filesystem::path run_;
  std::vector<ShippedCopy> shipped_copies_;  // in root_/shipped
};

// --verify FILE: one JSON line on stdout; returns the status.
int VerifyFile(const std::string& path, const VerifierSetup& setup);

// --verify-stream: frames of "COUNT\n" and COUNT bytes on `in`, one JSON line each on `out`.
// Returns 0 at the end of the input, 2 when a frame's count cannot be read.
int VerifyStream(std::FILE* in, std::FILE* out, const VerifierSetup& setup);

// JSON string text of UTF-8 (malformed sequences become U+FFFD).
std::string JsonString(std::string_view utf8);

}  // namespace vorbalix::replay
