// Feeds any bytes to the game as games.dat and plays the load command on it: the whole program
// from the title show, a new game, F3, a slot chosen, a few frames, a save, the abort and the exit.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "game/entry.h"
#include "harness.h"
#include "records/datafiles.h"

using namespace vorbalix;

namespace {

// Small pictures: the screens over them are the same, their decoding is what costs.
constexpr int kPictureRows = 8;

// The first byte of an input is not part of the file: its low four bits choose the slot (modulo
// 5), and when its high four bits are all set the file keeps the input's own size; otherwise it
// is padded or cut to the 2,515 bytes that OpenFiles accepts, so the slot checks are reached.
constexpr uint8_t kOwnSize = 0xF0;

std::string Script(int slot) {
  std::string text =
      "@500 Enter\n"   // ends the title show
      "@1000 Enter\n"  // the menu's new game; its count-down ends about 3 s later
      "@4500 F3\n";    // the list of saved games
  for (int n = 0; n < slot; ++n) text += "+100 Down\n";
  text +=
      "+100 Enter\n"  // load; a loaded game counts down again
      "+3300 Right\n"
      "+500 Up\n"
      "+500 Space\n"
      "+500 Left\n"
      "+500 Down\n"
      "+500 F2\n"  // save the loaded game into slot 0 under its own name
      "+100 Enter\n"
      "+100 Enter\n"
      "+500 Esc\n"  // abort the game: yes
      "+100 Enter\n"
      "+300 \"Vasya\"\n"  // a name, if the score made the table
      "+100 Esc\n"
      "+300 Esc\n"  // the menu's quit question: yes
      "+100 Enter\n"
      "@30000 end\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::EnterWorkDir(argc, argv, "games");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  fuzz::Bytes games(data + 1, data + size);
  if ((control & kOwnSize) != kOwnSize) games.resize(kGamesFileBytes, 0);

  platform::MachineOptions options;
  options.seed = 7;
  options.max_us = 40'000'000;
  fuzz::FreshRun(options, fuzz::Parse(Script((control & 0x0F) % 5)));
  fuzz::WriteFile("games.dat", games);
  fuzz::WriteFile("title.dat", fuzz::SolidPicture(1, kPictureRows));
  fuzz::WriteFile("menu.dat", fuzz::SolidPicture(2, kPictureRows));
  fuzz::WriteFile("list.dat", fuzz::SolidPicture(3, kPictureRows));
  fuzz::WriteFile("best.dat", fuzz::SolidPicture(4, kPictureRows));
  fuzz::WriteFile("palette.dat", fuzz::DefaultPaletteFile());
  fuzz::WriteFile("levels.dat", fuzz::ValidLevels());
  fuzz::WriteFile("colors.dat", fuzz::ValidColors());
  fuzz::RunToEnd(VorbMain);
  CloseFiles();
  // A damaged games.dat is rebuilt at start-up; saving writes a slot in place behind a journal.
  if (GamesFile != 1) fuzz::Fail("games.dat not usable after start-up");
  struct stat file {};
  if (stat("games.dat", &file) != 0 || file.st_size != kGamesFileBytes) {
    fuzz::Fail("games.dat is not 2,515 bytes after the run");
  }
  if (access("games.dat.journal", F_OK) == 0) fuzz::Fail("a journal was left behind");
  return 0;
}
