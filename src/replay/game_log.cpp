// The games of a run as the game's events tell them: what each did, up to its check points.
#include "replay/game_log.h"

#include <cstring>
#include <stdexcept>

#include "platform/cp866.h"
#include "platform/hashing.h"
#include "platform/machine.h"
#include "records/datafiles.h"
#include "records/scores.h"
#include "screens/completion.h"
#include "state/maze.h"
#include "state/party.h"

namespace vorbalix::replay {
namespace {

GameLog* g_log = nullptr;

// What a check compares beyond the counts: the game's record, the grid, the score table, the
// screen with its palette and the virtual time, at the check point.
std::string StateDigest() {
  const platform::Machine& machine = platform::TheMachine();
  platform::Sha256 sha;
  sha.Update("vorbalix check 1");
  uint8_t party[kPartyBytes];
  PackParty(Party, party);
  sha.Update(party, sizeof party);
  sha.UpdateLe(BonusScore, 4);
  sha.Update(Level, sizeof Level);
  sha.Update(PackedBest());
  sha.Update(platform::FrameBuffer(), platform::kScreenBytes);
  sha.Update(machine.display_palette(), platform::kPaletteBytes);
  sha.UpdateLe(machine.now_us(), 8);
  return sha.Hex();
}

// The row this game's score took in the table, as WriteScoreTable puts it: before the first
// entry it does not beat. -1 when it took none.
int RowTaken(const std::string& best_before, uint32_t score) {
  if (ScoreFile != 1 || score == 0) return -1;
  for (int k = 0; k < kBestCount; ++k) {
    const ScoreEntry entry = UnpackScoreEntry(reinterpret_cast<const uint8_t*>(best_before.data()) +
                                              kScoreRecordBytes * k);
    if (entry.Points <= score) return k;
  }
  return -1;
}

}  // namespace

std::string PackedBest() {
  std::string out(kScoreFileBytes, '\0');
  for (int k = 0; k < kBestCount; ++k) {
    PackScoreEntry(Best[k], reinterpret_cast<uint8_t*>(out.data()) + kScoreRecordBytes * k);
  }
  return out;
}

std::string NameText(const char* cp866, size_t max) {
  std::string out;
  for (size_t i = 0; i < max && cp866[i] != 0; ++i) {
    const char32_t c = cp866::ToCodePoint(static_cast<uint8_t>(cp866[i]));
    out += cp866::EncodeUtf8(c == 0 ? U'\uFFFD' : c);
  }
  return out;
}

GameLog::GameLog(Hooks hooks) : hooks_(std::move(hooks)) {
  if (g_log != nullptr) throw std::logic_error("one game log at a time");
  g_log = this;
  OnGameEvent = &GameLog::OnEvent;
}

GameLog::~GameLog() {
  g_log = nullptr;
  if (OnGameEvent == &GameLog::OnEvent) OnGameEvent = nullptr;
}

void GameLog::OnEvent(GameEvent event) {
  if (g_log != nullptr) g_log->Handle(event);
}

GameFacts GameLog::Current(CheckPoint point) const {
  GameFacts facts = game_;
  facts.point = point;
  facts.score = Party.Score;
  facts.level = Party.LevelNo;
  facts.end_us = platform::TheMachine().now_us();
  if (point == CheckPoint::kEnd) {
    // The entry this game made is the first with its points, level and date (an equal older
    // one stays below it).
    const int row = RowTaken(best_before_, facts.score);
    for (int k = row < 0 ? kBestCount : row; k < kBestCount; ++k) {
      const ScoreEntry& e = Best[k];
      if (e.Points == facts.score && e.LevelReached == facts.level && e.Day == DAY &&
          e.Month == MON && e.Year == YEAR) {
        facts.entered_table = true;
        facts.name = NameText(e.PlayerName, sizeof e.PlayerName);
        break;
      }
    }
  }
  facts.digest = StateDigest();
  return facts;
}

void GameLog::Handle(GameEvent event) {
  const platform::Machine& machine = platform::TheMachine();
  switch (event) {
    case GameEvent::kFilesOpened:
      if (hooks_.files_opened) hooks_.files_opened();
      break;
    case GameEvent::kGameStarted:
      game_ = GameFacts{};
      game_.start_us = machine.now_us();
      game_.date = machine.Today();
      game_.new_game = true;
      best_before_ = PackedBest();
      in_game_ = true;
      break;
    case GameEvent::kFrame:
      ++game_.frames;
      break;
    case GameEvent::kLevelCleared:
      ++game_.mazes;
      break;
    case GameEvent::kGameLoaded:
      game_.loaded = true;
      break;
    case GameEvent::kCompleted: {
      char code[16] = {};
      GeneratePassword(Party.Score, code);
      game_.completed = true;
      game_.code = code;
      if (hooks_.at_point) hooks_.at_point(ended_.size(), Current(CheckPoint::kCompletion));
      break;
    }
    case GameEvent::kGameEnded: {
      in_game_ = false;
      ended_.push_back(Current(CheckPoint::kEnd));
      if (hooks_.at_point) hooks_.at_point(ended_.size() - 1, ended_.back());
      break;
    }
  }
}

}  // namespace vorbalix::replay
