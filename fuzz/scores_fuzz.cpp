// Feeds any bytes to the game as top.dat: the table shown from the menu, then two scores entered
// with their names, and the table read back.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "dialog/keyboard.h"
#include "harness.h"
#include "records/datafiles.h"
#include "records/scores.h"
#include "screen/graph.h"
#include "screens/scoretable.h"
#include "state/party.h"

using namespace vorbalix;

namespace {

// Small pictures: the screens over them are the same, their decoding is what costs.
constexpr int kPictureRows = 8;

// Ends a game with `score`: the table asks for a name if the score is good enough.
void GameOver(uint32_t score, uint32_t level, const char* name) {
  platform::DiscardKeys();
  ResetKeyQueue();
  auto keys = fuzz::Typed(name);
  keys.push_back(fuzz::keys::kBackspace);
  keys.push_back(fuzz::Typed("я").front());
  keys.push_back(fuzz::keys::kEnter);
  fuzz::PushKeys(keys);
  Party.Score = score;
  Party.LevelNo = level;
  fuzz::RunToEnd(WriteScoreTable);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterWorkDir(argc, argv, "scores");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshRun();
  fuzz::WriteFile("top.dat", data, size);
  fuzz::WriteFile("best.dat", fuzz::SolidPicture(7, kPictureRows));
  OpenFiles();
  if (initgraph() != 1) fuzz::Fail("no graphics mode");
  // A short top.dat is rebuilt, so the table is always there in a directory we may write.
  if (ScoreFile != 1) fuzz::Fail("top.dat not usable after OpenFiles");

  // The menu's "best scores": the table, closed by a key.
  fuzz::PushKeys({fuzz::keys::kEsc});
  fuzz::RunToEnd([] { ShowScoreTable(10); });

  GameOver(0xFFFFFFFF, 7, "Vasya1");  // above every entry: always row 0
  GameOver(1000, 3, "Петя");

  // What was typed is in the file, the bytes past the table stay, and the file opens again.
  CloseFiles();
  struct stat file {};
  const auto expected = static_cast<off_t>(size >= kScoreFileBytes ? size : kScoreFileBytes);
  if (stat("top.dat", &file) != 0 || file.st_size != expected) {
    fuzz::Fail("top.dat changed its size");
  }
  OpenFiles();
  if (ScoreFile != 1) fuzz::Fail("top.dat not usable after a name entry");
  // "Vasya1", Backspace, "я" (CP866 0xEF).
  if (Best[0].Points != 0xFFFFFFFF || Best[0].LevelReached != 7 ||
      std::strcmp(Best[0].PlayerName, "Vasya\xEF") != 0) {
    fuzz::Fail("the best entry did not come back from top.dat");
  }
  fuzz::PushKeys({fuzz::keys::kEnter});
  fuzz::RunToEnd([] { ShowScoreTable(10); });
  CloseFiles();
  return 0;
}
